#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Deployment settings shared with the control server and the issuers of links
// and invitations. Read once from the JSON file named by TALVION_CONFIG; every
// key has a built-in default aimed at a control server on 127.0.0.1.
class AppConfig {
public:
    static const AppConfig &instance();
    // Re-reads the configuration (tests change TALVION_CONFIG between cases).
    static void reload();

    QString signallingUrl() const;        // "signalling_url"
    QString serverRoot() const;           // "server_root"   (R: scheme, host, port, no path)
    QString site() const;                 // "site"          (S: REST base is S + "/rest")
    QString restBase() const { return site() + QStringLiteral("/rest"); }
    QString trustedCertificate() const;   // "trusted_certificate": path of one extra PEM certificate
    QString downloadServer() const;       // "download_server"
    QString webPortal() const;            // "web_portal"
    QString marketingSite() const;        // "marketing_site"
    QString deepLinkPassphrase() const;   // "deeplink_passphrase" (17 printable ASCII)
    QString invitePassphrase() const;     // "invite_passphrase"   (17 printable ASCII)
    QString controlSuffix() const;        // "control_suffix"      (17 lower-case letters)
    QString mfaRemovalSeparator() const;  // "mfa_removal_separator" (3 punctuation characters)
    QString mfaRemovalSuffix() const;     // "mfa_removal_suffix"  (17 printable ASCII)
    QStringList iceLocalAddresses() const;// "ice_local_addresses": addresses ICE may gather; empty = all
    bool iceTcp() const;                  // "ice_tcp"

    // Any other key (areas read their own optional settings through this).
    QJsonValue value(const QString &key) const { return m_obj.value(key); }
    QString string(const QString &key, const QString &fallback) const;
    const QJsonObject &raw() const { return m_obj; }
    QString loadError() const { return m_error; }

private:
    AppConfig();
    QJsonObject m_obj;
    QString m_error;
};
