/*
 * Process-wide singleton that wraps one main window held through a QPointer; the window operations
 * do nothing when no window is set or it has been deleted. onCloseRequest and destroy cooperate
 * through m_destroying, so a deliberate close gets past the prevent-close check.
 */
#include "shell/window_manager.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QScreen>

WindowManager &WindowManager::instance()
{
    static WindowManager w;
    return w;
}

void WindowManager::setWindow(QWidget *window)
{
    m_window = window;
    // A newly set window starts with no deliberate close under way.
    m_destroying = false;
}

bool WindowManager::onCloseRequest()
{
    if (m_destroying || !m_preventClose)
        return true;
    // With no receiver connected, emitting the signal would leave the window unclosable, so it
    // closes instead.
    if (!isSignalConnected(QMetaMethod::fromSignal(&WindowManager::closeRequested)))
        return true;
    Q_EMIT closeRequested();
    return false;
}

void WindowManager::destroy()
{
    if (!m_window)
        return;
    // Set before close, so onCloseRequest lets through the close request that follows.
    m_destroying = true;
    m_window->close();
}

void WindowManager::setSize(const QSize &size)
{
    if (m_window)
        m_window->resize(size);
}

void WindowManager::setMinimumSize(const QSize &size)
{
    if (m_window)
        m_window->setMinimumSize(size);
}

void WindowManager::center()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    // The frame geometry includes the title bar, so the whole window is centred in the screen's
    // available area.
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(avail.center());
    m_window->move(frame.topLeft());
}

void WindowManager::show()
{
    if (m_window)
        m_window->show();
}

void WindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void WindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

bool WindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

void WindowManager::restoreNormal()
{
    if (m_window)
        m_window->setWindowState(m_window->windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
}
