/*
 * Formats log events as prefixed plain-text lines and writes them to a per-run log file, or to
 * standard output when no file exists. The process-wide logger starts as a console-only instance
 * created by appLog(), and setAppLogger replaces it once create() has opened a file. Qt's own
 * messages are routed into the same logger. log() drops Trace and Debug, adds one call-site frame
 * for Error and Fatal, renders every line with the level prefix and hands the lines to output(),
 * which writes and flushes each event at once.
 */
#include "core/logger.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>

namespace {
std::unique_ptr<Logger> &globalLogger()
{
    static std::unique_ptr<Logger> logger;
    return logger;
}

QString frameOf(const std::source_location &at)
{
    QString file = QString::fromUtf8(at.file_name());
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        file = file.mid(slash + 1);
    return QStringLiteral("#0   %1 (%2:%3)").arg(QString::fromUtf8(at.function_name()), file).arg(at.line());
}
}

QString Logger::label(Level level)
{
    switch (level) {
    case Level::Trace: return QStringLiteral("TRACE");
    case Level::Debug: return QStringLiteral("DEBUG");
    case Level::Info: return QStringLiteral("INFO");
    case Level::Warning: return QStringLiteral("WARNING");
    case Level::Error: return QStringLiteral("ERROR");
    case Level::Fatal: return QStringLiteral("FATAL");
    }
    return {};
}

QStringList Logger::render(Level level, const QString &msg, const QString &error, const QStringList &frames)
{
    // Within one event the error text comes first, then the frames, then the message; error and
    // message are split on newlines so every physical line gets the prefix.
    QStringList body;
    if (!error.isEmpty())
        body << error.split(QLatin1Char('\n'));
    body << frames;
    body << msg.split(QLatin1Char('\n'));
    // rightJustified pads on the left to seven characters: "INFO" becomes "   INFO" while
    // "WARNING" fills the width, and the added blank separates label from text.
    const QString prefix = label(level).rightJustified(7, QLatin1Char(' ')) + QLatin1Char(' ');
    QStringList out;
    out.reserve(body.size());
    for (const QString &line : body)
        out << prefix + line;
    return out;
}

QString Logger::fileNameFor(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    // Fields are not zero-padded: day 5 of month 3 at 9:07:03.045 gives "5:3:<year>-9:7:3.45.log".
    return QStringLiteral("%1:%2:%3-%4.%5.%6.%7.log")
        .arg(d.day()).arg(d.month()).arg(d.year())
        .arg(tm.hour()).arg(tm.minute()).arg(tm.second()).arg(tm.msec());
}

std::unique_ptr<Logger> Logger::create(const QString &logsDir, QString *error)
{
    // mkpath also succeeds when the folder already exists; only a failure to create it aborts.
    if (!QDir().mkpath(logsDir)) {
        if (error)
            *error = QStringLiteral("cannot create log directory %1").arg(logsDir);
        return nullptr;
    }
    std::unique_ptr<Logger> l(new Logger());
    l->m_path = QDir(logsDir).absoluteFilePath(fileNameFor(QDateTime::currentDateTime()));
    l->m_file = std::make_unique<QFile>(l->m_path);
    // Truncate empties a file of the same name, which needs two loggers started in the same
    // millisecond.
    if (!l->m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("cannot create log file %1: %2").arg(l->m_path, l->m_file->errorString());
        return nullptr;
    }
    // Mirroring to stderr is on only when the environment variable parses to exactly 1.
    l->m_mirrorStderr = qEnvironmentVariableIntValue("TALVION_LOG_STDERR") == 1;
    return l;
}

std::unique_ptr<Logger> Logger::consoleOnly()
{
    return std::unique_ptr<Logger>(new Logger());
}

void Logger::output(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // The extra newline leaves an empty line after each event as the separator.
    bytes += '\n';
    // A console-only logger has no file, so the event goes to stdout and nowhere else.
    if (!m_file) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return;
    }
    // A failed file write is reported on stdout by a direct print, not through the logger, and the
    // event text itself is not repeated there.
    if (m_file->write(bytes) != bytes.size() || !m_file->flush()) {
        std::fprintf(stdout, "logger: write to %s failed: %s\n", qPrintable(m_path), qPrintable(m_file->errorString()));
        std::fflush(stdout);
    }
    if (m_mirrorStderr) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
}

void Logger::log(Level level, const QString &msg, const QString &error, std::source_location at)
{
    // Trace and Debug are discarded here, so d() calls and routed qDebug messages never reach any
    // output.
    if (level == Level::Debug || level == Level::Trace)
        return;
    QStringList frames;
    // Relies on the enum order: only Error and Fatal compare at least Error and get a frame.
    if (level >= Level::Error)
        frames << frameOf(at);
    output(render(level, msg, error, frames));
}

void Logger::d(const QString &msg, std::source_location at) { log(Level::Debug, msg, {}, at); }
void Logger::i(const QString &msg, std::source_location at) { log(Level::Info, msg, {}, at); }
void Logger::w(const QString &msg, std::source_location at) { log(Level::Warning, msg, {}, at); }
void Logger::e(const QString &msg, const QString &error, std::source_location at) { log(Level::Error, msg, error, at); }

Logger &appLog()
{
    auto &g = globalLogger();
    // The first call before setAppLogger creates a console logger, so appLog() always has an
    // object to return.
    if (!g)
        g = Logger::consoleOnly();
    return *g;
}

void setAppLogger(std::unique_ptr<Logger> logger)
{
    // Assigning destroys the previous logger, so a reference taken from appLog() before this call
    // must not be used after it.
    globalLogger() = std::move(logger);
}

static void routeQtMessage(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    switch (type) {
    case QtDebugMsg: appLog().d(msg); break;
    case QtInfoMsg: appLog().i(msg); break;
    case QtWarningMsg: appLog().w(msg); break;
    // Critical and fatal Qt messages both become error events; since the context is ignored, their
    // frame names routeQtMessage as the call site.
    case QtCriticalMsg:
    case QtFatalMsg: appLog().e(msg); break;
    }
}

void installQtMessageRouting()
{
    qInstallMessageHandler(routeQtMessage);
}
