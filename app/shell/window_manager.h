#pragma once
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

// The main window as the application logic sees it: size, position, show,
// hide, focus and the close button. With prevent-close on, a press of the close
// button does not close the window but emits closeRequested(); the handler
// decides (and calls destroy() to really close). Without a handler the window
// closes normally.
class WindowManager : public QObject {
    Q_OBJECT
public:
    static WindowManager &instance();

    void setWindow(QWidget *window);
    QWidget *window() const { return m_window.data(); }

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool isPreventClose() const { return m_preventClose; }
    // Called by the window when its close button is pressed: true lets it close.
    bool onCloseRequest();
    // Closes the window for real (the application ends with its last window).
    void destroy();

    void setSize(const QSize &size);
    void setMinimumSize(const QSize &size);
    void center();
    void show();
    void hide();
    void focus();
    bool isVisible() const;
    // Leaves full screen, maximised and minimised states.
    void restoreNormal();

Q_SIGNALS:
    void closeRequested();

private:
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    bool m_destroying = false;
};
