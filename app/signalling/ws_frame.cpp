/*
 * Encodes client frames and decodes server frames of the WebSocket protocol. Encoding writes the
 * header, a masking key and the masked payload in one pass. FrameReader keeps unread bytes in
 * m_buf and alternates two stages: parseHeader() removes a whole header and sets the current-frame
 * fields, then payload bytes gather across feed() calls until finishFrame() turns them into
 * events. Data fragments collect in m_message until the final fragment arrives.
 */
#include "signalling/ws_frame.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QtEndian>

namespace ws {

namespace {
// Control opcodes have bit 3 set (0x8 to 0xF). isKnown admits only 0x0 to 0x2 and 0x8 to 0xA.
bool isControl(quint8 op)
{
    return op & 0x8;
}
bool isKnown(quint8 op)
{
    return op <= 0x2 || (op >= 0x8 && op <= 0xA);
}
}

QByteArray encodeFrame(Opcode op, const QByteArray &payload, bool fin, const std::array<quint8, 4> &mask)
{
    QByteArray out;
    const qint64 len = payload.size();
    out.reserve(int(len) + 14);
    // Example: a 300-byte final text frame starts 0x81, 0xFE, 0x01, 0x2C. Lengths of 126 and above
    // use a 16-bit big-endian length (after 126) or a 64-bit one (after 127); the reserved 14
    // bytes cover the largest header with its key.
    out.append(char((fin ? 0x80 : 0x00) | quint8(op)));
    if (len < 126) {
        out.append(char(0x80 | len));
    } else if (len <= 0xFFFF) {
        out.append(char(0x80 | 126));
        out.append(char((len >> 8) & 0xFF));
        out.append(char(len & 0xFF));
    } else {
        out.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((quint64(len) >> shift) & 0xFF));
    }
    for (quint8 m : mask)
        out.append(char(m));
    const int start = out.size();
    out.append(payload);
    // Payload byte i is XORed in place with key byte i mod 4.
    char *p = out.data() + start;
    for (qint64 i = 0; i < len; ++i)
        p[i] = char(quint8(p[i]) ^ mask[i & 3]);
    return out;
}

QByteArray encodeClientFrame(Opcode op, const QByteArray &payload, bool fin)
{
    const quint32 r = QRandomGenerator::system()->generate();
    const std::array<quint8, 4> mask{quint8(r >> 24), quint8(r >> 16), quint8(r >> 8), quint8(r)};
    return encodeFrame(op, payload, fin, mask);
}

QByteArray closePayload(std::optional<int> code, const QString &reason)
{
    // Two big-endian code bytes plus at most 123 reason bytes keep the payload within the 125-byte
    // limit for control frames.
    if (!code)
        return {};
    QByteArray out;
    out.append(char((*code >> 8) & 0xFF));
    out.append(char(*code & 0xFF));
    QByteArray r = reason.toUtf8();
    if (r.size() > 123) {
        // Cut on a character boundary.
        int cut = 123;
        // Example: a 3-byte character starting at byte 122 moves the cut to 122, leaving that
        // character out whole.
        while (cut > 0 && (quint8(r[cut]) & 0xC0) == 0x80)
            --cut;
        r.truncate(cut);
    }
    out.append(r);
    return out;
}

bool isValidWireCloseCode(int code)
{
    // Codes below 1000, 1004 to 1006, 1015 and codes from 5000 up are refused.
    if (code >= 3000 && code <= 4999)
        return true;
    switch (code) {
    case 1000: case 1001: case 1002: case 1003: case 1007: case 1008:
    case 1009: case 1010: case 1011: case 1012: case 1013: case 1014:
        return true;
    default:
        return false;
    }
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    return s;
}

