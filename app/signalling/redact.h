#pragma once
#include <QString>

// A message text for log lines: in JSON (also in JSON carried inside text
// values, such as relayed payloads) the values of secret keys (passwords,
// digests, tokens, codes) become "***". Text that does not parse is masked
// by pattern.
QString redactSecrets(const QString &jsonText);
