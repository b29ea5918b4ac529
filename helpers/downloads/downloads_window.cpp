#include "downloads_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>
#include <QTcpSocket>
#include <cstdio>

namespace {
// The window's few texts in the application's languages.
const QHash<QString, QHash<QString, QString>> &texts()
{
    // Built once on first use. Lookups go by two-letter language and then by key, and a key
    // missing from the table gives an empty string.
    static const QHash<QString, QHash<QString, QString>> t{
        {QStringLiteral("en"), {{"title", "Transfers"}, {"file", "File"}, {"direction", "Direction"},
                                {"progress", "Progress"}, {"result", "Result"}, {"in", "Received"},
                                {"out", "Sent"}, {"done", "Completed"}, {"running", "In progress"},
                                {"failed", "Verification failed"}, {"stopped", "Stopped by the peer"}}},
        {QStringLiteral("it"), {{"title", "Trasferimenti"}, {"file", "File"}, {"direction", "Direzione"},
                                {"progress", "Avanzamento"}, {"result", "Esito"}, {"in", "Ricevuto"},
                                {"out", "Inviato"}, {"done", "Completato"}, {"running", "In corso"},
                                {"failed", "Verifica non riuscita"}, {"stopped", "Interrotto dal peer"}}},
        {QStringLiteral("fr"), {{"title", "Transferts"}, {"file", "Fichier"}, {"direction", "Sens"},
                                {"progress", "Progression"}, {"result", "Résultat"}, {"in", "Reçu"},
                                {"out", "Envoyé"}, {"done", "Terminé"}, {"running", "En cours"},
                                {"failed", "Vérification échouée"}, {"stopped", "Arrêté par le pair"}}},
        {QStringLiteral("de"), {{"title", "Übertragungen"}, {"file", "Datei"}, {"direction", "Richtung"},
                                {"progress", "Fortschritt"}, {"result", "Ergebnis"}, {"in", "Empfangen"},
                                {"out", "Gesendet"}, {"done", "Fertig"}, {"running", "Läuft"},
                                {"failed", "Prüfung fehlgeschlagen"}, {"stopped", "Von der Gegenstelle gestoppt"}}},
        {QStringLiteral("es"), {{"title", "Transferencias"}, {"file", "Archivo"}, {"direction", "Dirección"},
                                {"progress", "Progreso"}, {"result", "Resultado"}, {"in", "Recibido"},
                                {"out", "Enviado"}, {"done", "Completado"}, {"running", "En curso"},
                                {"failed", "Verificación fallida"}, {"stopped", "Detenido por el par"}}},
        {QStringLiteral("pt"), {{"title", "Transferências"}, {"file", "Ficheiro"}, {"direction", "Direção"},
                                {"progress", "Progresso"}, {"result", "Resultado"}, {"in", "Recebido"},
                                {"out", "Enviado"}, {"done", "Concluído"}, {"running", "Em curso"},
                                {"failed", "Verificação falhou"}, {"stopped", "Parado pelo par"}}},
    };
    return t;
}
}

// Only the first two letters, lowercased, pick the language: "it-IT" becomes "it", while "ja" or
// an empty string falls back to "en".
DownloadsWindow::DownloadsWindow(const QString &lang, QWidget *parent)
    : QMainWindow(parent), m_lang(texts().contains(lang.left(2).toLower()) ? lang.left(2).toLower() : QStringLiteral("en"))
{
    setWindowTitle(tr_("title"));
    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({tr_("file"), tr_("direction"), tr_("progress"), tr_("result")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(m_table);
    resize(640, 320);
    // One signal may announce several pending sockets, so the loop drains them all. Each socket
    // gets its own stream, so bytes from two connections never mix in one buffer.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            auto *stream = new MessageStream;
            // A read may end in the middle of a message; the stream keeps the tail and completes
            // it on the next readyRead.
            connect(s, &QTcpSocket::readyRead, this, [this, s, stream] {
                for (const auto &m : stream->feed(s->readAll()))
                    handle(m);
            });
            // The socket is the context object, so this runs at most once per socket. deleteLater
            // is used because the socket is still emitting its own signal.
            connect(s, &QTcpSocket::disconnected, s, [s, stream] {
                delete stream;
                s->deleteLater();
            });
        }
    });
}

