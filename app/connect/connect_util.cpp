/*
 * Stateless helpers for the connect area: grouping a remote ID for display, choosing a LAN
 * address, mapping a locale name to a country, sizing the viewer window and trimming text. Each
 * function depends only on its arguments, so they can be called in any order.
 */
#include "connect/connect_util.h"

namespace connectutil {

QString formatRemoteId(const std::optional<QString> &id)
{
    if (!id)
        return QString();
    QString out;
    const QString &s = *id;
    for (qsizetype i = 0; i < s.size(); ++i) {
        out += s.at(i);
        // A space follows every third character, and trimmed() drops the trailing one, so
        // "123456789" becomes "123 456 789"; an empty optional gives an empty string.
        if ((i + 1) % 3 == 0)
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

bool isPrivateIpv4(const QString &a)
{
    if (a.startsWith(QLatin1String("10.")) || a.startsWith(QLatin1String("192.168.")))
        return true;
    // Only 172.16 to 172.31 counts as private; a non-numeric second part fails toInt and gives
    // false.
    if (a.startsWith(QLatin1String("172."))) {
        const QStringList parts = a.split(QLatin1Char('.'));
        if (parts.size() < 2)
            return false;
        bool ok = false;
        const int second = parts.at(1).toInt(&ok);
        return ok && second >= 16 && second <= 31;
    }
    return false;
}

QString chooseLanIp(const QString &wifiIpv4, const QStringList &interfaceAddresses)
{
    if (!wifiIpv4.isEmpty() && wifiIpv4 != QLatin1String("0.0.0.0"))
        return wifiIpv4;
    QStringList collected;
    for (const QString &a : interfaceAddresses)
        if (!a.isEmpty() && a != QLatin1String("0.0.0.0"))
            collected << a;
    for (const QString &a : std::as_const(collected))
        if (isPrivateIpv4(a))
            return a;
    if (!collected.isEmpty())
        return collected.first();
    return QStringLiteral("0.0.0.0");
}

QString countryForLocale(const QString &name)
{
    if (name == QLatin1String("en") || name == QLatin1String("gb"))
        return QStringLiteral("England");
    if (name == QLatin1String("it") || name == QLatin1String("it_IT"))
        return QStringLiteral("Italia");
    if (name == QLatin1String("fr"))
        return QStringLiteral("France");
    if (name == QLatin1String("es"))
        return QStringLiteral("Espana");
    if (name == QLatin1String("de"))
        return QStringLiteral("Germany");
    return QStringLiteral("England");
}

ViewerWindowGeometry viewerWindowGeometry(int W, int H, int h)
{
    ViewerWindowGeometry g;
    // Non-positive sizes return the default-constructed geometry.
    if (W <= 0 || H <= 0)
        return g;
    // With W=1300, H=1000 and h below H, the size is 1000 by about 819.2 (1000/1.3 + 50) and the
    // ratio about 1.22.
    if (h < H) {
        const double w = W / 1.3;
        const double hh = H / 1.3 + 50;
        g.size = QSizeF(w, hh);
        g.aspectRatio = w / hh;
    } else {
        g.size = QSizeF(W, H);
        g.aspectRatio = double(W) / double(H + 150);
    }
    return g;
}

QString withoutSpaces(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

QString passwordFromHashedText(const QString &text)
{
    if (text.size() < 10)
        return QString();
    // Drops the first nine characters and the last one, then lowercases; text shorter than 10
    // characters yields an empty string.
    return text.mid(9, text.size() - 10).toLower();
}

}  // namespace connectutil
