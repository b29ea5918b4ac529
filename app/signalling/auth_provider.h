#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "signalling/rest_client.h"

class SettingsService;

// Common base of the REST providers. A plain instance sends no credentials.
// Registered in the service registry, its onInit installs the bearer header
// (keychain "token") and the 401 authenticator: refresh the token through
// GET <REST>/api/oauth/token and repeat, at most 3 times.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    explicit AuthProvider(QObject *parent = nullptr);
    ~AuthProvider() override;

    void onInit();
    bool authenticates() const { return m_authenticates; }

    RestClient &client() { return *m_client; }
    SettingsService *settingsService = nullptr;

    // One refresh: the new token (also stored in the keychain), or nothing.
    QCoro::Task<std::optional<QString>> refreshToken();

    static QUrl rootUrl(const QString &path);   // R + path
    static QUrl restUrl(const QString &path);   // REST base + path
    static QUrl siteUrl(const QString &path);   // S + path

protected:
    RestClient *m_client;
    bool m_authenticates = false;
};
