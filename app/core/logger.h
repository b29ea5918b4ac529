#pragma once
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <source_location>

// The process logger. Events are rendered as plain text: the error text (if
// any), call-site frames (error events only), then the message split into
// lines; every line is prefixed with the level label right-aligned in seven
// characters and a blank, and an empty line ends the event. Debug events are
// filtered out. Never pass passwords, tokens or digests of passwords.
class Logger {
public:
    enum class Level { Trace, Debug, Info, Warning, Error, Fatal };

    void d(const QString &msg, std::source_location at = std::source_location::current());
    void i(const QString &msg, std::source_location at = std::source_location::current());
    void w(const QString &msg, std::source_location at = std::source_location::current());
    void e(const QString &msg, const QString &error = {}, std::source_location at = std::source_location::current());
    void log(Level level, const QString &msg, const QString &error, std::source_location at);

    // Rendering, exposed for tests.
    static QString label(Level level);
    static QStringList render(Level level, const QString &msg, const QString &error, const QStringList &frames);

    QString logPath() const { return m_path; }
    bool isOpen() const { return m_file && m_file->isOpen(); }

    // LoggerProvider.create: opens a new file under dir named after `when`.
    static std::unique_ptr<Logger> create(const QString &logsDir, QString *error = nullptr);
    static QString fileNameFor(const QDateTime &when);
    // A logger that only prints to standard output (before the file exists).
    static std::unique_ptr<Logger> consoleOnly();

private:
    Logger() = default;
    void output(const QStringList &lines);
    std::unique_ptr<QFile> m_file;
    QString m_path;
    bool m_mirrorStderr = false;
};

// The one logger of the process: the settings service's logger once it exists,
// a console logger before that.
Logger &appLog();
void setAppLogger(std::unique_ptr<Logger> logger);
// Routes Qt's own messages (qWarning and friends) into appLog().
void installQtMessageRouting();
