/*
 * Writes each event as one UTF-8 line on standard error: UTC time with milliseconds, a
 * five-character level, then the text with line breaks turned into spaces so one event never spans
 * lines; debug lines appear only after setVerbose(true).
 */
#include "server_log.h"

#include <QDateTime>
#include <cstdio>

namespace slog {
namespace {
bool g_verbose = false;
void write(const char *level, const QString &line)
{
    QString clean = line;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QByteArray out = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' + level + ' '
        + clean.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}
}
void setVerbose(bool on) { g_verbose = on; }
bool verbose() { return g_verbose; }
// "info " and "warn " are padded to five characters so the text column lines up with "error" and
// "debug".
void info(const QString &line) { write("info ", line); }
void warn(const QString &line) { write("warn ", line); }
void error(const QString &line) { write("error", line); }
void debug(const QString &line)
{
    if (g_verbose)
        write("debug", line);
}
}
