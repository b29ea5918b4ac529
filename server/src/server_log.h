#pragma once
#include <QString>

// One line per event on standard error: time, level, text. Callers never pass
// passwords, tokens, digests of passwords or one-time codes.
namespace slog {
void setVerbose(bool on);
bool verbose();
void info(const QString &line);
void warn(const QString &line);
void error(const QString &line);
void debug(const QString &line); // written only when verbose
}
