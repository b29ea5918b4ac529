/*
 * Builds the TLS settings for control-server connections from Qt's default configuration with peer
 * verification required. When the app config names a certificate file, its PEM certificates are
 * added to the default CA list; a file that yields none is only logged.
 */
#include "signalling/tls_config.h"

#include "core/app_config.h"
#include "core/logger.h"

#include <QSslCertificate>

QSslConfiguration controlServerSslConfiguration()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString extra = AppConfig::instance().trustedCertificate();
    if (!extra.isEmpty()) {
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(extra, QSsl::Pem);
        if (certs.isEmpty()) {
            appLog().w(QStringLiteral("trusted certificate not readable: ") + extra);
        } else {
            QList<QSslCertificate> cas = conf.caCertificates();
            cas += certs;
            conf.setCaCertificates(cas);
        }
    }
    return conf;
}
