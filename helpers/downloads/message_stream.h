#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Splits the byte stream the application writes (messages back to back, with
// no separator) into messages: the words "show", "ping" and "close", and JSON
// objects. Partial messages wait for more bytes.
class MessageStream {
public:
    struct Message {
        QString word;        // "show", "ping", "close"; empty for an object
        QJsonObject object;
    };
    QList<Message> feed(const QByteArray &bytes);
    qsizetype pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};
