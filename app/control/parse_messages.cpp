/*
 * Parses each data-channel message of a session and acts on it through the ParseMessagesContext
 * host and the Routes hooks. parseRTCMessages first offers the raw payload to the file-transfer
 * hook, gated by _fileMessageAllowed, then passes it to chat and to _binaryDispatch or
 * _textDispatch by prefix. Every action that operates this machine, or that only a viewer should
 * take, first passes _allowed, which counts refusals and warns once per kind. The mouse handlers
 * share the scale factor and held-button flag across messages. Two coroutines, the mouse trap and
 * the display switch, wait between their steps and stop if the parser is destroyed meanwhile.
 */
#include "control/parse_messages.h"

#include "control/injection.h"
#include "control/key_code_mapping.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/app_paths.h"
#include "core/logger.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <exception>

using namespace std::chrono_literals;

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// Strict parse: any text that QString::toInt rejects, such as an empty, non-numeric or
// out-of-range field, gives none.
std::optional<int> toInt(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

int intOrZero(const QString &s)
{
    return toInt(s).value_or(0);
}

// round() of a real to int, halves away from zero; none when it does not fit.
std::optional<int> roundToInt(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = std::round(v);
    // The range is checked on the rounded value before the cast, because converting an
    // out-of-range double to int is undefined. 2147483647.4 rounds to INT_MAX and is kept, while
    // 2147483648.0 is refused.
    if (r < double(INT_MIN) || r > double(INT_MAX))
        return std::nullopt;
    return int(r);
}

QString defaultDesktopFolder()
{
    const QString documents = QDir::cleanPath(AppPaths::documentsDir());
    // The Desktop folder is taken as a sibling of the documents folder: documents at
    // /Users/a/Documents give /Users/a/Desktop/.
    return QFileInfo(documents).dir().path() + QStringLiteral("/Desktop/");
}

}

ParseMessages::ParseMessages(ParseMessagesContext *host, QObject *parent) : QObject(parent), m_host(host) {}

ParseMessages::~ParseMessages() = default;

// Local screen width over the sender's picture width, e.g. 2880 / 1440 = 2.0. A non-positive width
// or screen width gives 1.0, so coordinates pass unscaled.
double ParseMessages::aspectRatio(qint64 width) const
{
    const int screen = m_host->screenWidth();
    if (width > 0 && screen > 0) {
        const double r = double(screen) / double(width);
        if (std::isfinite(r))
            return r;
    }
    return 1.0;
}

std::optional<int> ParseMessages::_nativeKeyCodeFromSystemKeyCode(int code) const
{
    // A PC code with an asciicodes name becomes the macOS key found for that name, or none when
    // the name has no key. A PC code with no name passes through unchanged, as do the codes of
    // other devices.
    if (m_host->remoteDevice() == QLatin1String("PC")) {
        if (const std::optional<QString> name = KeyCodeMapping::getStringOfAscii(code))
            return KeyCodeMapping::findKeyCode(*name);
    }
    return code;
}

bool ParseMessages::_allowed(Gate gate, const char *what)
{
    bool ok = true;
    // The operator gates need the controlled end with viewing not restricted. SessionEnd needs
    // only the controlled end, and ViewerReaction only the viewing end.
    switch (gate) {
    case Gate::OperatorInput:
    case Gate::OperatorFiles:
    case Gate::OperatorCommand:
        ok = m_host->isControlledEnd() && !m_host->allowOnlyViewing();
        break;
    case Gate::SessionEnd:
        ok = m_host->isControlledEnd();
        break;
    case Gate::ViewerReaction:
        ok = !m_host->isControlledEnd();
        break;
    }
    if (ok)
        return true;
    ++m_refused;
    const QString kind = QString::fromLatin1(what);
    // m_warned is keyed on the kind text, so each distinct refusal kind is logged once per parser
    // while m_refused counts every refusal.
    if (!m_warned.contains(kind)) {
        m_warned.insert(kind);
        const QString why = m_host->isControlledEnd()
                                ? (gate == Gate::ViewerReaction ? L("meant for a viewer")
                                                                : L("the remote operator may only watch"))
                                : L("only the controlled end obeys it");
        appLog().w(QStringLiteral("ignoring %1 from the remote end: %2").arg(kind, why));
    }
    return false;
}

