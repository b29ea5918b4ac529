#include "session/host.h"

Host::Host(Peer *p, const QString &id) : peerId(id), parent(p) {}

Host::~Host() = default;

void Host::onMessageFromSocket(const QJsonObject &) {}

void Host::closeHost() {}
