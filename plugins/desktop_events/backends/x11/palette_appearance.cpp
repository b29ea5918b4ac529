/*
 * Reports whether the application's palette looks dark and passes on later changes. isDark
 * compares the lightness of the window background with that of the window text. watch stores a
 * callback and installs this object as an event filter on the application once; the filter calls
 * the callback with a fresh isDark() on every palette or theme change event. The destructor
 * removes the filter when it was installed.
 */
#include "palette_appearance.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace desktop_events {

PaletteAppearance::PaletteAppearance() = default;

PaletteAppearance::~PaletteAppearance()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool PaletteAppearance::isDark()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette p = QGuiApplication::palette();
    // Dark when the background is darker than the text: a window lightness of 40 against a text
    // lightness of 220 counts as dark.
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

bool PaletteAppearance::watch(std::function<void(bool)> onChange)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    m_onChange = std::move(onChange);
    // A later watch replaces the callback but never installs the filter a second time.
    if (!m_installed) {
        app->installEventFilter(this);
        m_installed = true;
    }
    return true;
}

bool PaletteAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && m_onChange
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        m_onChange(isDark());
    // Events are passed on, never consumed, so the application still handles them.
    return QObject::eventFilter(watched, event);
}

}
