#pragma once
#include <QString>

// Fire-and-forget injection through the desktop-events client: each call is
// handed to the plug-in in call order and the caller goes on without waiting
// for the reply. A failed call is logged at debug level and dropped.
namespace injection {
void moveMouse(int x, int y);
void dragMouse(int x, int y);
void clickMouse(int x, int y, const QString &type, const QString &button);
void wheelMouse(int x, int y, int delta);
void keyboardClick(int key, const QString &type);
void keyboardClickCommandPressed();
}
