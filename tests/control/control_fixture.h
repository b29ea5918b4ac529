/*
 * Helpers shared by the control tests: RecordingDesktop takes the native end of the desktop-events
 * channel, and FakeSession implements ParseMessagesContext. A test builds both, hands the session
 * to ParseMessages, lets recordRoutes send every route callback into the session's event list,
 * then calls settle() so queued channel calls and replies run before it checks calls, queries,
 * sent and events. The recorded strings have fixed forms, so tests compare them as exact text.
 */
#pragma once
// Shared test fixtures: a recording desktop-events plug-in on the native side
// of the channel, and a session context that records what the parser does.
#include <QCoreApplication>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include "control/parse_messages.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/method_channel.h"

// Answers the desktop-events channel like the plug-in and records every call
// as "method(arg,...)".
class RecordingDesktop {
public:
    RecordingDesktop() : m_channel(QString::fromLatin1(TalvionRemoteDesktopEvents::channelName), MethodChannel::Side::Native)
    {
        // Action methods are formatted into call strings and answered with an empty success; any
        // other method counts as a query and gets a reply from the fields below or "not
        // implemented".
        m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments, const MethodResponder &r) {
            const QVariantMap a = arguments.toMap();
            auto s = [&](const char *k) { return a.value(QString::fromLatin1(k)).toString(); };
            QString call;
            if (method == QLatin1String("moveMouse") || method == QLatin1String("dragMouse"))
                call = method + QStringLiteral("(%1,%2)").arg(s("x"), s("y"));
            else if (method == QLatin1String("moveMouseAndClick"))
                call = QStringLiteral("clickMouse(%1,%2,%3,%4)").arg(s("x"), s("y"), s("type"), s("button"));
            else if (method == QLatin1String("wheelMouse"))
                call = method + QStringLiteral("(%1,%2,%3)").arg(s("x"), s("y"), s("delta"));
            else if (method == QLatin1String("keyboardClick"))
                call = method + QStringLiteral("(%1,%2)").arg(s("key"), s("type"));
            else if (method == QLatin1String("keyboardClickCommandPressed"))
                call = method + QStringLiteral("(%1)").arg(s("key"));
            // Only the six action methods produce a non-empty string; every other method falls
            // through to the query handling.
            if (!call.isEmpty()) {
                calls << call;
                r.success();
                return;
            }
            queries << method;
            if (method == QLatin1String("getMouseCoords"))
                r.success(mouseCoords);
            else if (method == QLatin1String("getMousePath"))
                r.success(mousePath);
            else
                r.notImplemented();
        });
    }
    // The handler captures this, so it is removed before the object goes away.
    ~RecordingDesktop() { m_channel.setMethodCallHandler({}); }

    QStringList calls;
    QStringList queries;
    // Fractional coordinates in "x:y" text form, so tests can see how the parser rounds the reply.
    QVariant mouseCoords = QStringLiteral("100.4:200.6");
    QVariant mousePath;  // invalid: the plug-in answers nothing

private:
    MethodChannel m_channel;
};

class FakeSession : public ParseMessagesContext {
public:
    // Each field below backs one context query; tests change them before parsing to choose a case,
    // e.g. controlled = false for the viewing end.
    bool controlled = true;
    bool viewOnly = false;
    QString device = QStringLiteral("MAC");
    bool peerConnection = true;
    bool videoSender = true;
    int width = 1920, height = 1080, selected = 0, count = 2;
    QPoint origin;
    QStringList sent;
    QStringList events;

