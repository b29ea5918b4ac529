#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Typed reading of record fields: a value of the wrong JSON type marks the
// whole read as failed.
namespace recordjson {
class Reader {
public:
    explicit Reader(const QJsonObject &o) : m_o(o) {}
    // text or none (null / absent)
    std::optional<QString> text(const char *key)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString()) {
            m_ok = false;
            return std::nullopt;
        }
        return v.toString();
    }
    // integer or none
    std::optional<qint64> integer(const char *key)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isDouble()) {
            m_ok = false;
            return std::nullopt;
        }
        return qint64(v.toDouble());
    }
    QJsonValue any(const char *key) const
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    }
    bool ok() const { return m_ok; }

private:
    const QJsonObject &m_o;
    bool m_ok = true;
};
}
