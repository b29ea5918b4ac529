#pragma once
#include <QApplication>

// The application object: an exception that escapes an event handler is
// reported to the application core's error hook instead of ending the process.
class TalvionApplication : public QApplication {
    Q_OBJECT
public:
    TalvionApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