ClosePayload parseClosePayload(const QByteArray &payload)
{
    ClosePayload c;
    // An empty payload has no code and is valid. Otherwise the code is read big-endian (0x03 0xE8
    // gives 1000) and kept even when it is not allowed on the wire; only valid turns false.
    if (payload.isEmpty())
        return c;
    if (payload.size() == 1) {
        c.valid = false;
        return c;
    }
    c.code = (quint8(payload[0]) << 8) | quint8(payload[1]);
    if (!isValidWireCloseCode(*c.code))
        c.valid = false;
    const std::optional<QString> reason = decodeUtf8(payload.mid(2));
    if (reason)
        c.reason = *reason;
    else
        c.valid = false;
    return c;
}

FrameReader::FrameReader(qint64 maxMessageSize) : m_maxMessage(maxMessageSize) {}

std::vector<FrameReader::Event> FrameReader::feed(const QByteArray &bytes)
{
    std::vector<Event> out;
    if (m_fatal)
        return out;
    m_buf.append(bytes);
    qsizetype pos = 0;
    for (;;) {
        if (m_stage == Stage::Header) {
            // parseHeader reads from the start of m_buf, so payload bytes consumed earlier in this
            // call are removed first.
            if (pos > 0) {
                m_buf.remove(0, pos);
                pos = 0;
            }
            // false means the header is still incomplete; its bytes wait in m_buf for the next
            // feed().
            if (!parseHeader(out))
                break;
            if (m_fatal)
                return out;
            // parseHeader consumed the header from m_buf
            if (m_remaining == 0) {
                // Zero-length frames, such as an empty close or ping, finish here, since the
                // payload stage would wait for bytes that never come.
                finishFrame(out);
                continue;
            }
            m_stage = Stage::Payload;
        }
        const qsizetype avail = m_buf.size() - pos;
        if (avail <= 0)
            break;
        // A payload split over several feed() calls is gathered piece by piece; a skipped payload
        // is only counted off.
        const qsizetype take = qsizetype(std::min<quint64>(m_remaining, quint64(avail)));
        if (!m_skip) {
            const qsizetype base = m_framePayload.size();
            m_framePayload.append(m_buf.constData() + pos, take);
            if (m_masked) {
                char *p = m_framePayload.data();
                for (qsizetype i = base; i < base + take; ++i)
                    p[i] = char(quint8(p[i]) ^ m_mask[i & 3]);
            }
        }
        pos += take;
        m_remaining -= quint64(take);
        if (m_remaining == 0) {
            m_stage = Stage::Header;
            finishFrame(out);
        }
    }
    if (pos > 0)
        m_buf.remove(0, pos);
    return out;
}