// Unknown keys give an empty string rather than the key itself.
QString DownloadsWindow::tr_(const char *key) const
{
    return texts().value(m_lang).value(QString::fromLatin1(key));
}

// Tries port, port+1, … up to tries ports, never past 65535, and returns the first one bound. With
// 4040 taken and 4041 free it returns 4041; if none binds it returns 0.
int DownloadsWindow::listen(int port, int tries)
{
    for (int p = port; p < port + tries && p < 65536; ++p)
        if (m_server.listen(QHostAddress::LocalHost, quint16(p)))
            return p;
    return 0;
}

int DownloadsWindow::rowCount() const
{
    return m_table->rowCount();
}

// "ping" and any object whose method is not updateDownloadStatus match no branch and are ignored.
void DownloadsWindow::handle(const MessageStream::Message &m)
{
    if (m.word == QLatin1String("show")) {
        showNormal();
        raise();
        activateWindow();
    } else if (m.word == QLatin1String("close")) {
        // Flushed before quitting, so the line reaches a reader even when stdout is a buffered
        // pipe.
        std::printf("close\n");
        std::fflush(stdout);
        qApp->quit();
    } else if (m.word.isEmpty() && m.object.value(QLatin1String("method")).toString() == QLatin1String("updateDownloadStatus")) {
        updateEntry(m.object.value(QLatin1String("id")).toString(), m.object.value(QLatin1String("item")).toObject());
    }
}

void DownloadsWindow::updateEntry(const QString &id, const QJsonObject &item)
{
    // m_rows maps an id to its row. Rows are only ever appended, never removed, so a stored index
    // stays valid.
    int row = m_rows.value(id, -1);
    if (row < 0) {
        row = m_table->rowCount();
        m_table->insertRow(row);
        m_rows.insert(id, row);
        const QString name = item.value(QLatin1String("fileName")).toString();
        const QString remote = item.value(QLatin1String("remoteName")).toString();
        // Shows the last path component, with the full name as the tooltip. A name with no last
        // component, such as "dir/", is shown whole.
        auto *file = new QTableWidgetItem(QFileInfo(name).fileName().isEmpty() ? name : QFileInfo(name).fileName());
        file->setToolTip(name);
        m_table->setItem(row, 0, file);
        const bool download = item.value(QLatin1String("download")).toBool();
        // For example "Received · " followed by the remote name for a download, "Sent · " and the
        // name otherwise.
        m_table->setItem(row, 1, new QTableWidgetItem((download ? tr_("in") : tr_("out")) + QStringLiteral(" · ") + remote));
        auto *bar = new QProgressBar;
        bar->setRange(0, 100);
        m_table->setCellWidget(row, 2, bar);
        m_table->setItem(row, 3, new QTableWidgetItem);
    }
    // A missing percent reads as 0 and shows as in progress. Negative values leave the bar where
    // it was. -1 means failed and -2 means stopped, while any other value below 100 still reads as
    // running. The bar takes the truncated value, so 42.7 shows as 42.
    const double percent = item.value(QLatin1String("percent")).toDouble();
    if (auto *bar = qobject_cast<QProgressBar *>(m_table->cellWidget(row, 2)); bar && percent >= 0)
        bar->setValue(int(percent));
    QString result = tr_("running");
    if (percent >= 100)
        result = tr_("done");
    else if (percent == -1)
        result = tr_("failed");
    else if (percent == -2)
        result = tr_("stopped");
    // Column 3 always has an item, because it is created together with the row.
    m_table->item(row, 3)->setText(result);
    // One line per update on standard output, for diagnostics.
    std::printf("update %s %g %s\n", qPrintable(id), percent, qPrintable(result));
    std::fflush(stdout);
}
