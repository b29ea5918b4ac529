#pragma once
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

// Small pure helpers of the connect area.
namespace connectutil {

// The ID with a space after every group of three characters, trimmed
// ("123456789" -> "123 456 789"); none gives "".
QString formatRemoteId(const std::optional<QString> &id);
inline QString formatRemoteId(const QString &id) { return formatRemoteId(std::optional<QString>(id)); }

// True for 10.x, 192.168.x and 172.16.x to 172.31.x.
bool isPrivateIpv4(const QString &address);

// The LAN address reported to the servers: the Wi-Fi address when there is
// one (and it is not "0.0.0.0"); else the first private IPv4 of the interface
// addresses, else the first of them; else "0.0.0.0".
QString chooseLanIp(const QString &wifiIpv4, const QStringList &interfaceAddresses);

// The country name reported for a platform locale name ("it_IT" -> "Italia").
QString countryForLocale(const QString &localeName);

// Window size and aspect ratio for the first viewer page: remote screen W x H,
// local screen height h.
struct ViewerWindowGeometry {
    QSizeF size;
    double aspectRatio = 0;
};
ViewerWindowGeometry viewerWindowGeometry(int remoteWidth, int remoteHeight, int localHeight);

// Removes every space (the connect form's input).
QString withoutSpaces(const QString &text);

// The password carried by an invitation or link digest text: from its tenth
// character up to (not including) its last, in lower case.
QString passwordFromHashedText(const QString &text);

}  // namespace connectutil
