/*
 * Owns one system tray icon, forwards its activation as a signal without the reason, and maps the
 * three asset names to images stored as resources; setIcon ignores a name equal to the current
 * one.
 */
#include "connect/tray_controller.h"

#include "shell/assets.h"

#include <QSystemTrayIcon>

TrayController::TrayController(QObject *parent) : QObject(parent)
{
    initShellAssets();
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) { Q_EMIT activated(); });
    // m_current starts empty, so this first call always sets the icon and emits iconChanged,
    // before any receiver can be connected.
    setIcon(kIdle);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

TrayController::~TrayController() = default;

QString TrayController::resourceFor(const QString &assetPath)
{
    if (assetPath == kObserved)
        return QStringLiteral(":/assets/icons/tray-observed.png");
    if (assetPath == kConnected)
        return QStringLiteral(":/assets/icons/tray-connected.png");
    return QStringLiteral(":/assets/icons/tray-idle.png");
}

void TrayController::setIcon(const QString &assetPath)
{
    if (assetPath == m_current)
        return;
    m_current = assetPath;
    m_tray->setIcon(QIcon(resourceFor(assetPath)));
    Q_EMIT iconChanged(assetPath);
}
