#pragma once
// Feeds one arbitrary input to a fresh ParseMessages. Layout of an input:
// byte 0 chooses the session (bit 0 controlled end, bit 1 viewing only,
// bits 2-3 remote device, bit 4 screen width 0); the rest is split at NUL
// bytes into messages, and a message whose first byte is 'B' is delivered as
// binary (without that byte), any other as text.
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

#include "control/parse_messages.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/method_channel.h"

namespace fuzzharness {

class Session : public ParseMessagesContext {
public:
    bool controlled = true, viewOnly = false;
    QString device;
    int width = 1920, height = 1080, selected = 0;
    qint64 sentBytes = 0;

    bool isControlledEnd() const override { return controlled; }
    bool allowOnlyViewing() const override { return viewOnly; }
    QString remoteDevice() const override { return device; }
    bool hasPeerConnection() const override { return true; }
    void sendMessage(const QString &text) override { sentBytes += text.size(); }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    int selectedDisplay() const override { return selected; }
    int displayCount() const override { return 3; }
    QPoint displayOrigin() const override { return QPoint(-1920, 1080); }
    void setSelectedDisplay(int index) override { selected = index; }
    QCoro::Task<void> createLocalStream(int) override { co_return; }
    bool replaceVideoSenderTrack() override { return true; }
    void closeGrabVideo() override {}
    void closeHost() override {}
    void setRemoteScreenSize(int w, int h) override { sentBytes += w ^ h; }
    void setRemoteCursor(int hx, int hy, const QImage &image) override { sentBytes += hx + hy + image.width(); }
};

// The plug-in side of the channel: answers every call, as the real one does.
inline void installDesktop()
{
    static MethodChannel *native = [] {
        auto *c = new MethodChannel(QString::fromLatin1(TalvionRemoteDesktopEvents::channelName),
                                    MethodChannel::Side::Native);
        c->setMethodCallHandler([](const QString &method, const QVariant &, const MethodResponder &r) {
            if (method == QLatin1String("getMouseCoords"))
                r.success(QStringLiteral("12.5:-7.5"));
            else if (method == QLatin1String("getMousePath"))
                r.success(QString::fromLatin1(""));
            else
                r.success();
        });
        return c;
    }();
    (void)native;
}

inline void runOne(const uint8_t *data, size_t size)
{
    if (size == 0)
        return;
    installDesktop();
    static const char *devices[] = {"PC", "MAC", "ADR", "IOS"};
    Session s;
    const uint8_t flags = data[0];
    s.controlled = flags & 1;
    s.viewOnly = flags & 2;
    s.device = QString::fromLatin1(devices[(flags >> 2) & 3]);
    if (flags & 16)
        s.width = 0;
    {
        ParseMessages p(&s);
        p.routes.files = [&s](const QByteArray &b, bool) { s.sentBytes += b.size(); };
        p.routes.offeredFile = [](const QString &fname, const QString &) { return fname.size() % 2 == 0; };
        p.routes.fileBrowser = [&s](ParseMessages::FileBrowserMessage k, const QString &t) { s.sentBytes += int(k) + t.size(); };
        p.routes.chat = [&s](const QString &t) { s.sentBytes += t.size(); };
        p.routes.reconnect = [&s](int period) { s.sentBytes += period; };
        p.routes.setClipboard = [&s](const QString &t) { s.sentBytes += t.size(); };
        p.routes.showNotice = [&s](const QString &t, int) { s.sentBytes += t.size(); };

        size_t start = 1;
        for (size_t i = 1; i <= size; ++i) {
            if (i < size && data[i] != 0)
                continue;
            const char *msg = reinterpret_cast<const char *>(data + start);
            const qsizetype len = qsizetype(i - start);
            if (len > 0 && msg[0] == 'B')
                p.parseRTCMessages(QByteArray(msg + 1, len - 1), true);
            else
                p.parseRTCMessages(QByteArray(msg, len), false);
            start = i + 1;
        }
        // Let the queued channel calls and replies run while the parser lives.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // And once more after it is gone: late replies must find nothing to touch.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}
