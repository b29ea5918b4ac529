/*
 * Adapts a Peer to the HostPeerLink interface that a Host uses. Each call goes through a QPointer
 * to the Peer, so once that Peer is destroyed every method does nothing or returns an empty or
 * false value. makePeerLink returns null for a null Peer instead of building a link.
 */
#include "session/host.h"

#include "signalling/peer.h"

namespace {
// The Host's view of the process's Peer.
class PeerLink : public HostPeerLink {
public:
    explicit PeerLink(Peer *peer) : m_peer(peer) {}
    void sendSignal(const QString &text) override
    {
        if (m_peer && m_peer->socket())
            m_peer->socket()->send(text);
    }
    QVariantList iceServers() const override { return m_peer ? m_peer->iceservers : QVariantList{}; }
    void registerHost(const QString &id, Host *host) override
    {
        // Registering is skipped when this Host already sits under the id, so hostsChanged is
        // emitted only when the map really changes.
        if (!m_peer || m_peer->hosts.value(id) == host)
            return;
        m_peer->hosts.insert(id, host);
        Q_EMIT m_peer->hostsChanged();
    }
    void unregisterHost(const QString &id, Host *host) override
    {
        // The entry is removed only while it still maps to this Host, so a newer Host registered
        // under the same id is left alone.
        if (m_peer && m_peer->hosts.value(id) == host)
            m_peer->removeFromHosts(id);
    }
    bool wakeLockEnabled() const override { return m_peer && m_peer->wakeLock; }
    bool isHost() const override { return m_peer && m_peer->isHost.get(); }
    void incomingSessionEnded() override
    {
        if (!m_peer)
            return;
        m_peer->controlConnected = nullptr;
        m_peer->isHost.set(false);
    }
    // The flag is a string, and only the exact value "1" counts as allowed.
    bool allowOnlyViewing() const override { return m_peer && m_peer->allowonlyviewing == QLatin1String("1"); }
    QString remoteGuid() const override { return m_peer ? m_peer->remote_guid.value_or(QString()) : QString(); }

private:
    QPointer<Peer> m_peer;
};
}  // namespace

std::unique_ptr<HostPeerLink> makePeerLink(Peer *peer)
{
    if (!peer)
        return nullptr;
    return std::make_unique<PeerLink>(peer);
}
