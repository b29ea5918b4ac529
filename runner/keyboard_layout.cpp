/*
 * Reports the current keyboard layout as a short code by reading the X server's XKB state. current
 * opens its own display connection and takes the active group. It picks that group's entry from
 * the comma-separated layout and variant lists of the rules names property and reads the group's
 * name atom. fromXkb turns the layout and variant into a Mac-style identifier, and layoutCode maps
 * the identifier and name to a code through ordered substring tests; getLayout chains the three.
 */
#include "keyboard_layout.h"

#include <QHash>
#include <QStringList>
#include <cstdio>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>

QString KeyboardLayout::layoutCode(const InputSource &s)
{
    // The tests are case-sensitive substring checks, so order matters: "French-PC" must be tried
    // before "French", which it also contains, and an id containing "Italian" wins before "US" is
    // checked.
    if (s.id.contains(QLatin1String("Italian")))
        return QStringLiteral("IT");
    if (s.id.contains(QLatin1String("US")))
        return QStringLiteral("US");
    if (s.id.contains(QLatin1String("French-PC")) || s.id.contains(QLatin1String("FrenchPC")))
        return QStringLiteral("FR-PC");
    if (s.id.contains(QLatin1String("French")) || s.name.contains(QStringLiteral("Français"))
        || s.name.contains(QLatin1String("French")))
        return QStringLiteral("FR");
    return QStringLiteral("Unknown");
}

InputSource KeyboardLayout::fromXkb(const QString &layout, const QString &variant, const QString &groupName)
{
    // Identifiers in the style of the layouts a Mac reports, so both platforms
    // answer alike: the standard French XKB layout is the PC (AZERTY) layout.
    static const QHash<QString, QString> names{
        {QStringLiteral("us"), QStringLiteral("US")},          {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("gb"), QStringLiteral("British")},     {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},     {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("br"), QStringLiteral("Brazilian")},   {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("be"), QStringLiteral("Belgian")},     {QStringLiteral("ch"), QStringLiteral("SwissGerman")},
        {QStringLiteral("cn"), QStringLiteral("Chinese")},     {QStringLiteral("jp"), QStringLiteral("Japanese")}};
    QString name;
    // French is handled apart: the variant "mac" gives "French", and any other variant, or none,
    // gives "French-PC", e.g. ("fr", "") -> "org.xkb.keylayout.French-PC".
    if (layout == QLatin1String("fr"))
        name = variant == QLatin1String("mac") ? QStringLiteral("French") : QStringLiteral("French-PC");
    else if (layout == QLatin1String("ch") && variant.startsWith(QLatin1String("fr")))
        name = QStringLiteral("SwissFrench");
    else
        name = names.value(layout, QStringLiteral("xkb-") + layout);
    InputSource s;
    s.id = QStringLiteral("org.xkb.keylayout.") + name;
    // The variant is appended for every layout except "fr", whose variant is already folded into
    // the name: ("ch", "fr") -> "org.xkb.keylayout.SwissFrench.fr", and ("us", "intl") ->
    // "org.xkb.keylayout.US.intl".
    if (!variant.isEmpty() && layout != QLatin1String("fr"))
        s.id += QLatin1Char('.') + variant;
    s.name = groupName;
    return s;
}

std::optional<InputSource> KeyboardLayout::current()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return std::nullopt;
    std::optional<InputSource> out;
    XkbStateRec state{};
    int group = 0;
    // When the state cannot be read, group 0 is used.
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success)
        group = state.group;
    XkbRF_VarDefsRec vd{};
    char *rules = nullptr;
    if (XkbRF_GetNamesProp(dpy, &rules, &vd) && vd.layout) {
        const QStringList layouts = QString::fromLatin1(vd.layout).split(QLatin1Char(','));
        const QStringList variants = vd.variant ? QString::fromLatin1(vd.variant).split(QLatin1Char(',')) : QStringList();
        // Falls back to the first layout when the active group has no entry, e.g. group 2 with
        // layouts "us,de" gives "us"; a missing variant entry gives an empty string.
        const QString layout = layouts.value(group, layouts.value(0)).trimmed();
        const QString variant = variants.value(group).trimmed();
        QString groupName = QStringLiteral("Unknown");
        if (XkbDescPtr desc = XkbAllocKeyboard()) {
            // group < XkbNumKbdGroups keeps the index inside the fixed groups array; a group with
            // no name atom keeps the name "Unknown".
            if (XkbGetNames(dpy, XkbGroupNamesMask, desc) == Success && desc->names && group < XkbNumKbdGroups
                && desc->names->groups[group] != None) {
                if (char *n = XGetAtomName(dpy, desc->names->groups[group])) {
                    groupName = QString::fromUtf8(n);
                    XFree(n);
                }
            }
            XkbFreeKeyboard(desc, 0, True);
        }
        if (!layout.isEmpty())
            out = fromXkb(layout, variant, groupName);
    }
    // std::free on a null pointer does nothing, so these run whether or not the property was read.
    std::free(rules);
    std::free(vd.model);
    std::free(vd.layout);
    std::free(vd.variant);
    std::free(vd.options);
    XCloseDisplay(dpy);
    return out;
}

QString KeyboardLayout::getLayout()
{
    const std::optional<InputSource> s = current();
    // No display, no layout or an empty id yields "Unknown" without logging.
    if (!s || s->id.isEmpty())
        return QStringLiteral("Unknown");
    std::printf("[KeyboardLayout][macOS] id=%s, name=%s\n", qPrintable(s->id), qPrintable(s->name));
    std::fflush(stdout);
    return layoutCode(*s);
}
