#pragma once
#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

// The tray icon: idle, observed (this computer is controlled) and connected
// (a viewer session is open). The menu is added by the tray's own screen code.
class TrayController : public QObject {
    Q_OBJECT
public:
    static inline const QString kIdle = QStringLiteral("assets/images/Talvion-remote-logo-systray.png");
    static inline const QString kObserved = QStringLiteral("assets/images/Talvion-remote-logo-systray_observed.png");
    static inline const QString kConnected = QStringLiteral("assets/images/Talvion-remote-logo-systray-connected.png");

    explicit TrayController(QObject *parent = nullptr);
    ~TrayController() override;

    // Sets the icon by its asset name (one of the three above).
    void setIcon(const QString &assetPath);
    QString currentIcon() const { return m_current; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // The resource drawn for an asset name.
    static QString resourceFor(const QString &assetPath);

Q_SIGNALS:
    void iconChanged(const QString &assetPath);
    void activated();

private:
    QSystemTrayIcon *m_tray = nullptr;
    QString m_current;
};
