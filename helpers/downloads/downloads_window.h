#pragma once
#include <QHash>
#include <QMainWindow>
#include <QTcpServer>

#include "message_stream.h"

class QTableWidget;

// The window: one row per transfer with its file, direction, progress and result.
class DownloadsWindow : public QMainWindow {
    Q_OBJECT
public:
    DownloadsWindow(const QString &lang, QWidget *parent = nullptr);
    // Listens on 127.0.0.1 from `port`, moving up when a port is taken.
    int listen(int port, int tries = 10);
    void handle(const MessageStream::Message &m);
    int rowCount() const;

private:
    void updateEntry(const QString &id, const QJsonObject &item);
    QString tr_(const char *key) const;

    QString m_lang;
    QTcpServer m_server;
    QTableWidget *m_table = nullptr;
    QHash<QString, int> m_rows;
};
