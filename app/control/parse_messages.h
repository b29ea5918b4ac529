#pragma once
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "control/key_event_handler.h"

// What the message parser needs from its session. Host implements it; the
// session must outlive its parser.
class ParseMessagesContext {
public:
    virtual ~ParseMessagesContext() = default;

    // True on the end whose desktop is being controlled in this session (the
    // incoming session); false on the viewing end.
    virtual bool isControlledEnd() const = 0;
    // The local "allowonlyviewing" setting is "1": remote operators may only watch.
    virtual bool allowOnlyViewing() const = 0;
    // The remote peer's device kind: "PC", "MAC", "ADR" or "IOS".
    virtual QString remoteDevice() const = 0;

    // Whether the session has a peer connection now.
    virtual bool hasPeerConnection() const = 0;
    // Frames and sends one message on the session's own channels (RTCsendMessage);
    // lost silently when there is no peer connection or channel.
    virtual void sendMessage(const QString &text) = 0;

    // Display values of the captured screen (controlled end).
    virtual int screenWidth() const = 0;
    virtual int screenHeight() const = 0;
    virtual int selectedDisplay() const = 0;
    virtual int displayCount() const = 0;
    virtual QPoint displayOrigin() const = 0;

    // Display switching (controlled end). createLocalStream captures display
    // `display` and refreshes the display values; replaceVideoSenderTrack puts
    // the new stream's first track on the first video sender of the peer
    // connection and returns false when there is no such sender.
    virtual void setSelectedDisplay(int index) = 0;
    virtual QCoro::Task<void> createLocalStream(int display) = 0;
    virtual bool replaceVideoSenderTrack() = 0;
    // Stops the screen capture.
    virtual void closeGrabVideo() = 0;
    // Closes the session (closeHost).
    virtual void closeHost() = 0;

    // Viewing end: the remote screen size and the remote cursor shape (the
    // session's observables; setting them notifies their watchers).
    virtual void setRemoteScreenSize(int width, int height) = 0;
    virtual void setRemoteCursor(int hotspotX, int hotspotY, const QImage &image) = 0;
};

// The per-session parser of data-channel messages: control and input
// messages, clipboard, cursor shape and screen information, with routing of
// file-transfer, file-browser and chat messages to their owners.
//
// Input and commands act on this machine on behalf of the remote operator,
// so they are obeyed only on the controlled end (and not at all when
// "allowonlyviewing" is set); reactions meant for a viewer are taken only on
// the viewing end. Refused messages are dropped with one warning per kind.
class ParseMessages : public QObject {
    Q_OBJECT
public:
    // Which file-browser message a text is.
    enum class FileBrowserMessage {
        DeleteFile,     // "0|DFile|" (request)
        DropPath,       // "0|DropPath" (answer to the drop probe)
        ListRequest,    // "0|GListFile|" (request)
        Listing,        // "2L" / "7L" (answer)
        DeleteFolders,  // "7R" (request)
        MakeDir,        // "0|MkDir|" (request)
        Rename,         // "0|RFile|" (request)
    };

    // Hooks into the areas that own the other protocols and screens. Unset
    // hooks do nothing (clipboard and notice have defaults).
    struct Routes {
        // File transfer: every raw message, before any other handling.
        std::function<void(const QByteArray &payload, bool binary)> files;
        // Whether this end offered the file a "SendMeFile" asks for (by its
        // file name as offered, or by its file ID).
        std::function<bool(const QString &fname, const QString &fileId)> offeredFile;
        std::function<void(FileBrowserMessage kind, const QString &text)> fileBrowser;
        // Chat: every text and decoded binary message.
        std::function<void(const QString &text)> chat;
        // Resets the chat state when a chat controller exists.
        std::function<void()> resetChat;
        // Updates: "0|Exec|CReboot|" and "0|Exec|CAutoUpdate|".
        std::function<void()> rebootHelper;
        std::function<void()> autoUpdate;
        // Viewer reactions: reconnect loop with a period in seconds, leave the
        // current screen, the host ended the control ("0|CClose|").
        std::function<void(int periodSeconds)> reconnect;
        std::function<void()> navigateBack;
        std::function<void()> controlClosed;
        // Local clipboard; default: the application clipboard.
        std::function<void(const QString &text)> setClipboard;
        // Transient notice (kind 1 information, 2 warning, 3 error); default: log.
        std::function<void(const QString &text, int kind)> showNotice;
        // The folder the mouse trap falls back to; default: "Desktop" beside
        // the documents folder.
        std::function<QString()> desktopFolder;
    };

    explicit ParseMessages(ParseMessagesContext *host, QObject *parent = nullptr);
    ~ParseMessages() override;

    // Entry point for every received data-channel message, in arrival order.
    void parseRTCMessages(const QByteArray &payload, bool binary);
    void parseRTCMessages(const QString &text) { parseRTCMessages(text.toUtf8(), false); }

    // Scale factor for a sender picture width.
    double aspectRatio(qint64 width) const;
    // System-key conversion; none when the key has no macOS counterpart.
    std::optional<int> _nativeKeyCodeFromSystemKeyCode(int code) const;

    Routes routes;

    // Session state, exposed for the session and tests.
    bool buttonHeld() const { return m_buttonHeld; }
    double scaleFactor() const { return m_scale; }
    const QString &lastCursorText() const { return m_lastCursor; }
    const KeyboardState &keyboardState() const { return m_keyboard; }
    // Messages refused by the role gate so far.
    int refusedCount() const { return m_refused; }

private:
    enum class Gate { OperatorInput, OperatorFiles, OperatorCommand, ViewerReaction, SessionEnd };
    bool _allowed(Gate gate, const char *what);

    void _binaryDispatch(const QString &text);
    void _textDispatch(const QString &text);
    bool _fileMessageAllowed(const QByteArray &payload, bool binary);

    void _mouseMove(const QStringList &f, bool forceDrag);
    void _mouseButton(const QStringList &f);
    void _mouseWheel(const QStringList &f);
    void _systemKey(const QString &text, const QStringList &f);
    void _key(const QString &text, const QStringList &f);
    void _cursorShape(const QString &text);
    void _screenInfo(const QStringList &f);
    std::optional<QPoint> _hostPoint(qint64 x, qint64 y) const;
    QString _screenInfoMessage(int selected) const;

    QCoro::Task<void> _mouseTrap();
    QCoro::Task<void> _changeActiveMonitor(int display);

    ParseMessagesContext *m_host;
    bool m_buttonHeld = false;
    double m_scale = 1.0;
    QString m_lastCursor;
    KeyboardState m_keyboard;
    QSet<QString> m_warned;
    int m_refused = 0;
};
