/*
 * Reads integers leniently from JSON values or variants, and writes JSON objects whose keys stay
 * in insertion order. OrderedJson accumulates member text, escaping keys and values through
 * QJsonDocument, and adds the braces only in toString.
 */
#include "core/json_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace json {

std::optional<qint64> lenientInt(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The 9e18 bound keeps the value inside the qint64 range; truncation then goes toward
        // zero, so 3.9 gives 3 and -3.9 gives -3.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // Integer text is tried first so large values keep full precision; otherwise real text
        // such as "12.7" gives 12.
        const qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d) && std::fabs(d) <= 9.0e18)
            return qint64(std::trunc(d));
    }
    return std::nullopt;
}

std::optional<qint64> lenientInt(const QVariant &v)
{
    // Conversion goes through QJsonValue, so numeric variants take the double branch and strings
    // take the text branch.
    return lenientInt(QJsonValue::fromVariant(v));
}

qint64 lenientInt(const QJsonValue &v, qint64 fallback)
{
    return lenientInt(v).value_or(fallback);
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}

static QString valueText(const QJsonValue &v)
{
    // Serialise a single value through a one-element array and strip the brackets.
    QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // For example, [42] becomes 42 and ["x"] becomes "x", with quotes and escapes kept.
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

OrderedJson &OrderedJson::add(const QString &key, const QJsonValue &value)
{
    return addRaw(key, valueText(value));
}

OrderedJson &OrderedJson::add(const QString &key, const OrderedJson &nested)
{
    return addRaw(key, nested.toString());
}

OrderedJson &OrderedJson::addRaw(const QString &key, const QString &jsonText)
{
    // A comma goes only between members. A repeated key is written again, not replaced.
    if (!m_body.isEmpty())
        m_body += QLatin1Char(',');
    // Keys are escaped like string values. jsonText is inserted unchecked, so it must already be
    // valid JSON.
    m_body += valueText(QJsonValue(key)) + QLatin1Char(':') + jsonText;
    return *this;
}

QString OrderedJson::toString() const
{
    return QLatin1Char('{') + m_body + QLatin1Char('}');
}
