/*
 * Catches exceptions thrown during event delivery and hands them to AppMain::onUiError; notify
 * then returns false, so that event counts as not handled, and the loop goes on.
 */
#include "talvion_application.h"

#include "core/app_main.h"

TalvionApplication::TalvionApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TalvionApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        AppMain::onUiError(e);
    } catch (...) {
        AppMain::onUiError(QStringLiteral("unknown"), QStringLiteral("non-standard exception"));
    }
    return false;
}
