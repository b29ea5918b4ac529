/*
 * Works out the other party of a transfer from the sources in TransferPeerSources, tried in a
 * fixed order, then fills an empty name with the local computer's name and an empty ID with the
 * current remote ID.
 */
#include "transfer/transfer_peer.h"

#include <QSysInfo>

TransferPeerSources &TransferPeerSources::instance()
{
    static TransferPeerSources s;
    return s;
}

TransferParty _resolveTransferPeer(const QString &callerType, const TransferParty &sessionRemote,
                                   const TransferPeerSources &sources)
{
    const QString current = sources.currentRemoteId ? sources.currentRemoteId() : QString();
    std::optional<TransferParty> party;
    if (callerType == QLatin1String("C"))
        party = sessionRemote;
    else if (!current.isEmpty() && sources.sessionWith)
        party = sources.sessionWith(current);
    // Also reached when sessionWith found no session, so a non-"C" caller falls back to the
    // session in which this computer is being viewed.
    if (!party && callerType != QLatin1String("C") && sources.incomingSession)
        party = sources.incomingSession();
    TransferParty out = party.value_or(TransferParty{});
    if (out.name.isEmpty())
        out.name = sources.localComputerName ? sources.localComputerName() : QSysInfo::machineHostName();
    if (out.id.isEmpty())
        out.id = current;
    return out;
}
