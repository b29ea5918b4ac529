/*
 * Maps macOS virtual key codes to X keys. Each entry pairs a mac code with an XKB physical key
 * name and a fallback keysym. The table is a function-local static built on first use, so the
 * pointers findMacKey returns stay valid for the rest of the program. The X11 backend walks the
 * whole table when it rebuilds its keymap: it looks up the XKB name first, so a key keeps its
 * physical position under any layout, and falls back to the keysym when the keymap has no key of
 * that name. findMacKey answers a single code by a linear scan.
 */
#include "mac_keymap.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace desktop_events {

// Entries are grouped by kind, and within a group they follow keyboard position rather than mac
// code order. For example, mac codes 4 and 5 are listed with the XKB names of the h and g keys
// respectively.
const QList<MacKey> &macKeyTable()
{
    // Mac codes 76 and 52 share the same XKB name and keysym, so both resolve to the same X key.
    // Mac codes 55 and 54 (Command) go to the left and right Super keys, which the backend also
    // uses for its Super+Tab handling.
    static const QList<MacKey> table{
        // Letters (ANSI positions).
        {0, "AC01", XK_a}, {1, "AC02", XK_s}, {2, "AC03", XK_d}, {3, "AC04", XK_f},
        {4, "AC06", XK_h}, {5, "AC05", XK_g}, {6, "AB01", XK_z}, {7, "AB02", XK_x},
        {8, "AB03", XK_c}, {9, "AB04", XK_v}, {11, "AB05", XK_b}, {12, "AD01", XK_q},
        {13, "AD02", XK_w}, {14, "AD03", XK_e}, {15, "AD04", XK_r}, {16, "AD06", XK_y},
        {17, "AD05", XK_t}, {31, "AD09", XK_o}, {32, "AD07", XK_u}, {34, "AD08", XK_i},
        {35, "AD10", XK_p}, {37, "AC09", XK_l}, {38, "AC07", XK_j}, {40, "AC08", XK_k},
        {45, "AB06", XK_n}, {46, "AB07", XK_m},
        // Digits.
        {18, "AE01", XK_1}, {19, "AE02", XK_2}, {20, "AE03", XK_3}, {21, "AE04", XK_4},
        {23, "AE05", XK_5}, {22, "AE06", XK_6}, {26, "AE07", XK_7}, {28, "AE08", XK_8},
        {25, "AE09", XK_9}, {29, "AE10", XK_0},
        // Punctuation.
        {24, "AE12", XK_equal}, {27, "AE11", XK_minus}, {30, "AD12", XK_bracketright},
        {33, "AD11", XK_bracketleft}, {39, "AC11", XK_apostrophe}, {41, "AC10", XK_semicolon},
        {42, "BKSL", XK_backslash}, {43, "AB08", XK_comma}, {44, "AB10", XK_slash},
        {47, "AB09", XK_period}, {50, "TLDE", XK_grave},
        // The extra key of ISO keyboards.
        {10, "LSGT", XK_less},
        // Editing and whitespace.
        {36, "RTRN", XK_Return}, {48, "TAB", XK_Tab}, {49, "SPCE", XK_space},
        {51, "BKSP", XK_BackSpace}, {53, "ESC", XK_Escape}, {117, "DELE", XK_Delete},
        {114, "INS", XK_Insert}, {110, "COMP", XK_Menu},
        // Modifiers: Command is the Super key.
        {55, "LWIN", XK_Super_L}, {54, "RWIN", XK_Super_R}, {56, "LFSH", XK_Shift_L},
        {60, "RTSH", XK_Shift_R}, {57, "CAPS", XK_Caps_Lock}, {58, "LALT", XK_Alt_L},
        {61, "RALT", XK_Alt_R}, {59, "LCTL", XK_Control_L}, {62, "RCTL", XK_Control_R},
        // Function keys.
        {122, "FK01", XK_F1}, {120, "FK02", XK_F2}, {99, "FK03", XK_F3}, {118, "FK04", XK_F4},
        {96, "FK05", XK_F5}, {97, "FK06", XK_F6}, {98, "FK07", XK_F7}, {100, "FK08", XK_F8},
        {101, "FK09", XK_F9}, {109, "FK10", XK_F10}, {103, "FK11", XK_F11}, {111, "FK12", XK_F12},
        {105, "FK13", XK_F13}, {107, "FK14", XK_F14}, {113, "FK15", XK_F15}, {106, "FK16", XK_F16},
        {64, "FK17", XK_F17}, {79, "FK18", XK_F18}, {80, "FK19", XK_F19}, {90, "FK20", XK_F20},
        // Navigation.
        {115, "HOME", XK_Home}, {119, "END", XK_End}, {116, "PGUP", XK_Prior},
        {121, "PGDN", XK_Next}, {123, "LEFT", XK_Left}, {124, "RGHT", XK_Right},
        {125, "DOWN", XK_Down}, {126, "UP", XK_Up},
        // Keypad (Clear sits where Num Lock is).
        {82, "KP0", XK_KP_0}, {83, "KP1", XK_KP_1}, {84, "KP2", XK_KP_2}, {85, "KP3", XK_KP_3},
        {86, "KP4", XK_KP_4}, {87, "KP5", XK_KP_5}, {88, "KP6", XK_KP_6}, {89, "KP7", XK_KP_7},
        {91, "KP8", XK_KP_8}, {92, "KP9", XK_KP_9}, {65, "KPDL", XK_KP_Decimal},
        {67, "KPMU", XK_KP_Multiply}, {69, "KPAD", XK_KP_Add}, {75, "KPDV", XK_KP_Divide},
        {78, "KPSU", XK_KP_Subtract}, {81, "KPEQ", XK_KP_Equal}, {76, "KPEN", XK_KP_Enter},
        {52, "KPEN", XK_KP_Enter}, {71, "NMLK", XK_Num_Lock}, {95, "KPCO", XK_KP_Separator},
        // Media.
        {72, "VOL+", XF86XK_AudioRaiseVolume}, {73, "VOL-", XF86XK_AudioLowerVolume},
        {74, "MUTE", XF86XK_AudioMute},
        // Japanese keyboards.
        {93, "AE13", XK_yen}, {94, "AB11", XK_underscore}, {102, "MUHE", XK_Eisu_toggle},
        {104, "HKTG", XK_Hiragana_Katakana},
    };
    // Returned by reference; callers must not expect a copy.
    return table;
}

// Returns a pointer into the static table, or null for a code that has no entry. If a code
// appeared twice, the first entry would win.
const MacKey *findMacKey(quint16 macCode)
{
    for (const MacKey &k : macKeyTable()) {
        if (k.macCode == macCode)
            return &k;
    }
    return nullptr;
}

}
