#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

// Keychain-backed store. Values: text as is, booleans as "true"/"false",
// maps and lists as JSON text; reading reverses that (any other text comes
// back unchanged, so an all-digit password stays text). Entries live in the
// Secret Service under a service name that carries the installation's profile.
// Without a reachable Secret Service a per-user file (mode 0600) in the data
// folder stands in, announced once at warning level.
class SecureStorageService {
public:
    enum class Backend { Keychain, File };

    SecureStorageService();

    QCoro::Task<void> set(QString key, QVariant value);
    QCoro::Task<std::optional<QVariant>> get(QString key);
    QCoro::Task<bool> exists(QString key);
    QCoro::Task<void> remove(QString key);

    QCoro::Task<void> saveMe(QVariantMap me);
    QCoro::Task<void> saveToken(QString token, std::optional<QDateTime> expiresAt = std::nullopt);
    QCoro::Task<std::optional<QString>> readUserLoggedRaw();
    QCoro::Task<void> saveUserLogged(QVariantMap user);
    QCoro::Task<void> deleteUserLogged();
    QCoro::Task<void> deleteToken();
    QCoro::Task<void> deleteByKey();

    // Encoding rules, exposed for tests.
    static QString encode(const QVariant &value);
    static QVariant decode(const QString &stored);

    static QString serviceName();
    Backend backend() const { return m_backend; }
    // Forces a backend (tests); File uses `path`.
    void useFileBackend(const QString &path);
    QString filePath() const { return m_filePath; }
    QString lastError() const { return m_error; }

private:
    QCoro::Task<std::optional<QString>> readRaw(QString key);
    QCoro::Task<bool> writeRaw(QString key, QString value);
    QCoro::Task<bool> deleteRaw(QString key);
    bool fileRead(QVariantMap &out);
    bool fileWrite(const QVariantMap &all);

    Backend m_backend;
    QString m_filePath;
    QString m_error;
};
