// talvion-remote: the application executable.
#include "app_delegate.h"
#include "core/app_main.h"
#include "core/logger.h"
#include "main_window.h"
#include "single_instance.h"
#include "talvion_application.h"
#include "viewer/connected_screen.h"
// Complete types for the viewer headers' inline accessors.
#include "chat/chat_controller.h"
#include "chat/chat_seams.h"
#include "transfer/file_system_screen.h"
#include "transfer/transfer_seams.h"

#include <QDialog>

#include <QTimer>
#include <cstdio>

namespace {
bool looksLikeUrl(const QString &arg)
{
    return arg.contains(QLatin1String("://"));
}
}

int main(int argc, char **argv)
{
    TalvionApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Talvion Remote"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("talvion-remote"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    const QStringList args = app.arguments().mid(1);
    QStringList urls;
    for (const QString &a : args)
        if (looksLikeUrl(a))
            urls.append(a);

    // A second start hands its URLs to the running instance and ends.
    if (SingleInstance::handOver(urls, 3000)) {
        std::printf("[DeepLink] handed over to the running instance\n");
        return 0;
    }
    SingleInstance instance;
    if (!instance.listen())
        std::printf("[DeepLink] single-instance socket unavailable; continuing\n");

    MainWindow window;
    AppDelegate delegate;
    delegate.setMainWindow(&window);
    // URLs of the start arrive before the channels exist: they wait for "getInitialUrl".
    delegate.openUrls(urls);
    delegate.applicationDidFinishLaunching();
    QObject::connect(&instance, &SingleInstance::urlsReceived, &delegate, [&delegate, &window](const QStringList &more) {
        if (more.isEmpty()) {
            window.show();
            window.raise();
            window.activateWindow();
        }
        delegate.openUrls(more);
    });

    installQtMessageRouting();
    // The connect screen opens viewer pages through the viewer area.
    registerViewerSeams();
    // The downloads window link and the naming of transfer parties.
    registerTransferSeams();
    registerChatSeams();
    QTimer::singleShot(0, &app, [&window, args]() { AppMain::run(&window, args); });
    const int rc = app.exec();
    AppMain::shutdown();
    return rc;
}