bool FrameReader::parseHeader(std::vector<Event> &out)
{
    // Nothing is consumed until the whole header is buffered. A second byte of 0x7E needs 4 bytes,
    // and 0x7F needs 10.
    if (m_buf.size() < 2)
        return false;
    const quint8 b0 = quint8(m_buf[0]);
    const quint8 b1 = quint8(m_buf[1]);
    const quint8 len7 = b1 & 0x7F;
    const bool masked = b1 & 0x80;
    const int extLen = len7 == 126 ? 2 : len7 == 127 ? 8 : 0;
    const int headerSize = 2 + extLen + (masked ? 4 : 0);
    if (m_buf.size() < headerSize)
        return false;
    quint64 len = len7;
    if (extLen == 2) {
        len = (quint64(quint8(m_buf[2])) << 8) | quint8(m_buf[3]);
    } else if (extLen == 8) {
        len = 0;
        for (int i = 0; i < 8; ++i)
            len = (len << 8) | quint8(m_buf[2 + i]);
        // Without a usable length, the next header cannot be found. Returning true lets feed() see
        // m_fatal.
        if (len >> 63) {
            m_fatal = true;
            out.push_back({Event::Kind::Fatal, {}, {}, {}, QStringLiteral("frame length has its top bit set")});
            return true;
        }
    }
    if (masked)
        for (int i = 0; i < 4; ++i)
            m_mask[i] = quint8(m_buf[2 + extLen + i]);
    // The header is removed before the checks, so a rejected frame still has its length in
    // m_remaining and its payload is skipped.
    m_buf.remove(0, headerSize);

    m_fin = b0 & 0x80;
    m_opcode = b0 & 0x0F;
    m_masked = masked;
    m_remaining = len;
    m_skip = false;
    m_skipReason.clear();
    m_framePayload.clear();

    // Dropped is reported at header time. Only the first matching check applies.
    auto skip = [&](const QString &why) {
        m_skip = true;
        m_skipReason = why;
        out.push_back({Event::Kind::Dropped, {}, {}, {}, why});
    };

    if (b0 & 0x70) {
        skip(QStringLiteral("frame with reserved bits set"));
    } else if (!isKnown(m_opcode)) {
        skip(QStringLiteral("frame with unknown opcode %1").arg(m_opcode));
    } else if (isControl(m_opcode) && !m_fin) {
        skip(QStringLiteral("fragmented control frame"));
    } else if (isControl(m_opcode) && len > 125) {
        skip(QStringLiteral("control frame of %1 bytes").arg(len));
    } else if (masked) {
        skip(QStringLiteral("masked frame from the server"));
    } else if (m_opcode == quint8(Opcode::Continuation) && !m_inMessage) {
        skip(QStringLiteral("continuation frame without a message"));
    } else if (!isControl(m_opcode)) {
        // A new Text or Binary frame discards an unfinished message, which is reported unless it
        // was already reported as too big.
        if (m_opcode != quint8(Opcode::Continuation) && m_inMessage) {
            if (!m_messageDropped)
                out.push_back({Event::Kind::Dropped, {}, {}, {}, QStringLiteral("unfinished message interrupted by a new one")});
            m_inMessage = false;
            m_messageDropped = false;
            m_message.clear();
        }
        if (m_opcode != quint8(Opcode::Continuation)) {
            m_inMessage = true;
            m_messageOpcode = m_opcode;
            m_message.clear();
        }
        if (m_messageDropped) {
            m_skip = true;   // rest of a message already reported as too big
        } else if (quint64(m_message.size()) + len > quint64(m_maxMessage)) {
            skip(QStringLiteral("message larger than %1 bytes").arg(m_maxMessage));
            m_messageDropped = true;
            m_message.clear();
        }
    }
    return true;
}

void FrameReader::finishFrame(std::vector<Event> &out)
{
    if (m_skip) {
        // Only the final fragment of a too-big message ends it, so the next data frame starts a
        // fresh message.
        if (!isControl(m_opcode) && m_inMessage && m_messageDropped && m_fin) {
            m_inMessage = false;
            m_messageDropped = false;
        }
        m_skip = false;
        return;
    }
    switch (Opcode(m_opcode)) {
    case Opcode::Ping:
        out.push_back({Event::Kind::Ping, m_framePayload, {}, {}, {}});
        break;
    case Opcode::Pong:
        out.push_back({Event::Kind::Pong, m_framePayload, {}, {}, {}});
        break;
    case Opcode::Close:
        out.push_back({Event::Kind::Close, {}, {}, parseClosePayload(m_framePayload), {}});
        break;
    case Opcode::Text:
    case Opcode::Binary:
    case Opcode::Continuation:
        // The message's first opcode decides its kind, so text is checked as UTF-8 whole, even
        // when a character is split between fragments.
        m_message.append(m_framePayload);
        if (m_fin) {
            if (m_messageOpcode == quint8(Opcode::Text)) {
                std::optional<QString> text = decodeUtf8(m_message);
                if (text)
                    out.push_back({Event::Kind::Text, {}, *text, {}, {}});
                else
                    out.push_back({Event::Kind::Dropped, {}, {}, {}, QStringLiteral("text message that is not UTF-8")});
            } else {
                out.push_back({Event::Kind::Binary, m_message, {}, {}, {}});
            }
            m_message.clear();
            m_inMessage = false;
        }
        break;
    }
    m_framePayload.clear();
}

}
