#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>

namespace json {
// Lenient number reading: an integer, a real truncated, or numeric text.
std::optional<qint64> lenientInt(const QJsonValue &v);
std::optional<qint64> lenientInt(const QVariant &v);
qint64 lenientInt(const QJsonValue &v, qint64 fallback);
// Compact JSON text of an object, keys in the given order of insertion.
// (QJsonObject sorts keys; use OrderedJson to keep the order the wire needs.)
QString compact(const QJsonObject &o);
}

// A JSON object writer that keeps keys in insertion order, as the wire
// protocols require. Values are QJsonValue; nested objects can be other
// OrderedJson texts inserted with rawValue.
class OrderedJson {
public:
    OrderedJson &add(const QString &key, const QJsonValue &value);
    OrderedJson &add(const QString &key, const OrderedJson &nested);
    OrderedJson &addRaw(const QString &key, const QString &jsonText);
    QString toString() const;
    QByteArray toUtf8() const { return toString().toUtf8(); }

private:
    QString m_body;
};
