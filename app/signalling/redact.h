#pragma once
#include <QString>

// A JSON text with the values of secret keys (passwords, digests, tokens)
// replaced by "***", for log lines. Text that is not a JSON object comes back
// unchanged.
QString redactSecrets(const QString &jsonText);
