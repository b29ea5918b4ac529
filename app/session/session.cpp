#include "session/session.h"

#include <stdexcept>

#include "core/logger.h"

Session::Session(QObject *parent) : QObject(parent) {}

Session::~Session()
{
    close();
}

bool Session::createPeerConnection(const rtc::Configuration &config, QString *error)
{
    if (m_pc)
        return true;
    auto *pc = new rtc::PeerConnection(config, this);
    if (!pc->start(error)) {
        delete pc;
        return false;
    }
    m_pc = pc;
    connect(pc, &rtc::PeerConnection::dataChannel, this, [this](rtc::DataChannel *ch) { watchChannel(ch); });
    return true;
}

void Session::createChannels()
{
    if (!m_pc)
        return;
    for (const char *label : {controlChannel, inputChannel, fileChannel}) {
        rtc::DataChannel *ch =
            m_pc->createDataChannel(QString::fromLatin1(label), true, 3, QStringLiteral("sctp"));
        if (!ch)
            continue;
        m_channels.append(ch);
        watchChannel(ch);
    }
}

void Session::watchChannel(rtc::DataChannel *ch)
{
    QPointer<rtc::DataChannel> pch(ch);
    connect(ch, &rtc::DataChannel::message, this, [this, pch](const QByteArray &data, bool binary) {
        Q_EMIT messageReceived(data, binary, pch ? pch->label() : QString());
    });
}

QString Session::channelLabelFor(const QString &text)
{
    if (text.startsWith(QLatin1Char('1')))
        return QString::fromLatin1(fileChannel);
    if (text.startsWith(QLatin1Char('3')) || text.startsWith(QLatin1Char('4')))
        return QString::fromLatin1(inputChannel);
    return QString::fromLatin1(controlChannel);
}

Session::Encoding Session::encodingFor(const QString &text)
{
    if (text.startsWith(QLatin1Char('0')) || text.startsWith(QLatin1Char('5')) || text.startsWith(QLatin1Char('7')) ||
        text.trimmed().startsWith(QLatin1Char('{')))
        return Encoding::Text;
    if (text.startsWith(QLatin1Char('1')) || text.startsWith(QLatin1Char('3')) || text.startsWith(QLatin1Char('4')))
        return Encoding::Binary;
    return Encoding::None;
}

rtc::DataChannel *Session::channel(const QString &label) const
{
    for (const auto &c : m_channels)
        if (c && c->label() == label)
            return c;
    return nullptr;
}

void Session::RTCsendMessage(const QString &text)
{
    rtc::DataChannel *ch = channel(channelLabelFor(text));
    if (!ch)
        return;
    switch (encodingFor(text)) {
    case Encoding::Text:
        ch->sendText(text);
        break;
    case Encoding::Binary:
        ch->sendBinary(text.toUtf8());
        break;
    case Encoding::None:
        break;
    }
}

void Session::RTCSendFile(const QByteArray &bytes)
{
    rtc::DataChannel *ch = channel(QString::fromLatin1(fileChannel));
    if (!ch)
        throw std::runtime_error("no DataChannelFT");
    ch->sendBinary(bytes);
}

void Session::close()
{
    m_channels.clear();
    if (m_pc) {
        rtc::PeerConnection *pc = m_pc;
        m_pc = nullptr;
        pc->close();
        pc->deleteLater();
    }
}
