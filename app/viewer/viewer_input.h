#pragma once
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <Qt>
#include <functional>
#include <memory>
#include <optional>

// One key event of the picture area, reduced to what the translation needs.
struct ViewerKeyEvent {
    enum class Type { Down, Repeat, Up };
    enum class Side { None, Left, Right };
    Type type = Type::Down;
    int key = 0;                 // Qt::Key
    Side side = Side::None;      // for Shift, Control, Alt, Meta
    bool keypad = false;
    QString text;                // typed text, empty for none
    // Modifier states at the moment of the event (a modifier's own key-up no
    // longer counts it as held).
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;

    bool isDown() const { return type != Type::Up; }
    // The English label of the logical key ("Arrow Left", "Alt Left", "A", ...).
    QString label() const;
};

// The input half of a viewer session: turns pointer gestures and keys over
// the remote picture into category-3 messages for the remote, re-coded for
// the remote's kind of device.
class ViewerInput {
public:
    struct Remote {
        std::function<int()> width;     // remote screen width, 0 until reported
        std::function<int()> height;
        std::function<QString()> device;          // "PC", "MAC", "ADR", "IOS"
        std::function<QString()> allowOnlyViewing;
    };
    ViewerInput(Remote remote, std::function<void(const QString &)> send);
    ~ViewerInput();
    ViewerInput(const ViewerInput &) = delete;
    ViewerInput &operator=(const ViewerInput &) = delete;

    // Pointer gestures; positions are relative to the picture area of size `area`.
    void onTapDown(QPointF pos, QSizeF area);
    void onTapUp();
    void mouseMove(QPointF pos, QSizeF area);
    void onLongPressStart();
    void onLongPressMoveUpdate(QPointF pos);
    void onLongPressEnd();
    void rightClick(std::optional<QPointF> pos = std::nullopt);
    void onInteractionStart(QPointF focal, QSizeF area);
    void onInteractionUpdate(QPointF focal, QSizeF area);
    void onInteractionEnd();
    // d: trackpad vertical pan delta, or the negated wheel delta.
    void onScroll(double d);
    void setScrolling(bool on) { m_scrolling = on; }
    void mouseMoveDrag(QPointF pos, QSizeF area);

    // Keys.
    void keyRawPress(const ViewerKeyEvent &e);
    static int _macKeyCodeFromEvent(const ViewerKeyEvent &e);

    // Key chords.
    void sendCTRL(const QString &t);
    void sendHotKeys(int code);
    void sendWin(const QString &t);
    void sendWinKey();
    void sendShowDesktop();
    void sendAllWinMessage();
    void sendCTRLALTCANC();

    // Command-Tab interception (Mac remotes).
    void _setupNativeCmdTabInterceptor();
    void _startNativeCmdTabInterceptor();
    void _stopNativeCmdTabInterceptor();
    void _teardownNativeCmdTabInterceptor();
    void _onNativeKeyIntercepted(const QString &method, const std::optional<QVariantMap> &arguments);
    void _sendRemoteMacTabEvent(const QString &type);
    void _sendRemoteMacCommandDown();
    void _sendRemoteMacCommandUp();
    // For tests and for interception results.
    void setInterceptorActive(bool on) { m_interceptorActive = on; }
    bool interceptorActive() const { return m_interceptorActive; }

    // Whether a position is on the action-menu strip at the right edge.
    static bool isPointerOnToolbar(QPointF pos, QSizeF max, bool menuExpanded, const QString &device);

    QString keyboardLayout = QStringLiteral("IT");
    QTransform pictureTransform;     // identity unless code changes it
    std::function<void()> requestFocus;   // gives the picture area keyboard focus

    int x() const { return m_x; }
    int y() const { return m_y; }
    double fittedWidth() const { return m_fittedW; }
    double fittedHeight() const { return m_fittedH; }
    double horizontalOffset() const { return m_offX; }
    double verticalOffset() const { return m_offY; }
    bool scrolling() const { return m_scrolling; }
    bool controlMode() const { return m_controlMode; }

private:
    bool map(QPointF pos, std::optional<QSizeF> area, bool recomputeOffsets);
    // Remote coordinates of a local position with the stored view, fit and offsets.
    bool toRemote(QPointF pos);
    void send(const QString &m) const;
    void pcKey(const ViewerKeyEvent &e, int k);
    QString coords() const;

    Remote m_remote;
    std::function<void(const QString &)> m_send;
    int m_x = 0, m_y = 0;
    int m_lpX = 0, m_lpY = 0;
    double m_viewW = 0, m_viewH = 0;
    double m_fittedW = 0, m_fittedH = 0;
    double m_offX = 0, m_offY = 0;
    bool m_scrolling = false;
    bool m_controlMode = false;
    bool m_tapRelease = false;
    bool m_altPending = false, m_altDownSent = false, m_altComposed = false;
    bool m_interceptorActive = false;
    bool m_remoteCommandDown = false;
    std::shared_ptr<bool> m_alive;   // guards replies that arrive after teardown
};