// Whether the transfer code may see this message. With viewing only, a host
// takes no file messages; a viewer answers "SendMeFile" only for files it
// offered and takes no "ReceiveFile" (a host may not push files into it).
bool ParseMessages::_fileMessageAllowed(const QByteArray &payload, bool binary)
{
    // On the controlled end the whole decision is the viewing-only setting; on the viewing end,
    // binary payloads always pass.
    if (m_host->isControlledEnd())
        return !m_host->allowOnlyViewing();
    if (binary)
        return true;
    const QString text = QString::fromUtf8(payload).trimmed();
    QString command, fname, fileId;
    // Both forms are recognised: '0' followed by a JSON object with Command, Fname and FileId, or
    // the pipe form, where SendMeFile carries the name in field 3 and the ID in field 4. On the
    // viewing end the OperatorFiles gate always refuses ReceiveFile.
    if (text.startsWith(QLatin1Char('0')) && text.mid(1).trimmed().startsWith(QLatin1Char('{'))) {
        const QJsonObject o = QJsonDocument::fromJson(text.mid(1).toUtf8()).object();
        command = o.value(L("Command")).toString();
        fname = o.value(L("Fname")).toString();
        fileId = o.value(L("FileId")).toString();
    } else if (text.startsWith(L("0|SendMeFile|"))) {
        const QStringList f = text.split(QLatin1Char('|'));
        command = L("SendMeFile");
        fname = f.value(3);
        fileId = f.value(4);
    } else if (text.startsWith(L("0|ReceiveFile|"))) {
        command = L("ReceiveFile");
    }
    if (command == QLatin1String("ReceiveFile"))
        return _allowed(Gate::OperatorFiles, "ReceiveFile");
    if (command == QLatin1String("SendMeFile")) {
        if (routes.offeredFile && routes.offeredFile(fname, fileId))
            return true;
        return _allowed(Gate::OperatorFiles, "SendMeFile for a file not offered");
    }
    // Any other file message passes, including one whose JSON does not parse.
    return true;
}

void ParseMessages::parseRTCMessages(const QByteArray &payload, bool binary)
{
    try {
        // The file hook sees the raw payload before any decoding, so chunks that are not valid
        // UTF-8 still reach it.
        if (routes.files && _fileMessageAllowed(payload, binary))
            routes.files(payload, binary);

        if (binary) {
            // A stateless decoder reports invalid UTF-8 through hasError, and such binary payloads
            // go no further than the file hook.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(payload);
            if (decoder.hasError())
                return;
            if (routes.chat)
                routes.chat(text);
            _binaryDispatch(text);
        } else {
            const QString text = QString::fromUtf8(payload);
            appLog().d(QStringLiteral("received : ") + text);
            if (routes.chat)
                routes.chat(text);
            _textDispatch(text);
        }
    } catch (const std::exception &e) {
        appLog().e(QStringLiteral("parseRTCMessages"), QString::fromUtf8(e.what()));
    } catch (...) {
        appLog().e(QStringLiteral("parseRTCMessages"), QStringLiteral("unknown exception"));
    }
}

// ---- binary dispatch (input, clipboard, cursor) ----

void ParseMessages::_binaryDispatch(const QString &text)
{
    auto starts = [&](const char *p) { return text.startsWith(QLatin1String(p)); };

    // Category 4 carries the clipboard text after its first character. The viewing end takes it
    // without a gate, the controlled end only through OperatorInput. Without a setClipboard hook,
    // the application clipboard is used when a QGuiApplication exists.
    if (starts("4")) {
        // A viewer takes the clipboard a host sends (answer to "0|GetClip|").
        if (!m_host->isControlledEnd() || _allowed(Gate::OperatorInput, "clipboard")) {
            const QString clip = text.mid(1);
            if (routes.setClipboard) {
                routes.setClipboard(clip);
            } else if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
                if (QClipboard *cb = app->clipboard())
                    cb->setText(clip);
            }
        }
        return;
    }
    if (starts("3|")) {
        // Every category-3 message is input for this desktop.
        const bool known = starts("3|MouseTrap") || starts("3|Mouse|") || starts("3|KeySYS|") ||
                           starts("3|Key|") || starts("3|SpecialKey|ShowDesktop|") ||
                           starts("3|SpecialKey|CMDTAB|") || starts("3|SpecialKey|WINTAB|");
        // Only the recognised input kinds are gated here. Any other "3|" message falls through and
        // matches no branch below.
        if (known && !_allowed(Gate::OperatorInput, "input"))
            return;
    }
    const QStringList f = text.split(QLatin1Char('|'));
    // Order matters: Wheel, Move and Drag are tested before the generic "3|Mouse|" prefix, which
    // takes every other mouse verb as a button event.
    if (starts("3|MouseTrap")) {
        _mouseTrap();
    } else if (starts("3|Mouse|Wheel")) {
        _mouseWheel(f);
    } else if (starts("3|Mouse|Move")) {
        _mouseMove(f, false);
    } else if (starts("3|Mouse|Drag")) {
        _mouseMove(f, true);
    } else if (starts("3|Mouse|")) {
        _mouseButton(f);
    } else if (starts("3|KeySYS|")) {
        _systemKey(text, f);
    } else if (starts("3|Key|")) {
        _key(text, f);
    } else if (starts("3|SpecialKey|ShowDesktop|")) {
        // These special keys are injected by fixed codes with type "Press" and no device
        // conversion.
        injection::keyboardClick(103, QStringLiteral("Press"));
    } else if (starts("3|SpecialKey|CMDTAB|")) {
        injection::keyboardClickCommandPressed();
    } else if (starts("3|SpecialKey|WINTAB|")) {
        injection::keyboardClick(101, QStringLiteral("Press"));
    } else if (starts("6CUSTOM")) {
        if (_allowed(Gate::ViewerReaction, "cursor shape"))
            _cursorShape(text);
    }
}

