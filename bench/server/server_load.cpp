// talvion_server_load: starts talvion-server on 127.0.0.1 with a throw-away
// data folder, connects N signalling clients, logs them in, grants pairs
// (viewer 2k, host 2k+1) through whereisthehost + controlconnecthost, then
// relays messages between the pairs at a fixed rate and reports connections
// held, server memory per connection and relay latency percentiles.
//
// The clients live in this one process on one epoll set (non-blocking
// sockets, a small RFC 6455 client, OpenSSL for --tls) so that the driver
// costs far less than the server it measures; it reports its own CPU time and
// how late it sent against the schedule so that can be checked.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// Reads the monotonic clock in nanoseconds. The relay phase puts this value into each message and
// subtracts it from the same clock on receipt in this process, so changes to wall-clock time
// cannot skew the latencies.
qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Returns the resident set size in KiB from the VmRSS line of /proc/<pid>/status, or -1 if the
// file cannot be opened or has no such line.
long rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "VmRSS:   51234 kB", mid(6) and trimmed() leave "51234 kB", and the first
    // space-separated word gives 51234.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    // A pid of 0 selects this driver's own process through /proc/self, so the same helper measures
    // both the server and the driver.
    QFile f(pid ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    // The command name in parentheses may contain spaces, so splitting starts two bytes after the
    // last ')'. Index 0 is then the state field.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Indexes 11 and 12 here are the utime and stime fields, counted in clock ticks, so they are
    // divided by the tick rate to give seconds.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    // Keeps the 1, 5 and 15 minute averages, the first three fields. "?" stands in when the file
    // is unreadable.
    return f.readAll().split(' ').mid(0, 3).join(' ');
}

