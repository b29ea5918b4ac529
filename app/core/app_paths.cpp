/*
 * Computes the application's folders. With TALVION_HOME set, all of them sit under that root;
 * otherwise they come from the platform's standard locations. Nothing is created except through
 * ensure.
 */
#include "core/app_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

QString AppPaths::home()
{
    return qEnvironmentVariable("TALVION_HOME");
}

QString AppPaths::profile()
{
    const QString h = home();
    if (h.isEmpty())
        return QStringLiteral("default");
    // The profile is the first 12 hex digits of the SHA-256 of the absolute home path, so relative
    // and absolute spellings of one folder share a profile.
    const QByteArray digest = QCryptographicHash::hash(QDir(h).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(12));
}

static QString underHome(const char *sub)
{
    return QDir(AppPaths::home()).absoluteFilePath(QString::fromLatin1(sub));
}

QString AppPaths::dataDir()
{
    if (!home().isEmpty())
        return underHome("data");
    QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // This fallback applies only when Qt reports no writable application-data location.
    if (d.isEmpty())
        d = QDir::home().absoluteFilePath(QStringLiteral(".local/share/talvion-remote"));
    return d;
}

QString AppPaths::supportDir()
{
    return dataDir();
}

QString AppPaths::logsDir()
{
    return supportDir() + QStringLiteral("/logs");
}

QString AppPaths::documentsDir()
{
    if (!home().isEmpty())
        return underHome("documents");
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

QString AppPaths::tempDir()
{
    if (!home().isEmpty())
        return underHome("tmp");
    return QDir::tempPath() + QStringLiteral("/talvion-remote");
}

QString AppPaths::ensure(const QString &dir)
{
    // Empty input and a failed mkpath both give an empty string, so callers test the result.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    return dir;
}