std::optional<QPoint> ParseMessages::_hostPoint(qint64 x, qint64 y) const
{
    const QPoint origin = m_host->displayOrigin();
    // The point is scaled by m_scale, rounded, then offset by the display origin: x 100 at scale
    // 2.0 with origin 1920 gives 2120. The result is none when the sum does not fit an int.
    const std::optional<int> sx = roundToInt(double(origin.x()) + std::round(double(x) * m_scale));
    const std::optional<int> sy = roundToInt(double(origin.y()) + std::round(double(y) * m_scale));
    if (!sx || !sy)
        return std::nullopt;
    return QPoint(*sx, *sy);
}

void ParseMessages::_mouseMove(const QStringList &f, bool forceDrag)
{
    // Fields 3 and 4 are x and y, and field 5 is the sender's picture width. An x of "null" drops
    // the message.
    if (f.size() < 6 || f[3] == QLatin1String("null"))
        return;
    const std::optional<int> x = toInt(f[3]), y = toInt(f[4]);
    if (!x || !y)
        return;
    const QString &w = f[5];
    // An empty width resets the scale to 1.0 for a move but keeps the last scale for a drag. A
    // non-numeric width drops the message.
    if (w.isEmpty()) {
        if (!forceDrag)
            m_scale = 1.0;
    } else {
        bool ok = false;
        const qint64 width = w.toLongLong(&ok);
        if (!ok)
            return;
        m_scale = aspectRatio(width);
    }
    const std::optional<QPoint> p = _hostPoint(*x, *y);
    if (!p) {
        appLog().e(QStringLiteral("mouse move dropped"),
                   QStringLiteral("scaled point out of range: %1,%2 x %3").arg(*x).arg(*y).arg(m_scale));
        return;
    }
    // A move while a button is held from an earlier Down is injected as a drag.
    if (forceDrag || m_buttonHeld)
        injection::dragMouse(p->x(), p->y());
    else
        injection::moveMouse(p->x(), p->y());
}

void ParseMessages::_mouseButton(const QStringList &f)
{
    if (f.size() < 7 || f[3] == QLatin1String("null"))
        return;
    const std::optional<int> x = toInt(f[3]), y = toInt(f[4]);
    if (!x || !y)
        return;
    // Button messages carry the button in field 5 and the width in field 6. An empty width keeps
    // the previous scale.
    const QString &w = f[6];
    if (!w.isEmpty()) {
        bool ok = false;
        const qint64 width = w.toLongLong(&ok);
        if (!ok)
            return;
        m_scale = aspectRatio(width);
    }
    const std::optional<QPoint> p = _hostPoint(*x, *y);
    if (!p) {
        appLog().e(QStringLiteral("mouse button dropped"), QStringLiteral("scaled point out of range"));
        return;
    }
    const QString &verb = f[2];
    injection::clickMouse(p->x(), p->y(), verb, f[5]);
    // m_buttonHeld follows only the Down and Up verbs and is read by _mouseMove. The click is
    // injected before the flag changes.
    if (verb == QLatin1String("Down"))
        m_buttonHeld = true;
    else if (verb == QLatin1String("Up"))
        m_buttonHeld = false;
}

