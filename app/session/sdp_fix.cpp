#include "session/sdp_fix.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

struct Section {
    QStringList lines;   // first line is the "m=" line (none for the session part)
};

// Payload type of "a=<attr>:<pt> ..." lines; nullopt when the line is another attribute.
std::optional<QString> attrPayload(const QString &line, const QString &attr)
{
    const QString prefix = QStringLiteral("a=") + attr + QLatin1Char(':');
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString rest = line.mid(prefix.size());
    const qsizetype sp = rest.indexOf(QLatin1Char(' '));
    return sp < 0 ? rest : rest.left(sp);
}

QString attrValue(const QString &line)
{
    const qsizetype sp = line.indexOf(QLatin1Char(' '));
    return sp < 0 ? QString() : line.mid(sp + 1);
}

// Rewrites one video section in place; false when it keeps its payloads.
bool rewriteVideo(Section &sec, bool *parseError)
{
    QSet<int> kept;
    for (const QString &l : sec.lines) {
        if (auto pt = attrPayload(l, QStringLiteral("rtpmap"))) {
            const QString codec = attrValue(l).section(QLatin1Char('/'), 0, 0);
            bool ok = false;
            const int n = pt->toInt(&ok);
            if (ok && codec.toUpper() == QLatin1String("VP8"))
                kept.insert(n);
        }
    }
    static const QRegularExpression apt(QStringLiteral("(^|;) *apt=([0-9]+)"));
    for (const QString &l : sec.lines) {
        if (auto pt = attrPayload(l, QStringLiteral("fmtp"))) {
            const auto m = apt.match(attrValue(l));
            bool ok = false;
            const int own = pt->toInt(&ok);
            if (m.hasMatch() && ok && kept.contains(m.captured(2).toInt()))
                kept.insert(own);
        }
    }
    if (kept.isEmpty())
        return false;

    const QStringList mline = sec.lines.first().split(QLatin1Char(' '));
    if (mline.size() < 3) {
        *parseError = true;
        return false;
    }
    QList<int> order(kept.begin(), kept.end());
    std::sort(order.begin(), order.end());
    QStringList newM = mline.mid(0, 3);
    for (int pt : order)
        newM << QString::number(pt);

    QStringList out;
    out << newM.join(QLatin1Char(' '));
    for (qsizetype i = 1; i < sec.lines.size(); ++i) {
        const QString &l = sec.lines.at(i);
        std::optional<QString> pt = attrPayload(l, QStringLiteral("rtpmap"));
        if (!pt)
            pt = attrPayload(l, QStringLiteral("fmtp"));
        if (pt) {
            bool ok = false;
            const int n = pt->toInt(&ok);
            if (ok && kept.contains(n))
                out << l;
            continue;
        }
        if (auto fb = attrPayload(l, QStringLiteral("rtcp-fb"))) {
            bool ok = false;
            const int n = fb->toInt(&ok);
            if (*fb == QLatin1String("*") || (ok && kept.contains(n)))
                out << l;
            continue;
        }
        out << l;
    }
    sec.lines = out;
    return true;
}

}  // namespace

QString fixSdpText(const QString &sdp)
{
    if (sdp.isEmpty())
        return sdp;
    const bool crlf = sdp.contains(QLatin1String("\r\n"));
    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(eol);
    const bool trailing = !lines.isEmpty() && lines.last().isEmpty();
    if (trailing)
        lines.removeLast();

    QList<Section> sections;
    sections.append(Section{});
    for (const QString &l : lines) {
        if (l.startsWith(QLatin1String("m=")))
            sections.append(Section{});
        sections.last().lines << l;
    }
    if (sections.first().lines.isEmpty() || !sections.first().lines.first().startsWith(QLatin1String("v=")))
        return sdp;   // not an SDP we can parse

    bool changed = false;
    bool parseError = false;
    for (qsizetype i = 1; i < sections.size(); ++i) {
        Section &sec = sections[i];
        if (!sec.lines.first().startsWith(QLatin1String("m=video ")))
            continue;
        if (rewriteVideo(sec, &parseError))
            changed = true;
        if (parseError)
            return sdp;
    }
    if (!changed)
        return sdp;
    QStringList all;
    for (const Section &s : sections)
        all << s.lines;
    QString out = all.join(eol);
    if (trailing)
        out += eol;
    return out;
}

rtc::SessionDescription fixSdp(const rtc::SessionDescription &description)
{
    if (description.sdp.isEmpty())
        return description;
    rtc::SessionDescription d = description;
    d.sdp = fixSdpText(description.sdp);
    return d;
}
