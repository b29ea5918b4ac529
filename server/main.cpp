// talvion-server: command line entry (init, serve and the admin verbs).
#include "control_server.h"
#include "crypto_util.h"
#include "net.h"
#include "server_config.h"
#include "server_log.h"
#include "storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Self-pipe: the signal handler writes one byte to g_sigPipe[1], and a socket notifier on
// g_sigPipe[0] wakes the event loop, which then quits. The value stays {-1, -1} when pipe() fails,
// and no handler is installed in that case.
int g_sigPipe[2] = {-1, -1};
// Only write() is called inside the handler; its result is ignored, because if the pipe is full a
// byte is already pending to wake the loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_sigPipe[1], &c, 1);
}

// One stream on standard output is shared by all commands; it buffers, so each command flushes
// before it returns.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Prefixes the program name, writes to standard error and returns exit code 1, so a command can
// simply return fail(...).
int fail(const QString &msg)
{
    std::fprintf(stderr, "talvion-server: %s\n", msg.toLocal8Bit().constData());
    return 1;
}

const char kUsage[] =
    "Usage:\n"
    "  talvion-server init --data-dir DIR\n"
    "  talvion-server serve --data-dir DIR --listen HOST:PORT [--insecure-loopback] [--config FILE] [--verbose]\n"
    "  talvion-server operator add --data-dir DIR --user NAME [--totp] [--company TEXT] [--firstname TEXT] [--lastname TEXT]\n"
    "  talvion-server operator passwd --data-dir DIR --user NAME\n"
    "  talvion-server operator totp --data-dir DIR --user NAME (--enable | --disable)\n"
    "  talvion-server operator remove --data-dir DIR --user NAME\n"
    "  talvion-server operator list --data-dir DIR\n"
    "  talvion-server group add --data-dir DIR --user NAME --name TEXT [--notes TEXT]\n"
    "  talvion-server group list --data-dir DIR --user NAME\n"
    "  talvion-server group remove --data-dir DIR --id GROUP\n"
    "  talvion-server computer add --data-dir DIR --group GROUP --id PEERID [--description TEXT]\n"
    "  talvion-server computer remove --data-dir DIR --group GROUP --id PEERID\n"
    "  talvion-server message add --data-dir DIR --id ID --url URL [--event-code JOBS] [--occurrences N]\n"
    "                 [--priority N] [--receiver-type 0|1|2] [--start UTC] [--end UTC] [--device MAC]\n"
    "  talvion-server message list --data-dir DIR\n"
    "  talvion-server message remove --data-dir DIR --id ID\n"
    "\n"
    "Passwords are read from standard input (one line), never from the command line.\n"
    "--listen HOST:0 picks a free port; the chosen address is printed as\n"
    "\"listening on https://HOST:PORT\". --insecure-loopback serves plain HTTP/WS and is\n"
    "accepted only for loopback addresses.\n"
    "--config FILE (any verb) names the configuration file; default DIR/config.json.\n";

// Parsed command line: verb and sub are the first two positional words, opts holds "--name value"
// and "--name=value" pairs, flags holds the value-less switches, and error is set when the last
// option lacks its value.
struct Args {
    QString verb, sub;
    QHash<QString, QString> opts;
    QSet<QString> flags;
    QString error;
};

