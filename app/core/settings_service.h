#pragma once
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/kv_store.h"
#include "core/logger.h"
#include "core/secure_storage_service.h"

// The long-lived settings service: the key-value store, the keychain store,
// the logger and the facts about this computer reported to the servers.
class SettingsService : public QObject {
    Q_OBJECT
public:
    explicit SettingsService(QObject *parent = nullptr);
    ~SettingsService() override;

    // The registered instance (nullptr before main registers it).
    static SettingsService *instance();

    QCoro::Task<SettingsService *> init();

    // Key-value store
    QVariant get(const QString &key);
    bool exists(const QString &key);
    void set(const QVariantList &list);          // "listConnections"
    void setValue(const QString &key, const QVariant &value);
    void removeValue(const QString &key);
    void erase();
    bool flush();
    QCoro::Task<void> secureLogout();
    void updateLocale();

    SecureStorageService &secure() { return *m_secure; }
    Logger &logger() { return appLog(); }
    KeyValueStore &store();

    QLocale initialLocale() const { return m_initialLocale; }
    bool skipSplash() const { return m_skipSplash; }
    const QMap<QString, QString> &deviceData() const { return m_deviceData; }

    QCoro::Task<void> _loadInitialLocale();
    QCoro::Task<void> _loadShowSplash();
    bool initPlatformState();

    static QString dBtolang(const QString &serverCode);   // unknown -> "en"
    static QString langToDB(const QString &locale);       // unknown -> empty
    static QString getMacOSname(const QString &version);
    // Reads this machine's facts (pure inputs for tests).
    static QMap<QString, QString> readDeviceData(const QString &osReleaseText, const QString &hostName,
                                                 const QString &machineId, const QString &model,
                                                 const QString &arch);

Q_SIGNALS:
    void localeChanged(const QLocale &locale);

private:
    std::unique_ptr<SecureStorageService> m_secure;
    std::unique_ptr<KeyValueStore> m_store;
    QLocale m_initialLocale{QLocale::English};
    bool m_skipSplash = true;
    QMap<QString, QString> m_deviceData;
};
