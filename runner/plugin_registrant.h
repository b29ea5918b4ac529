#pragma once
#include <QStringList>

// Registers the native plug-ins of the application, in order. Ours is the
// desktop-events plug-in; the other services an application of this kind
// needs (file drops, device facts, keychain, WebRTC, context menu, network
// facts, package facts, folders, screens, tray, URL opener, keep-awake, web
// content, window manager) are Qt and system services used directly.
void registerGeneratedPlugins();
// Names of the plug-ins registered so far (diagnostics, tests).
QStringList registeredPlugins();
