#pragma once
#include <memory>

namespace desktop_events {
class DesktopBackend;
class TalvionRemoteDesktopEventsPlugin;
}

// Registers the desktop-events plug-in on the channel
// "talvion_remote_desktop_events" (native side), once per run. The backend is
// chosen at run time: TALVION_DESKTOP_BACKEND ("x11" or "recording") when
// set, otherwise X11.
void talvionRemoteDesktopEventsRegister();

// Registers with a given backend (tests); replaces an earlier registration.
void talvionRemoteDesktopEventsRegisterWithBackend(std::unique_ptr<desktop_events::DesktopBackend> backend);

// The registered plug-in object, or null.
desktop_events::TalvionRemoteDesktopEventsPlugin *talvionRemoteDesktopEventsPlugin();

// Drops the registered plug-in (tests, shutdown).
void talvionRemoteDesktopEventsUnregister();

// The backend the run-time selection picks (without registering).
std::unique_ptr<desktop_events::DesktopBackend> talvionRemoteDesktopEventsCreateBackend();