// Takes the vector by value so the caller's sample order is left as it is. An empty sample yields
// 0.
double pct(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is rounded to the nearest rank and clamped. With 5 values, p = 0.5 gives 0.5*4+0.5
    // = 2.5, which becomes index 2. p = 0.99 gives 4.46, index 4. p = 1.0 is always the maximum.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// ---- sockets on one epoll set ---------------------------------------------

struct Sock {
    enum class Kind { Ws, Http } kind = Kind::Ws;
    // Connecting waits for the TCP connect, Handshake for TLS, and Upgrading for the HTTP 101
    // answer (WebSocket only). Done marks a closed socket that is waiting in the graveyard.
    enum class State { Connecting, Handshake, Upgrading, Open, Done } state = State::Connecting;
    int fd = -1;
    SSL *ssl = nullptr;
    // Length of the last SSL_write that asked to be retried. OpenSSL expects the retry to use the
    // same length, so flush reuses it instead of recomputing it from the buffer.
    int retryLen = 0;
    // in holds received bytes not yet parsed into frames or an HTTP answer. out holds bytes queued
    // for sending, including a request placed there before the connection is up.
    QByteArray in, out;
    int client = -1;                                              // Ws: client index
    std::function<void(int status, const QByteArray &body)> done; // Http: answer (status 0: failed)
};

// A single-threaded event loop that drives every client and REST socket through one edge-triggered
// epoll set. open/post/get queue work, run waits and dispatches to onEvent, and the reading and
// parsing steps report back through the three ws callbacks or a per-socket done callback.
struct Driver {
    int ep = -1;
    sockaddr_in addr{};
    SSL_CTX *ctx = nullptr;
    QByteArray hostHeader;
    // close() may run while later entries of the same epoll batch still point at the socket, so
    // deletion waits until the whole batch has been handled.
    std::vector<Sock *> graveyard; // freed after each epoll batch
    // Fixed seed: frame masks, client passwords and the choice of relay pairs repeat from run to
    // run.
    std::mt19937 rng{12345};
    // Callbacks of the WebSocket clients.
    std::function<void(Sock *)> wsOpened;                         // 101 received
    std::function<void(Sock *, quint8 opcode, const char *, qsizetype)> wsFrame;
    std::function<void(Sock *)> wsLost;
    qint64 failedConnects = 0;

    // Returns nullptr if the socket cannot be created or the connect fails at once. Anything the
    // caller puts into out is sent only after onEvent sees the connection complete.
    Sock *open(Sock::Kind kind)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return nullptr;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto *s = new Sock;
        s->kind = kind;
        s->fd = fd;
        if (ctx) {
            s->ssl = SSL_new(ctx);
            SSL_set_fd(s->ssl, fd);
            // The server certificate is checked against the loopback IP address rather than a host
            // name.
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s->ssl), "127.0.0.1");
            SSL_set_connect_state(s->ssl);
        }
        epoll_event ev{};
        // Edge-triggered, so every handler must read and write until the kernel would block.
        // Otherwise a later event for the rest of the data may never arrive.
        ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
        ev.data.ptr = s;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
        // A non-blocking connect normally reports EINPROGRESS, and its result arrives later as an
        // EPOLLOUT or error event.
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
            close(s);
            return nullptr;
        }
        return s;
    }

    // Idempotent: the Done check makes a second call a no-op, so callbacks that close a socket
    // during parsing cannot free it twice.
    void close(Sock *s)
    {
        if (s->state == Sock::State::Done)
            return;
        const bool wasWs = s->kind == Sock::Kind::Ws;
        s->state = Sock::State::Done;
        ::epoll_ctl(ep, EPOLL_CTL_DEL, s->fd, nullptr);
        ::close(s->fd);
        if (s->ssl)
            SSL_free(s->ssl);
        s->ssl = nullptr;
        // The object stays valid until the current batch ends, which lets callers read its fields
        // (such as client) after closing it.
        graveyard.push_back(s);
        if (wasWs) {
            if (wsLost)
                wsLost(s);
        } else if (s->done) {
            // The HTTP callback is moved out first so it runs at most once. A closed request
            // reports status 0.
            auto cb = std::move(s->done);
            s->done = nullptr;
            cb(0, QByteArray());
        }
    }

    // Appends to out. Writing starts here only if nothing was already waiting. Otherwise the
    // earlier flush stopped on a full socket, and the next EPOLLOUT edge continues it. Before the
    // connection is up, onEvent flushes the queue.
    void send(Sock *s, const char *data, qsizetype n)
    {
        if (s->state == Sock::State::Done)
            return;
        const bool idle = s->out.isEmpty();
        s->out.append(data, n);
        if (idle && (s->state == Sock::State::Upgrading || s->state == Sock::State::Open))
            flush(s);
    }

    void flush(Sock *s)
    {
        while (!s->out.isEmpty() && s->state != Sock::State::Done) {
            qsizetype n;
            if (s->ssl) {
                // Writes at most 16 KiB per SSL_write, the maximum TLS record size. With partial
                // writes enabled, r may be smaller than len.
                const int len = s->retryLen ? s->retryLen : int(std::min<qsizetype>(s->out.size(), 16384));
                ERR_clear_error();
                const int r = SSL_write(s->ssl, s->out.constData(), len);
                if (r <= 0) {
                    const int e = SSL_get_error(s->ssl, r);
                    if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
                        s->retryLen = len;
                        return;
                    }
                    return close(s);
                }
                s->retryLen = 0;
                n = r;
            } else {
                // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a
                // SIGPIPE that would end the driver.
                n = ::send(s->fd, s->out.constData(), size_t(s->out.size()), MSG_NOSIGNAL);
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    if (errno == EAGAIN)
                        return;
                    return close(s);
                }
            }
            // Drops only the bytes actually written, so a partial write resumes at the right
            // offset on the next pass or event.
            if (n >= s->out.size())
                s->out.clear();
            else
                s->out.remove(0, n);
        }
    }

    // Masked client frame.
    void sendFrame(Sock *s, quint8 opcode, const char *payload, qsizetype n)
    {
        // Header size is 2 bytes, plus 2 for lengths 126..65535 or 8 for larger ones, plus the
        // 4-byte mask, which gives at most 14. For example, n = 300 gives 0x80|126, 0x01, 0x2C.
        char head[14];
        int h = 0;
        head[h++] = char(0x80 | opcode);
        if (n < 126) {
            head[h++] = char(0x80 | n);
        } else if (n < 65536) {
            head[h++] = char(0x80 | 126);
            head[h++] = char(n >> 8);
            head[h++] = char(n);
        } else {
            head[h++] = char(0x80 | 127);
            for (int i = 7; i >= 0; --i)
                head[h++] = char(quint64(n) >> (8 * i));
        }
        // Client frames must be masked. The payload is copied and XORed in place with key byte i
        // mod 4, and the FIN bit (0x80) is always set, so every message is a single frame.
        const quint32 key = rng();
        char mask[4];
        std::memcpy(mask, &key, 4);
        std::memcpy(head + h, mask, 4);
        h += 4;
        QByteArray frame;
        frame.reserve(h + n);
        frame.append(head, h);
        frame.append(payload, n);
        char *p = frame.data() + h;
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(p[i] ^ mask[i & 3]);
        send(s, frame.constData(), frame.size());
    }

    // Advances the state machine for one epoll event: connect result, then TLS handshake, then
    // reading and any pending writes. One event can move a socket through several states.
    void onEvent(Sock *s, quint32 events)
    {
        if (s->state == Sock::State::Done)
            return;
        if (s->state == Sock::State::Connecting) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len);
            // SO_ERROR holds the outcome of the asynchronous connect. A refused connection counts
            // as failed, and for a WebSocket the close goes on to wsLost, which schedules a retry.
            if (err || (events & (EPOLLERR | EPOLLHUP))) {
                ++failedConnects;
                return close(s);
            }
            if (!(events & EPOLLOUT))
                return;
            // A TLS socket must finish the handshake before the queued upgrade or REST request can
            // be written.
            s->state = s->ssl ? Sock::State::Handshake : Sock::State::Upgrading;
        }
        if (s->state == Sock::State::Handshake) {
            ERR_clear_error();
            const int r = SSL_do_handshake(s->ssl);
            // WANT_READ or WANT_WRITE means the handshake needs more I/O. It resumes on the next
            // epoll edge for this socket.
            if (r != 1) {
                const int e = SSL_get_error(s->ssl, r);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                    ++failedConnects;
                    close(s);
                }
                return;
            }
            s->state = Sock::State::Upgrading;
        }
        // REST sockets have no upgrade step, so they are ready to send their request as soon as
        // transport and TLS are up.
        if (s->kind == Sock::Kind::Http && s->state == Sock::State::Upgrading)
            s->state = Sock::State::Open;
        // Reads before flushing, so a socket that reaches eof or fails during the read is closed
        // and its output skipped.
        readAll(s);
        if (s->state != Sock::State::Done && !s->out.isEmpty())
            flush(s);
    }

    // Drains the socket until it would block, as the edge-triggered registration requires. eof is
    // set for an orderly close or a hard error, and the socket is closed after any complete HTTP
    // answer has been handed on.
    void readAll(Sock *s)
    {
        // One static buffer shared by all sockets is enough because the loop is single-threaded
        // and each chunk is copied into s->in at once.
        static char buf[65536];
        bool eof = false;
        while (s->state != Sock::State::Done) {
            qsizetype n;
            if (s->ssl) {
                ERR_clear_error();
                const int r = SSL_read(s->ssl, buf, 16384);
                if (r <= 0) {
                    const int e = SSL_get_error(s->ssl, r);
                    // Any SSL error other than WANT_READ or WANT_WRITE, including the peer's
                    // close_notify, ends the connection.
                    eof = e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE;
                    break;
                }
                n = r;
            } else {
                n = ::recv(s->fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    if (n < 0 && errno == EINTR)
                        continue;
                    eof = n == 0 || errno != EAGAIN;
                    break;
                }
            }
            s->in.append(buf, n);
            // WebSocket frames are handed on as each chunk arrives. HTTP answers are parsed once
            // the read loop stops, so they can use the eof flag.
            if (s->kind == Sock::Kind::Ws)
                processWs(s);
        }
        if (s->state == Sock::State::Done)
            return;
        if (s->kind == Sock::Kind::Http)
            processHttp(s, eof);
        if (eof)
            close(s);
    }

    // First checks the HTTP 101 answer, then dispatches every complete frame in the buffer. A
    // partial frame stays in s->in until more bytes arrive.
    void processWs(Sock *s)
    {
        if (s->state == Sock::State::Upgrading) {
            const int end = s->in.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            if (!s->in.startsWith("HTTP/1.1 101")) {
                ++failedConnects;
                return close(s);
            }
            // Bytes after the blank line may already be the first frames, so they are kept and
            // parsed below in the same call.
            s->in.remove(0, end + 4);
            s->state = Sock::State::Open;
            wsOpened(s);
        }
        qsizetype pos = 0;
        const char *d = s->in.constData();
        while (s->state == Sock::State::Open) {
            const qsizetype avail = s->in.size() - pos;
            if (avail < 2)
                break;
            const quint8 b0 = quint8(d[pos]), b1 = quint8(d[pos + 1]);
            // Server frames are unmasked, so the mask bit is dropped and no mask key is read. For
            // bytes 0x81 0x05 the frame is text with 5 payload bytes and a 2-byte header, so 7
            // bytes must be present.
            quint64 len = b1 & 0x7f;
            qsizetype h = 2;
            if (len == 126) {
                if (avail < 4)
                    break;
                len = (quint64(quint8(d[pos + 2])) << 8) | quint8(d[pos + 3]);
                h = 4;
            } else if (len == 127) {
                if (avail < 10)
                    break;
                len = 0;
                for (int i = 0; i < 8; ++i)
                    len = (len << 8) | quint8(d[pos + 2 + i]);
                h = 10;
            }
            // Waits for the whole frame, so wsFrame always receives a complete payload.
            if (quint64(avail) < quint64(h) + len)
                break;
            // The callback may close the socket, for example on a close frame. The loop condition
            // then stops parsing.
            wsFrame(s, b0 & 0x0f, d + pos + h, qsizetype(len));
            pos += h + qsizetype(len);
        }
        // After a close the buffer is left untouched, since the socket will not be read again.
        if (s->state != Sock::State::Done) {
            if (pos >= s->in.size())
                s->in.clear();
            else if (pos > 0)
                s->in.remove(0, pos);
        }
    }

    // Waits for the headers and then for Content-Length bytes of body, or for eof when there is no
    // length. It then hands status and body to the callback once and closes the socket.
    void processHttp(Sock *s, bool eof)
    {
        const int end = s->in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (eof)
                close(s);
            return;
        }
        const QByteArray head = s->in.left(end).toLower();
        qsizetype length = -1;
        // Searching for the leading newline matches only a header line, never the status line. 16
        // is the length of that search string.
        const int cl = head.indexOf("\ncontent-length:");
        if (cl >= 0)
            length = head.mid(cl + 16, head.indexOf('\r', cl + 16) - cl - 16).trimmed().toLongLong();
        // Without a length the body runs to eof, which the request's Connection: close makes the
        // server send.
        if (length < 0 ? !eof : s->in.size() < end + 4 + length)
            return;
        // In "HTTP/1.1 200 OK", bytes 9 to 11 are the status code.
        const int status = s->in.mid(9, 3).toInt();
        const QByteArray body = s->in.mid(end + 4, length < 0 ? -1 : length);
        // The callback is taken out before close() so close does not report status 0 for an answer
        // that did arrive.
        auto cb = std::move(s->done);
        s->done = nullptr;
        close(s);
        if (cb)
            cb(status, body);
    }

    // Sends a compact JSON body and calls done once with the HTTP status and body, or with status
    // 0 if the socket cannot be opened or the connection ends early. That can happen
    // synchronously, inside this call.
    void post(const QByteArray &path, const QJsonObject &o, std::function<void(int, const QByteArray &)> done)
    {
        Sock *s = open(Sock::Kind::Http);
        if (!s)
            return done(0, QByteArray());
        s->done = std::move(done);
        const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        const QByteArray req = "POST " + path + " HTTP/1.1\r\nHost: " + hostHeader
            + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        // Only queued here. onEvent writes it once the connection (and TLS) is up.
        s->out = req;
    }

    void get(const QByteArray &path, std::function<void(int, const QByteArray &)> done)
    {
        Sock *s = open(Sock::Kind::Http);
        if (!s)
            return done(0, QByteArray());
        s->done = std::move(done);
        s->out = "GET " + path + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n";
    }

    // Runs the loop until stop() is true or maxMs passes; tick(now) runs
    // after every batch and returns the next time it wants to run.
    void run(const std::function<bool()> &stop, qint64 maxMs, const std::function<qint64(qint64)> &tick)
    {
        // Both the deadline and tick's next time are on the nowNs clock. The loop also ends after
        // the batch in which stop() becomes true.
        const qint64 deadline = nowNs() + maxMs * 1000000;
        epoll_event events[1024];
        qint64 next = nowNs();
        while (!stop()) {
            qint64 now = nowNs();
            if (now >= deadline)
                return;
            const qint64 waitNs = std::max<qint64>(0, std::min(next, deadline) - now);
            // The wait is rounded up to whole milliseconds so the loop never wakes just before the
            // due time and spins. For example, 1.2 ms waits 2 ms, and 0 polls.
            const int n = ::epoll_wait(ep, events, 1024, int((waitNs + 999999) / 1000000));
            for (int i = 0; i < n; ++i)
                onEvent(static_cast<Sock *>(events[i].data.ptr), events[i].events);
            // Sockets closed during this batch are freed only now, when no event entry can refer
            // to them.
            for (Sock *s : graveyard)
                delete s;
            graveyard.clear();
            next = tick(nowNs());
        }
    }
};

