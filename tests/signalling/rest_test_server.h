/*
 * Tests set handler before the client makes its requests and read requests afterwards; listen must
 * be called first, binding an ephemeral loopback port whose number base() turns into a URL. No
 * routes are registered, so every request of any path and method reaches the missing handler.
 */
#pragma once
// A scriptable HTTP server on loopback for REST client tests: every request
// is recorded (method, path, query, headers in order, raw body) and answered
// by `handler`.
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <functional>

namespace testsupport {

struct RecordedRequest {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Header lookup ignores case and returns the first match, or an empty array when the header is
    // absent.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

struct CannedReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class RestTestServer {
public:
    QList<RecordedRequest> requests;
    // Default reply: status 200 with an empty JSON object as body.
    std::function<CannedReply(const RecordedRequest &)> handler = [](const RecordedRequest &) {
        return CannedReply{200, {}, "{}"};
    };

    bool listen()
    {
        m_http.setMissingHandler([this](const QHttpServerRequest &req, QHttpServerResponder &&resp) {
            RecordedRequest r;
            r.method = methodName(req.method());
            r.path = req.url().path();
            // The query is kept fully decoded, so percent escapes appear as plain characters in
            // checks.
            r.query = req.url().query(QUrl::FullyDecoded);
            r.headers = req.headers();
            r.body = req.body();
            requests << r;
            // The request is recorded before the handler runs, so a handler that reads requests
            // already sees the current one.
            const CannedReply c = handler(r);
            // The handler's integer status is sent as it stands.
            resp.writeStatusLine(QHttpServerResponder::StatusCode(c.status));
            bool hasType = false;
            for (const auto &h : c.headers) {
                resp.writeHeader(h.first, h.second);
                hasType = hasType || h.first.compare("content-type", Qt::CaseInsensitive) == 0;
            }
            // JSON is assumed when the handler sets no Content-Type header in any letter case.
            if (!hasType)
                resp.writeHeader("Content-Type", "application/json");
            // Content-Length is added from the body size after the handler's headers.
            resp.writeHeader("Content-Length", QByteArray::number(c.body.size()));
            resp.writeBody(c.body);
        });
        // Port 0 asks the system for a free port; listen returns 0 on failure, so m_port doubles
        // as the success flag.
        m_port = m_http.listen(QHostAddress::LocalHost, 0);
        return m_port != 0;
    }
    quint16 port() const { return m_port; }
    // Uses the numeric loopback address that matches the LocalHost bind.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const auto &r : requests)
            if (r.path == path)
                out << r;
        return out;
    }

    static QByteArray methodName(QHttpServerRequest::Method m)
    {
        switch (m) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        // Any other method is recorded as OTHER.
        default: return "OTHER";
        }
    }

private:
    QHttpServer m_http;
    quint16 m_port = 0;
};

}
