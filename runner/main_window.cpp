#include "main_window.h"

#include "plugin_registrant.h"
#include "shell/window_manager.h"

#include <QCloseEvent>
#include <QIcon>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/talvion-remote.png")));
    // Keep the place and size the window was given while the content is installed.
    const QRect frame = geometry();
    registerGeneratedPlugins();
    setGeometry(frame);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    WindowManager &wm = WindowManager::instance();
    if (wm.window() == this && !wm.onCloseRequest()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
