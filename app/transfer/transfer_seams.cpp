/*
 * Installs, at start, the lambdas through which the connect area reaches the downloads window and
 * through which transfer naming reaches the connect controller and the local peer. The downloads
 * controller is one registry entry under an empty key: registerDownloadsLink creates it if absent,
 * and the open and close links only act when it already exists.
 */
#include "transfer/transfer_seams.h"

#include <QPointer>
#include <QSysInfo>

#include "account/computer.h"
#include "connect/connect_controller.h"
#include "connect/connect_seams.h"
#include "core/registry.h"
#include "session/host.h"
#include "shell/notifications.h"
#include "signalling/peer.h"
#include "transfer/downloads_com_controller.h"
#include "transfer/transfer_peer.h"

namespace {
// A Host without a live session counts as no party, so the caller falls through to its next
// source.
std::optional<TransferParty> partyOf(Host *h)
{
    if (!h || !h->session)
        return std::nullopt;
    TransferParty p;
    p.id = h->remotePeerId();
    p.name = h->computer ? h->computer->computerName : QString();
    return p;
}
}  // namespace

void registerTransferSeams()
{
    ConnectSeams::registerDownloadsLink = [](ConnectController &cc) {
        // Held as a QPointer so the busy check reads false, not freed memory, once the connect
        // controller is gone.
        QPointer<ConnectController> controller(&cc);
        auto *d = Registry::instance().findOrPut<DownloadsComController>(
            QString(), [] { return std::make_unique<DownloadsComController>(); });
        d->notice = [](const QString &text, int kind) { showMessage(text, kind); };
        // Nothing opens while the helper is being fetched.
        d->busy = [controller] { return controller && controller->downloadsBusy.get(); };
    };
    ConnectSeams::openDownloadsWindow = [] {
        if (auto *d = Registry::instance().find<DownloadsComController>())
            d->showDownloadsWindow();
    };
    ConnectSeams::closeDownloadsWindow = [] {
        if (auto *d = Registry::instance().find<DownloadsComController>())
            d->sendMessage(QStringLiteral("close"));
    };

    TransferPeerSources &s = TransferPeerSources::instance();
    s.currentRemoteId = [] {
        // The registry entry wins; the class's own instance is the fallback.
        ConnectController *cc = Registry::instance().find<ConnectController>();
        if (!cc)
            cc = ConnectController::instance();
        return cc ? cc->currentSessionId.get() : QString();
    };
    s.sessionWith = [](const QString &remoteId) -> std::optional<TransferParty> {
        Peer *p = Peer::instance();
        return p ? partyOf(p->hosts.value(remoteId)) : std::nullopt;
    };
    s.incomingSession = []() -> std::optional<TransferParty> {
        Peer *p = Peer::instance();
        return p ? partyOf(p->controlConnected.data()) : std::nullopt;
    };
    s.localComputerName = [] {
        Peer *p = Peer::instance();
        const QString name = p && p->computer_name ? *p->computer_name : QString();
        // An empty configured name falls back to the system host name, matching the fallback in
        // _resolveTransferPeer.
        return name.isEmpty() ? QSysInfo::machineHostName() : name;
    };
}