void ParseMessages::_mouseWheel(const QStringList &f)
{
    if (f.size() < 6)
        return;
    const std::optional<int> x = toInt(f[3]), y = toInt(f[4]), d = toInt(f[5]);
    if (!x || !y || !d)
        return;
    // Wheel coordinates are not scaled. The delta is divided by 200 and rounded half away from
    // zero, so 120 gives 1 and -300 gives -2.
    injection::wheelMouse(*x, *y, int(std::lround(double(*d) / 200.0)));
}

void ParseMessages::_systemKey(const QString &text, const QStringList &f)
{
    if (f.size() < 4)
        return;
    const QString &type = f[2];
    const int raw = intOrZero(f[3]);
    const QString device = m_host->remoteDevice();
    std::optional<int> mac;
    // AltGr from a PC viewer updates the shared keyboard state, so a later "3|Key|" message sees
    // it held; the key itself is sent as macAltGrKey.
    if (device == QLatin1String("PC") && KeyEventHandler::isAltGr(raw)) {
        KeyEventHandler::trackAltGr(&m_keyboard, type);
        mac = KeyEventHandler::macAltGrKey;
    } else {
        mac = _nativeKeyCodeFromSystemKeyCode(raw);
    }
    if (raw == 20 || mac == 57) {
        appLog().i(QStringLiteral("CapsLock RTC KeySYS raw='%1', type=%2, rawKeyCode=%3, mappedKeyCode=%4, remoteDevice=%5")
                       .arg(text, type, QString::number(raw), mac ? QString::number(*mac) : L("none"), device));
    }
    if (!mac) {
        appLog().d(QStringLiteral("system key %1 has no macOS key, dropped").arg(raw));
        return;
    }
    injection::keyboardClick(*mac, type);
}

void ParseMessages::_key(const QString &text, const QStringList &f)
{
    const int raw = f.size() >= 4 ? intOrZero(f[3]) : 0;
    const QString ch = f.size() >= 5 ? f[4] : QString();
    const QString device = m_host->remoteDevice();
    if (raw == 20 || ch.contains(QLatin1String("caps"), Qt::CaseInsensitive)) {
        appLog().i(QStringLiteral("CapsLock RTC Key raw='%1', rawKeyCode=%2, char='%3', remoteDevice=%4")
                       .arg(text, QString::number(raw), ch, device));
    }
    // A new handler is made for each message, but the keyboard state lives in m_keyboard, so AltGr
    // carries over between messages.
    KeyEventHandler(device, &m_keyboard).onKeyEventReceived(text);
}

void ParseMessages::_cursorShape(const QString &text)
{
    // Layout: "6CUSTOM" (7 characters), a two-digit hotspot x and y at indices 7 to 10, then the
    // image with one character per byte. A non-ASCII digit in the hotspot, or any image character
    // above 0xff, drops the message.
    if (text.size() < 12)
        return;
    for (int i = 7; i < 11; ++i) {
        if (!text[i].isDigit() || text[i].unicode() > 0x7f)
            return;
    }
    const int hx = text.mid(7, 2).toInt();
    const int hy = text.mid(9, 2).toInt();
    const QString image = text.mid(11);
    // An image text equal to the last accepted one is skipped, so a repeated shape does not notify
    // watchers again. m_lastCursor changes only after the image decodes.
    if (image == m_lastCursor)
        return;
    QByteArray bytes;
    bytes.reserve(image.size());
    for (QChar c : image) {
        if (c.unicode() > 0xff)
            return;
        bytes.append(char(c.unicode()));
    }
    const QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) {
        appLog().d(QStringLiteral("cursor shape: image not readable, dropped"));
        return;
    }
    m_lastCursor = image;
    m_host->setRemoteCursor(hx, hy, decoded);
}

// ---- text dispatch (commands, screen information, file browser) ----

QString ParseMessages::_screenInfoMessage(int selected) const
{
    // The fields after "Screen" are width, height, a fixed 0, the selected display and the display
    // count.
    return QStringLiteral("0|Info|Screen|%1|%2|0|%3|%4|")
        .arg(m_host->screenWidth())
        .arg(m_host->screenHeight())
        .arg(selected)
        .arg(m_host->displayCount());
}

void ParseMessages::_screenInfo(const QStringList &f)
{
    if (f.size() < 5)
        return;
    const std::optional<int> w = toInt(f[3]), h = toInt(f[4]);
    if (!w || !h)
        return;
    // Negative sizes are clamped to 0 before they reach the host, so "-5" and "768" give 0x768.
    const int sw = qMax(0, *w), sh = qMax(0, *h);
    m_host->setRemoteScreenSize(sw, sh);
    appLog().i(QStringLiteral("Info|Screen raw=%1x%2 safe=%3x%4").arg(f[3], f[4]).arg(sw).arg(sh));
}

