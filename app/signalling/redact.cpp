#include "signalling/redact.h"

#include <QRegularExpression>

QString redactSecrets(const QString &jsonText)
{
    // Works on the text itself so key order and everything else stay as sent.
    static const QRegularExpression re(
        QStringLiteral(R"re("(password_remote|password_target|password|operator_pwd|control|token|access_token|crc|validation_totp|totp_code)"\s*:\s*("(?:[^"\\]|\\.)*"|[^,}\]]+))re"));
    QString out = jsonText;
    out.replace(re, QStringLiteral(R"("\1":"***")"));
    return out;
}
