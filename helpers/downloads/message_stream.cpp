/*
 * Cuts a byte stream with no separators into messages. feed() appends the new bytes to a buffer
 * and then takes complete messages from the front until it cannot. A '{' starts a JSON object
 * whose end is found by counting braces outside strings; a known word is matched as a prefix. An
 * incomplete object, or a buffer that is still the start of a word, stays buffered for the next
 * feed. Any other byte is dropped, as is whitespace between messages.
 */
#include "message_stream.h"

#include <QJsonDocument>

namespace {
// Length of the JSON object at the start of `b`, or 0 while it is incomplete.
qsizetype objectLength(const QByteArray &b)
{
    // The caller guarantees that b starts with '{'. Braces inside strings and escaped quotes don't
    // count: for {"a":"}"} the inner brace is skipped and the result is 9.
    int depth = 0;
    bool inString = false, escaped = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return i + 1;
    }
    return 0;
}
}

QList<MessageStream::Message> MessageStream::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QList<Message> out;
    static const QByteArray words[] = {"show", "ping", "close"};
    while (!m_buffer.isEmpty()) {
        // Blanks between messages are tolerated.
        qsizetype skip = 0;
        while (skip < m_buffer.size() && QChar::isSpace(uchar(m_buffer.at(skip))))
            ++skip;
        m_buffer.remove(0, skip);
        if (m_buffer.isEmpty())
            break;
        if (m_buffer.at(0) == '{') {
            const qsizetype n = objectLength(m_buffer);
            if (n == 0)
                break;
            // The object's bytes are consumed even when they are not valid JSON; only a parsed
            // object is emitted.
            const QJsonDocument doc = QJsonDocument::fromJson(m_buffer.left(n));
            m_buffer.remove(0, n);
            if (doc.isObject())
                out.append(Message{QString(), doc.object()});
            continue;
        }
        // partial covers a buffer such as "clo", which is the start of "close" and must wait for
        // more bytes instead of being dropped.
        bool matched = false, partial = false;
        for (const QByteArray &w : words) {
            if (m_buffer.startsWith(w)) {
                out.append(Message{QString::fromLatin1(w), {}});
                m_buffer.remove(0, w.size());
                matched = true;
                break;
            }
            if (w.startsWith(m_buffer))
                partial = true;
        }
        if (matched)
            continue;
        if (partial)
            break;
        // Unknown byte: skip to the next plausible start.
        m_buffer.remove(0, 1);
    }
    return out;
}