void ParseMessages::_textDispatch(const QString &t)
{
    // has matches anywhere in the text and starts only at its beginning. The order of the tests
    // below decides which branch handles a text that contains several markers.
    auto has = [&](const char *p) { return t.contains(QLatin1String(p)); };
    auto starts = [&](const char *p) { return t.startsWith(QLatin1String(p)); };
    auto browse = [&](FileBrowserMessage kind) {
        if (routes.fileBrowser)
            routes.fileBrowser(kind, t);
    };

    // This request is answered on either end without a gate, but only while a peer connection
    // exists.
    if (has("0|Req|Screen")) {
        if (m_host->hasPeerConnection())
            m_host->sendMessage(_screenInfoMessage(m_host->selectedDisplay()));
        return;
    }
    if (has("0|RMonRes|"))
        return;
    if (has("0|Info|Screen|")) {
        if (_allowed(Gate::ViewerReaction, "screen information"))
            _screenInfo(t.split(QLatin1Char('|')));
        return;
    }
    if (has("0|CCloseTU|") || has("0|CCloseTR|") || has("0|CCloseIS|")) {
        if (_allowed(Gate::ViewerReaction, "close-and-reconnect")) {
            // CCloseTU reconnects every 10 seconds, while CCloseTR and CCloseIS reconnect every 6.
            // The viewer then leaves the current screen.
            if (routes.reconnect)
                routes.reconnect(has("CCloseTU") ? 10 : 6);
            if (routes.navigateBack)
                routes.navigateBack();
        }
        return;
    }
    if (has("0|Exec|CCall|")) {
        if (_allowed(Gate::SessionEnd, "0|Exec|CCall|")) {
            if (routes.resetChat)
                routes.resetChat();
            m_host->closeHost();
        }
        return;
    }
    if (has("0|Exec|CReboot|")) {
        if (_allowed(Gate::OperatorCommand, "0|Exec|CReboot|") && routes.rebootHelper)
            routes.rebootHelper();
        return;
    }
    if (has("0|Exec|CAutoUpdate|")) {
        if (_allowed(Gate::OperatorCommand, "0|Exec|CAutoUpdate|") && routes.autoUpdate)
            routes.autoUpdate();
        return;
    }
    if (has("0|UAreFreezed|")) {
        if (_allowed(Gate::OperatorCommand, "0|UAreFreezed|")) {
            try {
                m_host->closeGrabVideo();
            } catch (const std::exception &e) {
                appLog().e(QStringLiteral("closeGrabVideo"), QString::fromUtf8(e.what()));
            }
        }
        return;
    }

    // After a CClose the text is still tested against the chain below.
    if (starts("0|CClose|")) {
        if (_allowed(Gate::ViewerReaction, "0|CClose|") && routes.controlClosed)
            routes.controlClosed();
        // the chain goes on
    }
    if (starts("0|CReconnect|")) {
        if (_allowed(Gate::ViewerReaction, "0|CReconnect|") && routes.reconnect)
            routes.reconnect(10);
    } else if (has("0|CHMon|")) {
        if (_allowed(Gate::ViewerReaction, "0|CHMon|"))
            m_host->sendMessage(QStringLiteral("0|Req|Screen"));
    } else if (has("0|ChangeActiveMonitor|")) {
        // Choosing the watched display is part of viewing: allowed with
        // viewing only, but only on the controlled end.
        if (!_allowed(Gate::SessionEnd, "0|ChangeActiveMonitor|"))
            return;
        const QStringList f = t.split(QLatin1Char('|'));
        const std::optional<int> n = toInt(f.value(2));
        // The index must lie in 0 to displayCount-1, with at least one display assumed, so a count
        // of 0 accepts only display 0.
        if (!n || *n < 0 || *n >= qMax(1, m_host->displayCount())) {
            appLog().w(QStringLiteral("ChangeActiveMonitor: no display %1").arg(f.value(2)));
            return;
        }
        _changeActiveMonitor(*n);
    } else if (has("0|DFile|")) {
        if (_allowed(Gate::OperatorFiles, "0|DFile|"))
            browse(FileBrowserMessage::DeleteFile);
    } else {
        // DropPath is handled, and the text is then still tested for the listing, rename and
        // folder messages.
        if (has("0|DropPath")) {
            if (_allowed(Gate::ViewerReaction, "0|DropPath|"))
                browse(FileBrowserMessage::DropPath);
            // the chain goes on
        }
        if (has("0|GListFile|")) {
            if (_allowed(Gate::OperatorFiles, "0|GListFile|"))
                browse(FileBrowserMessage::ListRequest);
        } else if (!has("0|RFile|")) {
            if (starts("2L") || starts("7L")) {
                if (_allowed(Gate::ViewerReaction, "file listing"))
                    browse(FileBrowserMessage::Listing);
            } else if (starts("7R")) {
                if (_allowed(Gate::OperatorFiles, "7R"))
                    browse(FileBrowserMessage::DeleteFolders);
            } else if (has("0|MkDir|")) {
                if (_allowed(Gate::OperatorFiles, "0|MkDir|"))
                    browse(FileBrowserMessage::MakeDir);
            }
        } else {
            if (_allowed(Gate::OperatorFiles, "0|RFile|"))
                browse(FileBrowserMessage::Rename);
        }
    }
}

