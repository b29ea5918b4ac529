#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// RFC 6455 framing for the client role: frames we send are masked, frames the
// server sends are not. The reader is incremental (bytes arrive in any
// pieces) and forgiving: a frame it cannot use is dropped with a reason and
// reading goes on with the next one, because frame boundaries stay known.
// Only a stream it cannot resynchronise on is fatal.
namespace ws {

enum class Opcode : quint8 {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

namespace close_code {
constexpr int Normal = 1000;
constexpr int GoingAway = 1001;
constexpr int ProtocolError = 1002;
constexpr int NoStatus = 1005;          // a close frame without a code
constexpr int Abnormal = 1006;
constexpr int MessageTooBig = 1009;
}

// One frame as the client sends it, with the given masking key.
QByteArray encodeFrame(Opcode op, const QByteArray &payload, bool fin, const std::array<quint8, 4> &mask);
// The same with a fresh random masking key.
QByteArray encodeClientFrame(Opcode op, const QByteArray &payload, bool fin = true);
// Payload of a close frame: empty without a code, else the code and the
// reason's UTF-8 bytes (cut so the payload stays within 125 bytes).
QByteArray closePayload(std::optional<int> code, const QString &reason = {});

// A close code a peer may put on the wire (RFC 6455 section 7.4).
bool isValidWireCloseCode(int code);

struct ClosePayload {
    std::optional<int> code;   // none for an empty payload
    QString reason;
    bool valid = true;         // false: one byte, a code not allowed on the wire, or a reason that is not UTF-8
};
ClosePayload parseClosePayload(const QByteArray &payload);

// Strict UTF-8 decoding; nullopt on any invalid sequence.
std::optional<QString> decodeUtf8(const QByteArray &bytes);

class FrameReader {
public:
    struct Event {
        enum class Kind {
            Text,     // a complete text message (text)
            Binary,   // a complete binary message (payload)
            Ping,     // payload to echo
            Pong,
            Close,    // close frame: close
            Dropped,  // a frame or message was dropped: problem
            Fatal,    // the stream cannot be read further: problem
        };
        Kind kind;
        QByteArray payload;
        QString text;
        ClosePayload close;
        QString problem;
    };

    explicit FrameReader(qint64 maxMessageSize = 16 * 1024 * 1024);

    // Consumes bytes and returns what they completed, in order. After a Fatal
    // event everything further is ignored.
    std::vector<Event> feed(const QByteArray &bytes);
    bool failed() const { return m_fatal; }
    qint64 maxMessageSize() const { return m_maxMessage; }

private:
    enum class Stage { Header, Payload };
    bool parseHeader(std::vector<Event> &out);
    void finishFrame(std::vector<Event> &out);

    qint64 m_maxMessage;
    QByteArray m_buf;
    Stage m_stage = Stage::Header;
    bool m_fatal = false;

    // current frame
    bool m_fin = false;
    quint8 m_opcode = 0;
    quint64 m_remaining = 0;     // payload bytes still to come
    bool m_skip = false;         // discard this frame's payload
    QString m_skipReason;
    bool m_masked = false;
    std::array<quint8, 4> m_mask{};
    QByteArray m_framePayload;

    // current fragmented message
    bool m_inMessage = false;
    bool m_messageDropped = false;   // too big: skip its remaining fragments
    quint8 m_messageOpcode = 0;
    QByteArray m_message;
};

}