    bool isControlledEnd() const override { return controlled; }
    bool allowOnlyViewing() const override { return viewOnly; }
    QString remoteDevice() const override { return device; }
    bool hasPeerConnection() const override { return peerConnection; }
    void sendMessage(const QString &text) override
    {
        // Without a peer connection the message is dropped, just as if it were never sent.
        if (peerConnection)
            sent << text;
    }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    int selectedDisplay() const override { return selected; }
    int displayCount() const override { return count; }
    QPoint displayOrigin() const override { return origin; }
    void setSelectedDisplay(int index) override
    {
        selected = index;
        events << QStringLiteral("setSelectedDisplay(%1)").arg(index);
    }
    QCoro::Task<void> createLocalStream(int display) override
    {
        events << QStringLiteral("createLocalStream(%1)").arg(display);
        // The second display is smaller.
        if (display == 1) {
            width = 1280;
            height = 1024;
        }
        co_return;
    }
    bool replaceVideoSenderTrack() override
    {
        events << QStringLiteral("replaceVideoSenderTrack");
        // Returning false lets a test simulate a track that cannot be replaced.
        return videoSender;
    }
    void closeGrabVideo() override { events << QStringLiteral("closeGrabVideo"); }
    void closeHost() override { events << QStringLiteral("closeHost"); }
    void setRemoteScreenSize(int w, int h) override { events << QStringLiteral("screen(%1,%2)").arg(w).arg(h); }
    void setRemoteCursor(int hx, int hy, const QImage &image) override
    {
        events << QStringLiteral("cursor(%1,%2,%3x%4)").arg(hx).arg(hy).arg(image.width()).arg(image.height());
    }
};

// Wires every route of the parser to the session's event list.
inline void recordRoutes(ParseMessages &p, FakeSession &s, QStringList *offered = nullptr)
{
    using FB = ParseMessages::FileBrowserMessage;
    // Every lambda holds the session by reference, so the session must outlive any parsing done
    // through p.
    p.routes.files = [&s](const QByteArray &payload, bool binary) {
        s.events << QStringLiteral("files(%1,%2)").arg(binary ? QStringLiteral("bin") : QStringLiteral("text"),
                                                        QString::fromUtf8(payload.left(20)));
    };
    p.routes.offeredFile = [offered](const QString &fname, const QString &) {
        // With no list given, no file counts as offered.
        return offered && offered->contains(fname);
    };
    p.routes.fileBrowser = [&s](FB kind, const QString &) {
        // Indexed by the enum value, so the order of these names must follow the enumerators of
        // FileBrowserMessage.
        static const char *names[] = {"DeleteFile", "DropPath", "ListRequest", "Listing",
                                      "DeleteFolders", "MakeDir", "Rename"};
        s.events << QStringLiteral("browser(%1)").arg(QString::fromLatin1(names[int(kind)]));
    };
    p.routes.chat = [&s](const QString &text) {
        // Only chat text that starts with '5' is logged; other chat traffic leaves no event.
        if (text.startsWith(QLatin1Char('5')))
            s.events << QStringLiteral("chat");
    };
    p.routes.resetChat = [&s] { s.events << QStringLiteral("resetChat"); };
    p.routes.rebootHelper = [&s] { s.events << QStringLiteral("rebootHelper"); };
    p.routes.autoUpdate = [&s] { s.events << QStringLiteral("autoUpdate"); };
    p.routes.reconnect = [&s](int period) { s.events << QStringLiteral("reconnect(%1)").arg(period); };
    p.routes.navigateBack = [&s] { s.events << QStringLiteral("navigateBack"); };
    p.routes.controlClosed = [&s] { s.events << QStringLiteral("controlClosed"); };
    p.routes.setClipboard = [&s](const QString &t) { s.events << QStringLiteral("clipboard(%1)").arg(t); };
    p.routes.showNotice = [&s](const QString &t, int kind) { s.events << QStringLiteral("notice(%1,%2)").arg(t).arg(kind); };
    // A fixed folder, so tests that build paths from the desktop folder get the same result on
    // every machine.
    p.routes.desktopFolder = [] { return QStringLiteral("/home/op/Desktop/"); };
}

// Lets queued channel calls and replies run.
inline void settle()
{
    // Several rounds let a call, its reply and any follow-up each get a turn; the short wait then
    // catches timers and late deliveries.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QTest::qWait(20);
}
