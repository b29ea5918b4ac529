#include "talvion_remote_desktop_events_plugin.h"

#include "backends/recording/recording_backend.h"
#include "backends/x11/x11_backend.h"
#include "desktop_events/native_log.h"
#include "desktop_events/plugin.h"

#include <QCoreApplication>

namespace {
// Not a static object: the plug-in must go while the application (its event
// loop, the channel registry) still exists, so it is dropped by a post
// routine of the application, not by the exit-time destructors.
desktop_events::TalvionRemoteDesktopEventsPlugin *&registered()
{
    static desktop_events::TalvionRemoteDesktopEventsPlugin *plugin = nullptr;
    return plugin;
}

void dropAtApplicationEnd()
{
    static QCoreApplication *addedFor = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app == addedFor)
        return;
    qAddPostRoutine(&talvionRemoteDesktopEventsUnregister);
    addedFor = app;
}
}

std::unique_ptr<desktop_events::DesktopBackend> talvionRemoteDesktopEventsCreateBackend()
{
    // The one seam per platform: a Quartz backend joins here on macOS.
    const QString wanted = QString::fromLocal8Bit(qgetenv("TALVION_DESKTOP_BACKEND")).trimmed().toLower();
    if (wanted == QLatin1String("recording"))
        return std::make_unique<desktop_events::RecordingBackend>();
    if (!wanted.isEmpty() && wanted != QLatin1String("x11"))
        desktop_events::nativeLog(QStringLiteral("Unknown desktop-events backend \"%1\", using x11").arg(wanted));
    return std::make_unique<desktop_events::X11Backend>();
}

void talvionRemoteDesktopEventsRegisterWithBackend(std::unique_ptr<desktop_events::DesktopBackend> backend)
{
    talvionRemoteDesktopEventsUnregister();
    registered() = new desktop_events::TalvionRemoteDesktopEventsPlugin(std::move(backend));
    registered()->attachChannel();
    dropAtApplicationEnd();
}

void talvionRemoteDesktopEventsRegister()
{
    if (registered())
        return;
    talvionRemoteDesktopEventsRegisterWithBackend(talvionRemoteDesktopEventsCreateBackend());
}

desktop_events::TalvionRemoteDesktopEventsPlugin *talvionRemoteDesktopEventsPlugin()
{
    return registered();
}

void talvionRemoteDesktopEventsUnregister()
{
    delete registered();
    registered() = nullptr;
}
