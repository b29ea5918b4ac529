#pragma once
#include <QString>
#include <functional>
#include <optional>

// The other party of a transfer as the downloads list names it.
struct TransferParty {
    QString name;
    QString id;
};

// Where the answer comes from: the connect controller (the remote whose
// session page is shown) and the local peer (its sessions, its incoming
// session, its computer name). Filled when the application starts
// (registerTransferSeams); unset means "not there".
struct TransferPeerSources {
    std::function<QString()> currentRemoteId;
    // The remote of the local peer's session with this remote ID; none when
    // there is no such session.
    std::function<std::optional<TransferParty>(const QString &remoteId)> sessionWith;
    // The remote of the session in which this computer is being viewed.
    std::function<std::optional<TransferParty>()> incomingSession;
    std::function<QString()> localComputerName;

    static TransferPeerSources &instance();
};

// For callerType "C" the session's own remote; otherwise the remote whose
// session page is shown when the local peer has a session with it, else the
// session in which this computer is being viewed. The name falls back to the
// local computer's name, the ID to the current remote ID or "".
TransferParty _resolveTransferPeer(const QString &callerType, const TransferParty &sessionRemote,
                                   const TransferPeerSources &sources = TransferPeerSources::instance());
