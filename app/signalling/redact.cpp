/*
 * Masks secret values in message text meant for logs. redactSecrets parses the text, redactValue
 * walks objects and arrays and masks the value of each listed key, and every string goes to
 * redactText, which parses strings that look like JSON and walks them one level deeper. Text that
 * is not a JSON object or array at the top falls back to a regular expression over the raw text.
 */
#include "signalling/redact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {
const QSet<QString> &secretKeys()
{
    // Key names match exactly and case-sensitively, at any nesting level.
    static const QSet<QString> keys{
        QStringLiteral("password_remote"), QStringLiteral("password_target"), QStringLiteral("password"),
        QStringLiteral("operator_pwd"),    QStringLiteral("control"),         QStringLiteral("token"),
        QStringLiteral("access_token"),    QStringLiteral("crc"),             QStringLiteral("validation_totp"),
        QStringLiteral("totp_code"),       QStringLiteral("credential")};
    return keys;
}

QJsonValue redactValue(const QJsonValue &v, int depth);

QJsonValue redactText(const QString &s, int depth)
{
    // Relayed payloads are JSON inside a text: look inside them too.
    const QString t = s.trimmed();
    // Depth counts strings opened as JSON. The top document walks at 0 and text is parsed only
    // below 4, so four nested levels of embedded JSON are masked and a fifth is kept verbatim. A
    // string that does not parse comes back unchanged.
    if (depth < 4 && (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('[')))) {
        const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
        if (doc.isObject())
            return QString::fromUtf8(QJsonDocument(redactValue(doc.object(), depth + 1).toObject()).toJson(QJsonDocument::Compact));
        if (doc.isArray())
            return QString::fromUtf8(QJsonDocument(redactValue(doc.array(), depth + 1).toArray()).toJson(QJsonDocument::Compact));
    }
    return s;
}

QJsonValue redactValue(const QJsonValue &v, int depth)
{
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            // A null secret stays null; any other value, even a number or an object, becomes the
            // text "***".
            if (secretKeys().contains(it.key()) && !it.value().isNull())
                it.value() = QStringLiteral("***");
            else
                it.value() = redactValue(it.value(), depth);
        }
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a[i] = redactValue(a[i], depth);
        return a;
    }
    if (v.isString())
        return redactText(v.toString(), depth);
    return v;
}
}

QString redactSecrets(const QString &jsonText)
{
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText.toUtf8());
    if (doc.isObject())
        return QString::fromUtf8(QJsonDocument(redactValue(doc.object(), 0).toObject()).toJson(QJsonDocument::Compact));
    if (doc.isArray())
        return QString::fromUtf8(QJsonDocument(redactValue(doc.array(), 0).toArray()).toJson(QJsonDocument::Compact));
    // Not JSON: mask anything that looks like a secret key and its value.
    static const QRegularExpression re(QStringLiteral(
        R"re(\\?"(password_remote|password_target|password|operator_pwd|control|token|access_token|crc|validation_totp|totp_code|credential)\\?"\s*:\s*(\\?"(?:[^"\\]|\\.)*?\\?"|[^,}\]]+))re"));
    QString out = jsonText;
    // The key is kept. Its value, whether quoted (with plain or backslash-escaped quotes) or
    // running to the next comma or closing bracket, becomes "***".
    out.replace(re, QStringLiteral(R"("\1":"***")"));
    return out;
}