Args parseArgs(const QStringList &argv)
{
    // Only these names are flags; any other "--name" takes the next argument as its value, so
    // "--user --totp" stores "--totp" as the user.
    static const QSet<QString> flagNames = {QStringLiteral("insecure-loopback"), QStringLiteral("totp"),
                                            QStringLiteral("enable"), QStringLiteral("disable"),
                                            QStringLiteral("verbose"), QStringLiteral("help")};
    Args a;
    QStringList positional;
    // Starts at 1 to skip the program name.
    for (int i = 1; i < argv.size(); ++i) {
        const QString arg = argv[i];
        if (arg == QLatin1String("-h")) {
            a.flags.insert(QStringLiteral("help"));
        } else if (arg.startsWith(QLatin1String("--"))) {
            QString name = arg.mid(2);
            QString value;
            const int eq = name.indexOf(QLatin1Char('='));
            // eq > 0, so "--=x" is not split; "--data-dir=/srv" gives opts["data-dir"] = "/srv".
            // The "=" form is stored as an option even for flag names, so "--totp=1" does not set
            // the totp flag.
            if (eq > 0) {
                value = name.mid(eq + 1);
                name = name.left(eq);
                a.opts.insert(name, value);
            } else if (flagNames.contains(name)) {
                a.flags.insert(name);
            } else if (i + 1 < argv.size()) {
                a.opts.insert(name, argv[++i]);
            } else {
                // Only the final argument can lack a value; parsing continues, and main reports
                // the error after help has been handled.
                a.error = QStringLiteral("option --%1 needs a value").arg(name);
            }
        } else {
            // Positional words after the second are ignored.
            positional << arg;
        }
    }
    a.verb = positional.value(0);
    a.sub = positional.value(1);
    return a;
}