// ---- the two flows that wait ----

QCoro::Task<void> ParseMessages::_mouseTrap()
{
    // QPointer tracks the parser across suspensions. After each co_await, the flow stops if the
    // parser has been destroyed.
    QPointer<ParseMessages> self(this);
    std::optional<QString> coords;
    try {
        coords = co_await TalvionRemoteDesktopEvents::getMouseCoords();
    } catch (const std::exception &e) {
        appLog().d(QStringLiteral("mouse trap: getMouseCoords failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || !coords)
        co_return;
    const QStringList xy = coords->split(QLatin1Char(':'));
    if (xy.size() != 2)
        co_return;
    bool okx = false, oky = false;
    const std::optional<int> x = roundToInt(xy[0].toDouble(&okx));
    const std::optional<int> y = roundToInt(xy[1].toDouble(&oky));
    // Coordinates come as "x:y" reals rounded to ints. Any other shape, or a part that does not
    // parse, ends the trap.
    if (!okx || !oky || !x || !y)
        co_return;

    // A left click at the reported position is held for 250 ms, then a 400 ms wait passes before
    // the path under the mouse is read.
    injection::clickMouse(*x, *y, QStringLiteral("Down"), QStringLiteral("Left"));
    co_await QCoro::sleepFor(250ms);
    if (!self)
        co_return;
    injection::clickMouse(*x, *y, QStringLiteral("Up"), QStringLiteral("Left"));
    co_await QCoro::sleepFor(400ms);
    if (!self)
        co_return;

    const std::optional<QString> path = co_await TalvionRemoteDesktopEvents::getMousePath();
    if (!self)
        co_return;
    if (!path) {
        const QString notice = QStringLiteral("Non trovo il path di destinazione");
        if (routes.showNotice)
            routes.showNotice(notice, 1);
        else
            appLog().i(notice);
        co_return;
    }
    // An empty path means the desktop: the desktopFolder hook if set, else defaultDesktopFolder.
    // The folder is sent back as "0|DropPath|folder|".
    const QString folder = path->isEmpty() ? (routes.desktopFolder ? routes.desktopFolder() : defaultDesktopFolder())
                                           : *path;
    m_host->sendMessage(QStringLiteral("0|DropPath|") + folder + QStringLiteral("|"));
}

QCoro::Task<void> ParseMessages::_changeActiveMonitor(int display)
{
    QPointer<ParseMessages> self(this);
    // The switch is bracketed by two "0|CHMon|" messages with waits of 200 ms and 300 ms. The
    // viewer answers CHMon by asking for screen information.
    m_host->sendMessage(QStringLiteral("0|CHMon|"));
    co_await QCoro::sleepFor(200ms);
    if (!self)
        co_return;
    // The selected display is set before the new stream is captured, so it stays changed even when
    // the capture fails or there is no video sender.
    m_host->setSelectedDisplay(display);
    try {
        co_await m_host->createLocalStream(display);
    } catch (const std::exception &e) {
        if (self)
            appLog().e(QStringLiteral("ChangeActiveMonitor: createLocalStream"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || !m_host->replaceVideoSenderTrack())
        co_return;
    co_await QCoro::sleepFor(300ms);
    if (!self)
        co_return;
    m_host->sendMessage(QStringLiteral("0|CHMon|"));
    // The final screen information uses the requested display index rather than selectedDisplay.
    if (m_host->hasPeerConnection())
        m_host->sendMessage(_screenInfoMessage(display));
}
