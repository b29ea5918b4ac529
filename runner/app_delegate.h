#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class MethodChannel;
class QWidget;

// The application delegate: owns the runner's two channels,
// "keyboard/layout" and "talvionremote/deeplink", and receives the URLs the
// desktop opens with this application.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    static inline const QString kDeepLinkChannel = QStringLiteral("talvionremote/deeplink");
    static inline const QString kKeyboardChannel = QStringLiteral("keyboard/layout");
    static inline const QString kScheme = QStringLiteral("talvionremote");

    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    void setMainWindow(QWidget *window) { m_window = window; }
    // Creates the two channels and installs their handlers.
    void applicationDidFinishLaunching();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    static bool applicationSupportsSecureRestorableState() { return true; }
    // The desktop opened these URLs with the application: each goes through handleUrl, in order.
    void openUrls(const QStringList &urls);
    // Deep-link reception of one URL; false when it was ignored (no or another scheme).
    bool handleUrl(const QString &url);

    MethodChannel *deepLinkChannel() const { return m_deepLinkChannel.get(); }
    std::optional<QString> pendingDeepLinkUrl;

private:
    void activate();
    QPointer<QWidget> m_window;
    std::unique_ptr<MethodChannel> m_deepLinkChannel;
    std::unique_ptr<MethodChannel> m_keyboardChannel;
};
