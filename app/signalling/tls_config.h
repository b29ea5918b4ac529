#pragma once
#include <QSslConfiguration>

// TLS settings for every connection to the control server: the system's
// trusted roots plus the one additional certificate named by the
// "trusted_certificate" setting (a server that presents its own certificate).
// Peers are always verified, host name included.
QSslConfiguration controlServerSslConfiguration();
