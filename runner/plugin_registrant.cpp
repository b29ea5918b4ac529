/*
 * Registers the desktop-events plug-in at most once per process and records its name in the list
 * that registeredPlugins returns. Without TALVION_HAVE_DESKTOP_EVENTS nothing registers and the
 * list stays empty.
 */
#include "plugin_registrant.h"

#ifdef TALVION_HAVE_DESKTOP_EVENTS
#include "talvion_remote_desktop_events_plugin.h"
#endif

namespace {
QStringList &registered()
{
    static QStringList r;
    return r;
}
}

void registerGeneratedPlugins()
{
    if (registered().contains(QStringLiteral("TalvionRemoteDesktopEventsPlugin")))
        return;
#ifdef TALVION_HAVE_DESKTOP_EVENTS
    talvionRemoteDesktopEventsRegister();
    registered().append(QStringLiteral("TalvionRemoteDesktopEventsPlugin"));
#endif
}

QStringList registeredPlugins()
{
    return registered();
}
