// The session's part in file transfer, the file browser and chat: the
// TransferLink over the session's channels and the parser's routes to the
// browser, its transfers and the chat inbox.
#include "session/host.h"

#include <QSysInfo>

#include "chat/chat_controller.h"
#include "core/logger.h"
#include "core/registry.h"
#include "transfer/downloads_com_controller.h"
#include "transfer/file_sys_controller.h"
#include "transfer/transfer_link.h"
#include "transfer/transfer_peer.h"

namespace {
// Reads m_host->session on every call, so a session that replaces an earlier one is used without
// rebuilding the link.
class HostTransferLink : public TransferLink {
public:
    explicit HostTransferLink(Host *host) : m_host(host) {}
    void sendText(const QString &text) override
    {
        if (m_host && m_host->session)
            m_host->session->RTCsendMessage(text);
    }
    bool sendFileChunk(const QByteArray &bytes) override
    {
        if (!m_host || !m_host->session)
            return false;
        // A chunk is refused while a channel with the file label exists but is not open; if no
        // such channel exists, the send is still attempted.
        for (const auto &ch : m_host->session->channels())
            if (ch && ch->label() == QLatin1String(Session::fileChannel) && !ch->isOpen())
                return false;
        // An exception from RTCSendFile becomes a false return, the same answer the caller gets
        // for a channel that is not ready.
        try {
            m_host->session->RTCSendFile(bytes);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }
    QString hostPeerId() const override { return m_host ? m_host->peerId : QString(); }
    QString remoteId() const override { return m_host ? m_host->remotePeerId() : QString(); }
    QString remoteDevice() const override { return m_host ? m_host->remoteDevice() : QString(); }

private:
    Host *m_host;
};
}  // namespace

// Example: with computer->idRemote "123" this returns "123"; with no computer, or an empty
// idRemote, it returns the ID stored by openRoutes.
QString Host::remotePeerId() const
{
    const QString id = computer ? computer->idRemote.value_or(QString()) : QString();
    return id.isEmpty() ? m_remotePeer : id;
}

// parser must be set before this runs, because its routes are filled in here. It must also run
// before openRoutes, which writes into m_fileSys.
void Host::initRoutes()
{
    m_transferLink = std::make_unique<HostTransferLink>(this);
    m_fileSys = std::make_unique<FileSysController>();
    m_fileSys->setLink(m_transferLink.get());
    m_fileSys->actingAsHost = [this] { return m_controlledEnd; };
    // Notices go to the parser's showNotice route when one is set; otherwise they only reach the
    // log.
    m_fileSys->notice = [this](const QString &text, int kind) {
        if (parser && parser->routes.showNotice)
            parser->routes.showNotice(text, kind);
        else
            appLog().i(text);
    };
    // The name shown for the remote side is the computer's name, or the remote peer ID when there
    // is no name.
    m_fileSys->transfers.remoteName = [this] {
        return computer && !computer->computerName.isEmpty() ? computer->computerName : remotePeerId();
    };
    // Each step of a transfer goes to the downloads window when it is linked;
    // on the end being viewed the window is opened first when it cannot be reached.
    m_fileSys->transfers.report = [this](const TransferReport &r) {
        auto *downloads = Registry::instance().find<DownloadsComController>();
        if (!downloads)
            return;
        // On the controlled end, an unlinked downloads window is opened before the report is
        // passed on; on the viewing end the report goes through as it is.
        if (m_controlledEnd && !downloads->connected)
            downloads->showDownloadsWindow();
        // The caller type picks which party the report names; the default party is this session's
        // remote computer name and peer ID.
        const TransferParty party = _resolveTransferPeer(
            r.callerType, TransferParty{computer ? computer->computerName : QString(), remotePeerId()});
        const TransferPeerSources &sources = TransferPeerSources::instance();
        const QString localName =
            sources.localComputerName ? sources.localComputerName() : QSysInfo::machineHostName();
        downloads->transfer(party.name, localName, m_localPeer, party.id, r.fileId, r.percent, r.fileName,
                            r.fileSize, r.download, r.downloadPath);
    };

    ParseMessages::Routes &routes = parser->routes;
    // servesOnlyOffered is taken from m_controlledEnd at each files message, so the transfer rules
    // follow the role held when the message arrives.
    routes.files = [this](const QByteArray &payload, bool binary) {
        // The viewing end sends only what it offered itself.
        m_fileSys->transfers.servesOnlyOffered = !m_controlledEnd;
        m_fileSys->transfers.parseFiles(payload, binary);
    };
    routes.offeredFile = [this](const QString &fname, const QString &fileId) {
        return m_fileSys->transfers.offered(fname, fileId);
    };
    routes.fileBrowser = [this](ParseMessages::FileBrowserMessage, const QString &text) {
        m_fileSys->handleBrowserMessage(text);
    };
    routes.chat = [this](const QString &text) {
        if (m_chatInbox)
            m_chatInbox->parseChatMessages(text);
    };
    // The controlled end resets the chat registered as "connectScreen"; the viewer resets the one
    // registered under the remote peer ID.
    routes.resetChat = [this] {
        ChatController *c = m_controlledEnd
                                ? Registry::instance().find<ChatController>(QStringLiteral("connectScreen"))
                                : Registry::instance().find<ChatController>(remotePeerId());
        if (c)
            c->reset();
    };
}

// A session opens: the browser and the chat inbox follow its remote peer.
void Host::openRoutes(const QString &remoteId, const QString &localId)
{
    // Both IDs are stored first, because remotePeerId() falls back to m_remotePeer. The browser
    // and a new ChatInbox then follow that ID, and the new inbox replaces any earlier one.
    m_remotePeer = remoteId;
    m_localPeer = localId;
    m_fileSys->remoteId = remotePeerId();
    m_chatInbox = std::make_unique<ChatInbox>(remotePeerId(), [this] { return m_controlledEnd; });
}
