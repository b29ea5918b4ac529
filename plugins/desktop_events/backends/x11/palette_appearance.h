#pragma once
#include <QObject>
#include <functional>

namespace desktop_events {

// Dark or light, from the application's palette (which the Qt platform theme
// takes from the desktop's colour scheme); reports every palette change.
class PaletteAppearance : public QObject {
    Q_OBJECT
public:
    PaletteAppearance();
    ~PaletteAppearance() override;

    // False without a GUI application.
    static bool isDark();
    // False when changes cannot be observed (no GUI application).
    bool watch(std::function<void(bool dark)> onChange);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(bool)> m_onChange;
    bool m_installed = false;
};

}