QString readSecretLine(const QString &prompt)
{
    // Echo is turned off, and the prompt shown, only when standard input is a terminal; piped
    // input is read as it is.
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        tcgetattr(STDIN_FILENO, &old);
        termios noecho = old;
        noecho.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &noecho);
    }
    std::string line;
    // At end of input the line stays empty, and the caller's length check then rejects it.
    std::getline(std::cin, line);
    if (tty) {
        // Restores the saved terminal mode even for an empty line; the newline stands in for the
        // one Enter did not echo.
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    QString s = QString::fromStdString(line);
    // Strips trailing carriage returns, so a line ending in CRLF gives the same password as one
    // ending in LF.
    while (s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

// Common opening step of serve and the admin verbs: it loads the configuration for the data
// folder, or the --config file, and opens the database. Errors go to *err, which must not be null.
bool openStorage(const Args &a, ServerConfig &cfg, Storage &store, QString *err)
{
    const QString dir = a.opts.value(QStringLiteral("data-dir"));
    if (dir.isEmpty()) {
        *err = QStringLiteral("--data-dir is required");
        return false;
    }
    QString e;
    cfg = ServerConfig::load(QDir(dir).absolutePath(), a.opts.value(QStringLiteral("config")), &e);
    if (!e.isEmpty()) {
        *err = e;
        return false;
    }
    // Only for the sqlite driver must the data folder already exist; for other drivers the folder
    // is not checked.
    if (cfg.dbDriver == QLatin1String("sqlite") && !QDir(dir).exists()) {
        *err = QStringLiteral("data folder %1 does not exist; run init first").arg(dir);
        return false;
    }
    return store.open(cfg, err);
}

// Set-up that keeps existing files: creates DIR and DIR/tls and limits DIR to its owner. It writes
// a default config.json only when none exists and makes a self-signed certificate only when the
// configured certificate or key is missing. It then opens the store and prints where everything
// lives.
int cmdInit(const Args &a)
{
    const QString dirArg = a.opts.value(QStringLiteral("data-dir"));
    if (dirArg.isEmpty())
        return fail(QStringLiteral("--data-dir is required"));
    QDir dir(dirArg);
    // mkpath creates DIR together with tls and also succeeds when both already exist.
    if (!dir.mkpath(QStringLiteral("tls")))
        return fail(QStringLiteral("cannot create %1").arg(dirArg));
    ::chmod(QFile::encodeName(dir.absolutePath()).constData(), 0700);
    const QString configPath = dir.absoluteFilePath(QStringLiteral("config.json"));
    // An existing config.json is never overwritten; a new one is made readable and writable by the
    // owner only.
    if (!QFile::exists(configPath)) {
        QFile f(configPath);
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(configPath));
        f.write(QJsonDocument(ServerConfig::defaultFileContent()).toJson());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QString err;
    // Loaded back from disk so the paths come from the file actually in use, which may be a
    // --config file rather than the one just written.
    ServerConfig cfg = ServerConfig::load(dir.absolutePath(), a.opts.value(QStringLiteral("config")), &err);
    if (!err.isEmpty())
        return fail(err);
    if (!QFile::exists(cfg.tlsCertificate) || !QFile::exists(cfg.tlsKey)) {
        QDir().mkpath(QFileInfo(cfg.tlsCertificate).absolutePath());
        QDir().mkpath(QFileInfo(cfg.tlsKey).absolutePath());
        if (!crypto::writeSelfSignedCertificate(cfg.tlsCertificate, cfg.tlsKey, {QStringLiteral("localhost")},
                                                {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, 825, &err))
            return fail(err);
    }
    Storage store;
    if (!store.open(cfg, &err))
        return fail(err);
    out() << "data folder: " << dir.absolutePath() << "\n"
          << "configuration: " << configPath << "\n"
          << "database: " << (cfg.dbDriver == QLatin1String("sqlite") ? cfg.dbPath : cfg.dbDriver + QStringLiteral(" ") + cfg.dbName)
          << " (schema version " << store.schemaVersion() << ")\n"
          << "certificate: " << cfg.tlsCertificate << "\n"
          << "private key: " << cfg.tlsKey << "\n";
    out().flush();
    return 0;
}

bool parseListen(const QString &text, QHostAddress *addr, quint16 *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    if (host == QLatin1String("localhost"))
        host = QStringLiteral("127.0.0.1");
    if (!addr->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

// Runs the server until a signal or quit. It parses --listen, refuses plain mode off loopback,
// opens storage and builds the listener with limits from the configuration. It sets up TLS unless
// plain mode is asked for, and it starts listening before signal handling is installed. It returns
// the event loop's exit code after the listener is closed.
int cmdServe(const Args &a, QCoreApplication &app)
{
    if (a.flags.contains(QStringLiteral("verbose")))
        slog::setVerbose(true);
    QHostAddress addr;
    quint16 port = 0;
    // A missing or malformed --listen both give this one message.
    if (!parseListen(a.opts.value(QStringLiteral("listen")), &addr, &port))
        return fail(QStringLiteral("--listen HOST:PORT is required"));
    const bool insecure = a.flags.contains(QStringLiteral("insecure-loopback"));
    if (insecure && !addr.isLoopback())
        return fail(QStringLiteral("--insecure-loopback is allowed only on a loopback address"));
    ServerConfig cfg;
    Storage store;
    QString err;
    if (!openStorage(a, cfg, store, &err))
        return fail(err);

    NetLimits limits;
    limits.maxBodyBytes = cfg.maxBodyBytes;
    limits.maxWsMessageBytes = cfg.maxWsMessageBytes;
    // Widened to 64 bits before multiplying, so a large idle time in seconds cannot overflow int.
    limits.wsIdleMs = qint64(cfg.wsIdleSeconds) * 1000;
    ControlServer server(cfg, &store);
    Listener listener(&server, limits);
    listener.setMaxConnections(cfg.maxConnections);
    if (!insecure) {
        // Opened first only to test that both files are readable, so that case gets its own
        // message; setTls then judges their content.
        QFile cf(cfg.tlsCertificate), kf(cfg.tlsKey);
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the TLS certificate or key (%1, %2); run init or set tls_certificate/tls_key")
                            .arg(cfg.tlsCertificate, cfg.tlsKey));
        QString tlsError;
        if (!listener.setTls(cfg.tlsCertificate, cfg.tlsKey, &tlsError))
            return fail(QStringLiteral("the TLS certificate or key could not be used: %1").arg(tlsError));
    }
    listener.setListenBacklogSize(4096);
    // With port 0 the system picks a free port, and serverPort below reports the one chosen.
    if (!listener.listen(addr, port))
        return fail(QStringLiteral("cannot listen on %1: %2").arg(a.opts.value(QStringLiteral("listen")), listener.errorString()));

    // Handlers are installed only when the pipe exists; if pipe() fails, SIGTERM and SIGINT keep
    // their default action and end the process at once.
    if (::pipe(g_sigPipe) == 0) {
        auto *sn = new QSocketNotifier(g_sigPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sn, &QSocketNotifier::activated, &app, [] {
            char c;
            // Drains one byte per wake-up; a second signal before the loop stops only queues
            // another byte.
            [[maybe_unused]] auto n = ::read(g_sigPipe[0], &c, 1);
            slog::info(QStringLiteral("stopping"));
            QCoreApplication::quit();
        });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    // With SIGPIPE ignored, a write to a closed peer returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    const QString hostText = addr.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(addr.toString()) : addr.toString();
    out() << "listening on " << (insecure ? "http" : "https") << "://" << hostText << ":" << listener.serverPort() << "\n";
    out().flush();
    slog::info(QStringLiteral("serving %1 database=%2 tls=%3").arg(hostText + QLatin1Char(':') + QString::number(listener.serverPort()),
                                                                  store.driverName(), insecure ? QStringLiteral("off") : QStringLiteral("on")));
    const int rc = app.exec();
    listener.close();
    // Waits up to five seconds for work still running in the global thread pool before the server
    // and store are destroyed on return.
    QThreadPool::globalInstance()->waitForDone(5000);
    return rc;
}

// Handles operator list, add, passwd, totp and remove; every sub-verb except list needs --user.
int cmdOperator(const Args &a)
{
    ServerConfig cfg;
    Storage store;
    QString err;
    if (!openStorage(a, cfg, store, &err))
        return fail(err);
    const QString user = a.opts.value(QStringLiteral("user"));
    if (a.sub == QLatin1String("list")) {
        for (const auto &op : store.operators())
            out() << op.id << "\t" << op.username << "\t" << (op.totpEnabled ? "totp" : "-") << "\t" << op.company << "\n";
        out().flush();
        return 0;
    }
    if (user.isEmpty())
        return fail(QStringLiteral("--user is required"));
    if (a.sub == QLatin1String("add") || a.sub == QLatin1String("passwd")) {
        // Existence is checked before the prompt, so no password is asked for a command that would
        // fail.
        if (a.sub == QLatin1String("add") && store.operatorByName(user))
            return fail(QStringLiteral("operator %1 exists").arg(user));
        if (a.sub == QLatin1String("passwd") && !store.operatorByName(user))
            return fail(QStringLiteral("no operator %1").arg(user));
        const QString pw = readSecretLine(QStringLiteral("Password: "));
        // The length counts UTF-16 code units; an empty line at end of input also fails here.
        if (pw.size() < 8)
            return fail(QStringLiteral("the password must have at least 8 characters"));
        const QString hash = crypto::hashPassword(pw);
        if (a.sub == QLatin1String("passwd")) {
            if (!store.setOperatorPassword(user, hash))
                return fail(QStringLiteral("could not change the password"));
            out() << "password changed for " << user << "\n";
            out().flush();
            return 0;
        }
        Storage::Operator op;
        op.username = user;
        op.pwHash = hash;
        op.company = a.opts.value(QStringLiteral("company"));
        op.firstname = a.opts.value(QStringLiteral("firstname"));
        op.lastname = a.opts.value(QStringLiteral("lastname"));
        op.level = QStringLiteral("operator");
        // With --totp a new secret is made and, after the insert, printed along with its URI.
        if (a.flags.contains(QStringLiteral("totp"))) {
            op.totpSecret = crypto::newTotpSecret();
            op.totpEnabled = true;
        }
        const qint64 id = store.addOperator(op);
        // An id of 0 means the insert failed.
        if (!id)
            return fail(QStringLiteral("could not add operator %1").arg(user));
        out() << "operator " << user << " added with id " << id << "\n";
        if (op.totpEnabled)
            out() << "totp secret: " << op.totpSecret << "\n"
                  << "totp uri: " << crypto::totpUri(cfg.totpIssuer, user, op.totpSecret) << "\n";
        out().flush();
        return 0;
    }
    if (a.sub == QLatin1String("totp")) {
        auto op = store.operatorByName(user);
        if (!op)
            return fail(QStringLiteral("no operator %1").arg(user));
        // Enabling always makes a new secret and replaces any earlier one; when both flags are
        // given, --enable wins.
        if (a.flags.contains(QStringLiteral("enable"))) {
            const QString secret = crypto::newTotpSecret();
            store.setOperatorTotp(op->id, secret, true);
            out() << "totp secret: " << secret << "\n"
                  << "totp uri: " << crypto::totpUri(cfg.totpIssuer, user, secret) << "\n";
        } else if (a.flags.contains(QStringLiteral("disable"))) {
            store.setOperatorTotp(op->id, QString(), false);
            out() << "totp disabled for " << user << "\n";
        } else {
            return fail(QStringLiteral("--enable or --disable"));
        }
        out().flush();
        return 0;
    }
    if (a.sub == QLatin1String("remove")) {
        if (!store.removeOperator(user))
            return fail(QStringLiteral("no operator %1").arg(user));
        out() << "operator " << user << " removed\n";
        out().flush();
        return 0;
    }
    return fail(QStringLiteral("unknown operator command; see --help"));
}

// group add and group list act for the operator named by --user; group remove needs only the group
// id.
int cmdGroup(const Args &a)
{
    ServerConfig cfg;
    Storage store;
    QString err;
    if (!openStorage(a, cfg, store, &err))
        return fail(err);
    if (a.sub == QLatin1String("add") || a.sub == QLatin1String("list")) {
        auto op = store.operatorByName(a.opts.value(QStringLiteral("user")));
        if (!op)
            return fail(QStringLiteral("--user must name an operator"));
        if (a.sub == QLatin1String("add")) {
            const QString name = a.opts.value(QStringLiteral("name"));
            if (name.isEmpty())
                return fail(QStringLiteral("--name is required"));
            const qint64 id = store.addGroup(op->id, name, a.opts.value(QStringLiteral("notes")));
            if (!id)
                return fail(QStringLiteral("could not add the group"));
            out() << id << "\n";
        } else {
            for (const auto &g : store.groups(op->id)) {
                out() << g.id << "\t" << g.name << "\n";
                for (const auto &c : g.computers)
                    out() << "\t" << c.first << "\t" << c.second << "\n";
            }
        }
        out().flush();
        return 0;
    }
    if (a.sub == QLatin1String("remove")) {
        // A missing or non-numeric --id becomes 0 through toLongLong.
        if (!store.removeGroup(a.opts.value(QStringLiteral("id")).toLongLong()))
            return fail(QStringLiteral("no such group"));
        return 0;
    }
    return fail(QStringLiteral("unknown group command; see --help"));
}

// The group must exist before the peer ID length is checked, so a bad group is reported first.
int cmdComputer(const Args &a)
{
    ServerConfig cfg;
    Storage store;
    QString err;
    if (!openStorage(a, cfg, store, &err))
        return fail(err);
    const qint64 gid = a.opts.value(QStringLiteral("group")).toLongLong();
    const QString id = a.opts.value(QStringLiteral("id"));
    if (!store.group(gid))
        return fail(QStringLiteral("no such group"));
    if (id.size() != 9)
        return fail(QStringLiteral("--id must be a nine-digit peer ID"));
    if (a.sub == QLatin1String("add")) {
        if (!store.addComputerToGroup(gid, id, a.opts.value(QStringLiteral("description"))))
            return fail(QStringLiteral("could not add the computer (already in the group?)"));
        return 0;
    }
    if (a.sub == QLatin1String("remove")) {
        if (!store.removeComputerFromGroup(gid, id))
            return fail(QStringLiteral("the computer is not in that group"));
        return 0;
    }
    return fail(QStringLiteral("unknown computer command; see --help"));
}

// message list prints id, event code, occurrences and URL; add and remove need --id.
int cmdMessage(const Args &a)
{
    ServerConfig cfg;
    Storage store;
    QString err;
    if (!openStorage(a, cfg, store, &err))
        return fail(err);
    if (a.sub == QLatin1String("list")) {
        for (const auto &m : store.marketing())
            out() << m.id << "\t" << m.eventCode << "\t" << m.occurrences << "\t" << m.url << "\n";
        out().flush();
        return 0;
    }
    const QString id = a.opts.value(QStringLiteral("id"));
    if (id.isEmpty())
        return fail(QStringLiteral("--id is required"));
    if (a.sub == QLatin1String("remove"))
        return store.removeMarketing(id) ? 0 : fail(QStringLiteral("no such message"));
    if (a.sub == QLatin1String("add")) {
        Storage::Marketing m;
        m.id = id;
        m.url = a.opts.value(QStringLiteral("url"));
        if (m.url.isEmpty())
            return fail(QStringLiteral("--url is required"));
        // Unset options take defaults: event code JOBS, one occurrence, priority 0, receiver type
        // 0, and a start and end far on either side of now. A non-number given for one of the
        // integer options becomes 0 through toInt.
        m.eventCode = a.opts.value(QStringLiteral("event-code"), QStringLiteral("JOBS"));
        m.occurrences = a.opts.value(QStringLiteral("occurrences"), QStringLiteral("1")).toInt();
        m.priority = a.opts.value(QStringLiteral("priority"), QStringLiteral("0")).toInt();
        m.receiverType = a.opts.value(QStringLiteral("receiver-type"), QStringLiteral("0")).toInt();
        m.startUtc = a.opts.value(QStringLiteral("start"), QStringLiteral("2000-01-01 00:00:00"));
        m.endUtc = a.opts.value(QStringLiteral("end"), QStringLiteral("2999-12-31 23:59:59"));
        m.device = a.opts.value(QStringLiteral("device"));
        // The version range is fixed at 1 to 999; no option sets it.
        m.versionStart = QStringLiteral("1");
        m.versionEnd = QStringLiteral("999");
        return store.addMarketing(m) ? 0 : fail(QStringLiteral("could not add the message (id taken?)"));
    }
    return fail(QStringLiteral("unknown message command; see --help"));
}
}

// Dispatches on the verb after help handling: -h, --help or the verb help print the usage to
// standard output and exit with 0. No verb at all, or an unknown verb, prints it to standard error
// and exits with 2.
int main(int argc, char **argv)
{
    // The plain UNIX event dispatcher scales better than the GLib one with
    // thousands of sockets; the server needs nothing from GLib.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // QT_NO_GLIB must be set before the application object creates its event dispatcher; a value
    // already in the environment is kept.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvion-server"));
    const Args a = parseArgs(app.arguments());
    if (a.flags.contains(QStringLiteral("help")) || a.verb.isEmpty() || a.verb == QLatin1String("help")) {
        std::fputs(kUsage, a.verb.isEmpty() && !a.flags.contains(QStringLiteral("help")) ? stderr : stdout);
        return a.verb.isEmpty() && !a.flags.contains(QStringLiteral("help")) ? 2 : 0;
    }
    // Parse errors are reported only after the help check, so --help still works next to an option
    // missing its value.
    if (!a.error.isEmpty())
        return fail(a.error);
    if (a.verb == QLatin1String("init"))
        return cmdInit(a);
    if (a.verb == QLatin1String("serve"))
        return cmdServe(a, app);
    if (a.verb == QLatin1String("operator"))
        return cmdOperator(a);
    if (a.verb == QLatin1String("group"))
        return cmdGroup(a);
    if (a.verb == QLatin1String("computer"))
        return cmdComputer(a);
    if (a.verb == QLatin1String("message"))
        return cmdMessage(a);
    std::fputs(kUsage, stderr);
    return 2;
}