// One signalling client. id and remoteGuid come from the server's "authorized" reply, and ws
// points at its current socket, or null between attempts and after loss.
struct Client {
    Sock *ws = nullptr;
    QByteArray id, guid, remoteGuid, password;
    bool ready = false;
    bool lost = false;
};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Load driver for talvion-server"));
    p.addHelpOption();
    p.addOption({QStringLiteral("server-bin"), QStringLiteral("talvion-server executable"), QStringLiteral("path"),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talvion-server"))});
    p.addOption({QStringLiteral("clients"), QStringLiteral("concurrent signalling clients (even)"), QStringLiteral("n"), QStringLiteral("10000")});
    p.addOption({QStringLiteral("rate"), QStringLiteral("relayed messages per second"), QStringLiteral("n"), QStringLiteral("1000")});
    p.addOption({QStringLiteral("duration"), QStringLiteral("relay phase in seconds"), QStringLiteral("s"), QStringLiteral("30")});
    p.addOption({QStringLiteral("grant-pairs"), QStringLiteral("pairs granted and used for relaying (0: all)"), QStringLiteral("n"), QStringLiteral("1000")});
    p.addOption({QStringLiteral("tls"), QStringLiteral("use TLS (default: plain on loopback)")});
    p.addOption({QStringLiteral("out"), QStringLiteral("write the figures as JSON to this file"), QStringLiteral("file")});
    p.process(app);
    // Rounded down to an even count so every viewer 2k has a host 2k+1. For example, 7 becomes 6.
    const int n = (p.value(QStringLiteral("clients")).toInt() / 2) * 2;
    // At least 1 so the send interval 1e9/rate stays finite.
    const int rate = std::max(1, p.value(QStringLiteral("rate")).toInt());
    const int duration = p.value(QStringLiteral("duration")).toInt();
    const bool tls = p.isSet(QStringLiteral("tls"));
    if (n < 2) {
        std::fprintf(stderr, "--clients must be at least 2\n");
        return 2;
    }
    // One descriptor per client plus a few.
    rlimit rl{};
    // Raises the soft descriptor limit to the hard one. With a default soft limit, tens of
    // thousands of sockets would fail with EMFILE.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    const QByteArray loadStart = loadAverage();

    // The folder and the server's data and log in it are removed when dir goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/data");
    const QString bin = p.value(QStringLiteral("server-bin"));
    if (QProcess::execute(bin, {QStringLiteral("init"), QStringLiteral("--data-dir"), data}) != 0) {
        std::fprintf(stderr, "init failed (%s)\n", qPrintable(bin));
        return 1;
    }
    QFile cfgFile(data + QStringLiteral("/config.json"));
    cfgFile.open(QIODevice::ReadOnly);
    QJsonObject cfg = QJsonDocument::fromJson(cfgFile.readAll()).object();
    cfgFile.close();
    // Leaves headroom of 100 above the client count in the server's connection limit.
    cfg.insert(QStringLiteral("max_connections"), n + 100);
    cfgFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    cfgFile.write(QJsonDocument(cfg).toJson());
    cfgFile.close();

    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(dir.path() + QStringLiteral("/server.log"));
    // Port 0 lets the kernel choose a free port, which the server reports on stdout.
    QStringList args = {QStringLiteral("serve"), QStringLiteral("--data-dir"), data, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")};
    if (!tls)
        args << QStringLiteral("--insecure-loopback");
    server.start(bin, args);
    quint16 port = 0;
    QByteArray out;
    // Collects stdout until a complete "listening on ...:port" line has arrived, or gives up when
    // 20 s pass without output.
    while (port == 0 && server.waitForReadyRead(20000)) {
        out += server.readAllStandardOutput();
        const int i = out.indexOf("listening on ");
        const int nl = out.indexOf('\n', i);
        if (i >= 0 && nl > i)
            port = quint16(out.mid(out.lastIndexOf(':', nl) + 1, nl - out.lastIndexOf(':', nl) - 1).toUInt());
    }
    if (!port) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    const qint64 serverPid = server.processId();
    // Gives the server a moment after startup before its idle memory is read.
    QThread::msleep(300);
    const long rssBefore = rssKiB(serverPid);

    Driver drv;
    drv.ep = ::epoll_create1(EPOLL_CLOEXEC);
    drv.addr.sin_family = AF_INET;
    drv.addr.sin_port = htons(port);
    drv.addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    drv.hostHeader = "127.0.0.1:" + QByteArray::number(port);
    if (tls) {
        drv.ctx = SSL_CTX_new(TLS_client_method());
        // ACCEPT_MOVING_WRITE_BUFFER is needed because appending to out may reallocate it between
        // a retried SSL_write and its repeat. RELEASE_BUFFERS keeps idle TLS connections small on
        // the driver side.
        SSL_CTX_set_mode(drv.ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
        SSL_CTX_load_verify_locations(drv.ctx, QFile::encodeName(data + QStringLiteral("/tls/cert.pem")).constData(), nullptr);
        // The peer is verified against the certificate file in the server's data folder, combined
        // with the IP check set in open().
        SSL_CTX_set_verify(drv.ctx, SSL_VERIFY_PEER, nullptr);
    }

    std::vector<Client> clients(static_cast<size_t>(n));
    int inflight = 0, readyCount = 0, closedCount = 0, connectRetries = 0;
    std::deque<int> pending;
    std::deque<std::pair<qint64, int>> retryLater; // (due, client)
    for (int i = 0; i < n; ++i) {
        pending.push_back(i);
        Client &c = clients[size_t(i)];
        c.guid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // Six-digit passwords from 100000 to 999999, taken from the seeded generator.
        c.password = QByteArray::number(100000 + int(drv.rng() % 900000));
    }
    std::vector<double> latencies;
    // Sized for one sample per scheduled message, so pushing in the relay loop does not reallocate
    // while timing.
    latencies.reserve(size_t(rate) * size_t(std::max(duration, 1)) + 1000);
    qint64 received = 0, sent = 0, refused = 0;

    // Runs once the 101 arrives. The login sends an empty id_remote and waits for the server's
    // reply with the client's id.
    drv.wsOpened = [&](Sock *s) {
        const Client &c = clients[size_t(s->client)];
        const QByteArray login = "{\"msg\":\"login\",\"id_remote\":\"\",\"password_remote\":\"" + c.password + "\",\"device_guid\":\"" + c.guid
            + "\",\"device\":\"MAC\",\"computer_name\":\"load\",\"screen_width\":\"1920\",\"screen_height\":\"1080\"}";
        drv.sendFrame(s, 0x1, login.constData(), login.size());
    };
    // Close frames close the socket, and pongs and other non-text frames are ignored. Text is a
    // login reply before the client is ready and a relayed message after.
    drv.wsFrame = [&](Sock *s, quint8 opcode, const char *d, qsizetype len) {
        Client &c = clients[size_t(s->client)];
        if (opcode == 0x8) {
            drv.close(s);
            return;
        }
        if (opcode != 0x1)
            return; // pongs
        const qint64 now = nowNs();
        // Any text before "authorized" is skipped. Only an authorized reply frees one of the 256
        // handshake slots through inflight.
        if (!c.ready) {
            const QJsonObject o = QJsonDocument::fromJson(QByteArray(d, len)).object();
            if (o.value(QStringLiteral("result")).toString() == QLatin1String("authorized")) {
                c.id = o.value(QStringLiteral("id_remote")).toString().toLatin1();
                c.remoteGuid = o.value(QStringLiteral("guid_remote")).toString().toLatin1();
                c.ready = true;
                ++readyCount;
                --inflight;
            }
            return;
        }
        const QByteArrayView text(d, len);
        // Relayed messages carry the sender's nowNs in "t". The number is parsed straight from the
        // frame without a full JSON decode.
        const qsizetype t = text.indexOf("\"t\":");
        if (t < 0) {
            if (text.contains("notallowed") || text == "IDNOTFOUND")
                ++refused;
            return;
        }
        // Latency in milliseconds. For example, t = 1000000000 received at 1002500000 records 2.5.
        const qint64 sentNs = std::strtoll(d + t + 4, nullptr, 10);
        latencies.push_back(double(now - sentNs) / 1e6);
        ++received;
    };
    // Sockets closed before a client index was set, such as REST sockets, have client -1 and are
    // skipped.
    drv.wsLost = [&](Sock *s) {
        if (s->client < 0)
            return;
        Client &c = clients[size_t(s->client)];
        // Ignores the loss of a socket the client no longer uses, so an old attempt cannot clear a
        // newer connection.
        if (c.ws != s)
            return;
        c.ws = nullptr;
        if (c.ready) {
            c.lost = true;
            ++closedCount;
            return;
        }
        // A client that fails before its login tries again a little later.
        --inflight;
        ++connectRetries;
        retryLater.emplace_back(nowNs() + 200000000, s->client);
    };
    // A failed open is also retried after 200 ms. On success the upgrade request waits in out
    // until onEvent flushes it.
    auto openClient = [&](int i) {
        Sock *s = drv.open(Sock::Kind::Ws);
        if (!s) {
            retryLater.emplace_back(nowNs() + 200000000, i);
            ++connectRetries;
            return;
        }
        ++inflight;
        s->client = i;
        clients[size_t(i)].ws = s;
        // Sixteen random bytes, base64-encoded, form the Sec-WebSocket-Key.
        QByteArray key(16, Qt::Uninitialized);
        for (char &ch : key)
            ch = char(drv.rng());
        s->out = "GET /socket/websocket HTTP/1.1\r\nHost: " + drv.hostHeader
            + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + key.toBase64() + "\r\n\r\n";
    };

    // Keep-alive as the application does it: a ping every 5 s per client,
    // spread evenly over the 5 s.
    const qint64 pingIntervalNs = 5000000000LL / n;
    // pingIntervalNs is 5 s divided by n. With 10000 clients a ping is due every 500 µs, so each
    // client is pinged once per 5 s.
    qint64 nextPing = nowNs();
    int pingCursor = 0;
    qint64 pings = 0;
    auto pingDue = [&](qint64 now) {
        // If the loop wakes late, several pings go out at once to catch up, so the 5 s cycle per
        // client is kept. The cursor wraps at n.
        while (now >= nextPing) {
            Client &c = clients[size_t(pingCursor)];
            if (c.ready && c.ws) {
                drv.sendFrame(c.ws, 0x9, nullptr, 0);
                ++pings;
            }
            pingCursor = (pingCursor + 1) % n;
            nextPing += pingIntervalNs;
        }
        return nextPing;
    };

    // 1. Log in every client, 256 handshakes in flight.
    qint64 phaseStart = nowNs();
    // Runs until every client is logged in or 300 s pass. Clients still not ready then are counted
    // as failed grants in phase 2.
    drv.run([&] { return readyCount == n; }, 300000, [&](qint64 now) {
        while (!retryLater.empty() && retryLater.front().first <= now) {
            pending.push_back(retryLater.front().second);
            retryLater.pop_front();
        }
        // At most 256 connections are between open and authorized at any time. A retry waits its
        // 200 ms in retryLater and then rejoins the queue.
        while (inflight < 256 && !pending.empty()) {
            const int i = pending.front();
            pending.pop_front();
            openClient(i);
        }
        // Wakes for the next ping or within 10 ms, so due retries and free slots are picked up
        // promptly.
        return std::min(pingDue(now), now + 10000000);
    });
    const double connectSecs = double(nowNs() - phaseStart) / 1e9;
    std::printf("logged in: %d of %d clients in %.1f s (%d connection retries)\n", readyCount, n, connectSecs, connectRetries);
    std::fflush(stdout);
    // Let the server settle (keep answering pings meanwhile) before reading its memory.
    drv.run([] { return false; }, 1000, pingDue);
    const long rssAfter = rssKiB(serverPid);

    // 2. Grants for the pairs (2k viewer, 2k+1 host) through the REST flow.
    const int grantPairs = p.value(QStringLiteral("grant-pairs")).toInt();
    // A value of 0 or less grants every pair, and larger values are capped at n/2.
    const int pairs = grantPairs > 0 ? std::min(grantPairs, n / 2) : n / 2;
    int grantsDone = 0, grantsFailed = 0, nextPair = 0, grantInflight = 0;
    std::vector<int> granted;
    // Every pair ends in exactly one of grantsDone or grantsFailed. The phase stops when their sum
    // reaches pairs.
    auto finishGrant = [&](int k, bool ok) {
        ok ? ++grantsDone : ++grantsFailed;
        if (ok)
            granted.push_back(k);
        --grantInflight;
    };
    phaseStart = nowNs();
    drv.run([&] { return grantsDone + grantsFailed == pairs; }, 600000, [&](qint64 now) {
        // At most 16 pairs are in the two-request REST flow at once.
        while (grantInflight < 16 && nextPair < pairs) {
            const int k = nextPair++;
            ++grantInflight;
            const Client &v = clients[size_t(2 * k)];
            const Client &h = clients[size_t(2 * k + 1)];
            // A pair with a client that never logged in or has lost its socket fails at once
            // without a request.
            if (!v.ready || !h.ready || !v.ws || !h.ws) {
                finishGrant(k, false);
                continue;
            }
            // The first request uses the host's credentials and the viewer's guid_remote. The
            // second runs only after a 200 answer.
            drv.post("/api/computers/whereisthehost",
                     QJsonObject{{QStringLiteral("id_remote"), QString::fromLatin1(h.id)},
                                 {QStringLiteral("password_remote"), QString::fromLatin1(h.password)},
                                 {QStringLiteral("id_computer"), QString::fromLatin1(v.remoteGuid)},
                                 {QStringLiteral("hashed_password"), QStringLiteral("0")}, {QStringLiteral("token"), QString()}},
                     [&, k](int status, const QByteArray &) {
                         // The lambda captures k by value and looks both clients up again, since
                         // the loop's references belong to an earlier tick.
                         if (status != 200)
                             return finishGrant(k, false);
                         const Client &vv = clients[size_t(2 * k)];
                         const Client &hh = clients[size_t(2 * k + 1)];
                         drv.post("/api/computers/controlconnecthost",
                                  QJsonObject{{QStringLiteral("id_remote"), QString::fromLatin1(vv.id)},
                                              {QStringLiteral("password_remote"), QString::fromLatin1(vv.password)},
                                              {QStringLiteral("target_host_id"), QString::fromLatin1(hh.id)},
                                              {QStringLiteral("device_guid"), QString::fromLatin1(vv.guid)},
                                              {QStringLiteral("remote_guid"), QString::fromLatin1(vv.remoteGuid)}},
                                  [&, k](int st, const QByteArray &) { finishGrant(k, st == 200); });
                     });
        }
        return std::min(pingDue(now), now + 10000000);
    });
    std::printf("grants: %d ok, %d failed in %.1f s\n", grantsDone, grantsFailed, double(nowNs() - phaseStart) / 1e9);
    std::fflush(stdout);

    // 3. Relay on random granted pairs, alternating direction, on an even
    //    schedule of --rate messages per second.
    const QByteArray payload = "\"{\\\"candidate\\\":\\\"candidate:1 1 udp 2122260223 127.0.0.1 50000 typ host\\\",\\\"id\\\":\\\"0\\\",\\\"label\\\":0}\"";
    const qint64 sendIntervalNs = 1000000000LL / rate;
    std::vector<double> lateness; // ms behind the schedule at each send
    lateness.reserve(size_t(rate) * size_t(std::max(duration, 1)) + 1000);
    const double serverCpu0 = cpuSeconds(serverPid), driverCpu0 = cpuSeconds(0);
    const qint64 relayStart = nowNs();
    const qint64 relayEnd = relayStart + qint64(duration) * 1000000000;
    qint64 nextSend = relayStart;
    char msg[512];
    // Runs one second past the end of the schedule so replies to the last messages can still
    // arrive. The cap adds 5 s beyond the duration.
    drv.run([&] { return nowNs() >= relayEnd + 1000000000; }, qint64(duration) * 1000 + 5000, [&](qint64 now) {
        // Sends every message whose scheduled time has passed. With rate 1000 the slots are 1 ms
        // apart, and a late wake-up sends a burst to catch up.
        while (now >= nextSend && nextSend < relayEnd && !granted.empty()) {
            const int k = granted[size_t(drv.rng() % granted.size())];
            // Alternates direction by the parity of the sent count: even counts go viewer to host,
            // odd counts go host to viewer.
            const bool fwd = (sent & 1) == 0;
            Client &from = clients[size_t(fwd ? 2 * k : 2 * k + 1)];
            Client &to = clients[size_t(fwd ? 2 * k + 1 : 2 * k)];
            if (from.ws) {
                const qint64 t = nowNs();
                const int len = std::snprintf(msg, sizeof msg,
                                              "{\"msg\":\"message\",\"t\":%lld,\"to\":\"%s\",\"from\":\"%s\",\"type\":\"candidate\",\"device\":\"MAC\",\"payload\":%s}",
                                              static_cast<long long>(t), to.id.constData(), from.id.constData(), payload.constData());
                drv.sendFrame(from.ws, 0x1, msg, len);
                // Lateness is how far the actual send time trailed its slot. For example, slot
                // 10.0 ms sent at 10.4 ms records 0.4.
                lateness.push_back(double(t - nextSend) / 1e6);
                ++sent;
            }
            // The schedule advances even when the sender has no socket, so that slot is simply
            // skipped.
            nextSend += sendIntervalNs;
        }
        const qint64 p = pingDue(now);
        // While sends remain, wakes for the next slot or ping. Afterwards, wakes for pings or
        // every 10 ms until the stop condition holds.
        return nextSend < relayEnd ? std::min(nextSend, p) : std::min(p, now + 10000000);
    });
    const double relaySecs = double(duration);
    const double serverCpu = cpuSeconds(serverPid) - serverCpu0, driverCpu = cpuSeconds(0) - driverCpu0;
    const long rssEnd = rssKiB(serverPid);

    // 4. What the server itself counts as online.
    int online = -1;
    bool healthDone = false;
    // online stays -1 unless the server answers 200 within the 10 s run below.
    drv.get("/health", [&](int status, const QByteArray &body) {
        healthDone = true;
        if (status == 200)
            online = QJsonDocument::fromJson(body).object().value(QStringLiteral("online")).toInt();
    });
    drv.run([&] { return healthDone; }, 10000, pingDue);
    const QByteArray loadEnd = loadAverage();

    int held = 0;
    for (const Client &c : clients)
        held += c.ws && c.ready && c.ws->state == Sock::State::Open ? 1 : 0;
    // Memory growth from idle to all clients connected, per client. For example, 100000 KiB over
    // 10000 clients gives 10240 bytes. -1 if either reading failed.
    const double perConn = rssBefore > 0 && rssAfter > 0 ? double(rssAfter - rssBefore) * 1024.0 / n : -1;
    // Sorted copies are taken per call, so each percentile sorts the samples again.
    const double p50 = pct(latencies, 0.50), p99 = pct(latencies, 0.99), pmax = pct(latencies, 1.0);
    const double late99 = pct(lateness, 0.99), lateMax = pct(lateness, 1.0);
    std::printf("connections held: %d of %d (%s); server reports %d online\n", held, n, tls ? "TLS" : "plain, loopback", online);
    std::printf("server RSS: %.1f MiB idle, %.1f MiB with clients, %.1f MiB after relay; %.0f bytes per connection\n",
                rssBefore / 1024.0, rssAfter / 1024.0, rssEnd / 1024.0, perConn);
    std::printf("relay: sent %lld, received %lld, refused %lld in %.1f s (%.0f msg/s sent); %lld pings\n", sent, received,
                refused, relaySecs, relaySecs > 0 ? double(sent) / relaySecs : 0.0, pings);
    std::printf("relay latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", p50, p99, pmax);
    std::printf("driver send lateness: p99 %.2f ms, max %.2f ms\n", late99, lateMax);
    std::printf("CPU during relay: server %.0f%%, driver %.0f%% of one core\n", 100.0 * serverCpu / relaySecs,
                100.0 * driverCpu / relaySecs);
    std::printf("load average: %s at start, %s at end\n", loadStart.constData(), loadEnd.constData());
    std::fflush(stdout);
    if (p.isSet(QStringLiteral("out"))) {
        QFile f(p.value(QStringLiteral("out")));
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonObject{{QStringLiteral("clients"), n}, {QStringLiteral("held"), held},
                                              {QStringLiteral("server_online"), online},
                                              {QStringLiteral("tls"), tls}, {QStringLiteral("login_seconds"), connectSecs},
                                              {QStringLiteral("rss_idle_kib"), double(rssBefore)}, {QStringLiteral("rss_clients_kib"), double(rssAfter)},
                                              {QStringLiteral("bytes_per_connection"), perConn}, {QStringLiteral("rate"), rate},
                                              {QStringLiteral("sent"), double(sent)}, {QStringLiteral("received"), double(received)},
                                              {QStringLiteral("refused"), double(refused)},
                                              {QStringLiteral("p50_ms"), p50}, {QStringLiteral("p99_ms"), p99}, {QStringLiteral("max_ms"), pmax},
                                              {QStringLiteral("send_lateness_p99_ms"), late99},
                                              {QStringLiteral("server_cpu_percent"), 100.0 * serverCpu / relaySecs},
                                              {QStringLiteral("driver_cpu_percent"), 100.0 * driverCpu / relaySecs},
                                              {QStringLiteral("load_average_start"), QString::fromLatin1(loadStart)},
                                              {QStringLiteral("load_average_end"), QString::fromLatin1(loadEnd)}})
                        .toJson());
    }
    // Closing runs wsLost for each client. The counters it changes are no longer reported.
    for (Client &c : clients)
        if (c.ws)
            drv.close(c.ws);
    // run() is not called again, so sockets closed above are freed here instead of after a batch.
    for (Sock *s : drv.graveyard)
        delete s;
    server.terminate();
    // Asks the server to stop and kills it if it has not exited within 10 s.
    if (!server.waitForFinished(10000))
        server.kill();
    return 0;
}
