#pragma once
#include <QMainWindow>

// The application's one window; its content is the shell (MyApp). The close
// button goes through the window manager (the application may refuse it).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
};
