#pragma once
#include <QList>
#include <QtGlobal>

namespace desktop_events {

// One macOS virtual key code and the X key it stands for: the XKB name of the
// physical key (layout independent, e.g. "AC01") and the keysym of that key
// on a US layout, used when the keymap has no key of that name.
struct MacKey {
    quint16 macCode;
    const char *xkbName; // may be null
    unsigned long keysym; // X keysym (KeySym)
};

const QList<MacKey> &macKeyTable();
const MacKey *findMacKey(quint16 macCode);

}
