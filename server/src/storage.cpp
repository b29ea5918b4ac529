#include "storage.h"

#include "crypto_util.h"
#include "server_log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {
// All stored timestamps are Unix seconds.
qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

QString toText(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
// Text that does not parse as a JSON object yields an empty object rather than an error.
QJsonObject fromText(const QString &s) { return QJsonDocument::fromJson(s.toUtf8()).object(); }
// Empty text, never SQL NULL.
QString nn(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Runs a prepared statement; logs the driver's error text (never bound values).
bool run(QSqlQuery &q, const char *what)
{
    if (q.exec())
        return true;
    slog::error(QStringLiteral("database %1 failed: %2").arg(QLatin1String(what), q.lastError().text()));
    return false;
}
}

// The QSqlDatabase handle lives in an inner block so it is gone before removeDatabase, which
// expects no copies of the connection to remain; m_conn is empty when open never ran.
Storage::~Storage()
{
    if (!m_conn.isEmpty()) {
        {
            QSqlDatabase d = QSqlDatabase::database(m_conn, false);
            if (d.isOpen())
                d.close();
        }
        QSqlDatabase::removeDatabase(m_conn);
    }
}

// Passing false fetches the connection without opening it again; before open this returns an
// invalid handle.
QSqlDatabase Storage::db() const { return QSqlDatabase::database(m_conn, false); }

bool Storage::open(const ServerConfig &c, QString *error)
{
    // The name embeds this object's address so two Storage instances in one process get separate
    // connections.
    m_conn = QStringLiteral("talvion-%1").arg(quintptr(this));
    QSqlDatabase d;
    // "postgres" and "postgresql" select PostgreSQL; any other driver text, including a typo,
    // falls through to SQLite.
    if (c.dbDriver == QLatin1String("postgres") || c.dbDriver == QLatin1String("postgresql")) {
        m_driver = QStringLiteral("postgres");
        d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_conn);
        d.setHostName(c.dbHost);
        d.setPort(c.dbPort);
        d.setDatabaseName(c.dbName);
        d.setUserName(c.dbUser);
        d.setPassword(c.dbPassword);
    } else {
        m_driver = QStringLiteral("sqlite");
        d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
        d.setDatabaseName(c.dbPath);
        // Waits up to 5000 ms on a locked database file before a statement fails.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!d.open()) {
        if (error)
            *error = QStringLiteral("cannot open database: %1").arg(d.lastError().text());
        return false;
    }
    if (m_driver == QLatin1String("sqlite")) {
        QSqlQuery q(d);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    }
    return migrate(error);
}

// MAX over an empty table is NULL, which reads as 0, and a failed query also gives 0, so a fresh
// database starts at step 0.
int Storage::schemaVersion()
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool Storage::migrate(QString *error)
{
    QSqlDatabase d = db();
    const bool pg = m_driver == QLatin1String("postgres");
    // Only the auto-increment key syntax differs between the two drivers; it is spliced into each
    // %1.
    const QString serial = pg ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    {
        QSqlQuery q(d);
        // The version table is created outside the versioned steps so schemaVersion can always
        // query it.
        if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied_at BIGINT NOT NULL)"))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    // Each entry brings the schema from version index to index + 1.
    const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE devices (id_remote VARCHAR(9) PRIMARY KEY, device_guid VARCHAR(80) NOT NULL UNIQUE, "
                           "remote_guid VARCHAR(80) NOT NULL UNIQUE, info TEXT NOT NULL, totp_secret VARCHAR(64), "
                           "totp_enabled INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL, last_seen BIGINT NOT NULL)"),
            QStringLiteral("CREATE TABLE operators (id %1, username VARCHAR(128) NOT NULL UNIQUE, pw_hash TEXT NOT NULL, "
                           "totp_secret VARCHAR(64), totp_enabled INTEGER NOT NULL DEFAULT 0, firstname TEXT, lastname TEXT, "
                           "company TEXT, level TEXT, roles TEXT, expires_at BIGINT NOT NULL DEFAULT 0, created_at BIGINT NOT NULL)").arg(serial),
            QStringLiteral("CREATE TABLE tokens (token_hash CHAR(64) PRIMARY KEY, operator_id BIGINT NOT NULL REFERENCES operators(id) ON DELETE CASCADE, "
                           "expires_at BIGINT NOT NULL, created_at BIGINT NOT NULL)"),
            QStringLiteral("CREATE TABLE address_groups (id %1, operator_id BIGINT NOT NULL REFERENCES operators(id) ON DELETE CASCADE, "
                           "name TEXT NOT NULL, notes TEXT)").arg(serial),
            QStringLiteral("CREATE TABLE group_computers (group_id BIGINT NOT NULL REFERENCES address_groups(id) ON DELETE CASCADE, "
                           "id_remote VARCHAR(9) NOT NULL, description TEXT, PRIMARY KEY (group_id, id_remote))"),
            QStringLiteral("CREATE INDEX group_computers_remote ON group_computers(id_remote)"),
            QStringLiteral("CREATE TABLE sessions (id %1, viewer VARCHAR(9) NOT NULL, host VARCHAR(9) NOT NULL, "
                           "started_at BIGINT NOT NULL, ended_at BIGINT, effective_time BIGINT)").arg(serial),
            QStringLiteral("CREATE TABLE marketing_messages (id VARCHAR(64) PRIMARY KEY, event_code TEXT NOT NULL, url TEXT NOT NULL, "
                           "occurrences INTEGER NOT NULL, priority INTEGER NOT NULL, message_type INTEGER NOT NULL, "
                           "receiver_type INTEGER NOT NULL, dt_start_utc TEXT NOT NULL, dt_end_utc TEXT NOT NULL, "
                           "enabled INTEGER NOT NULL, scheduling TEXT NOT NULL, version_remote_start TEXT NOT NULL, "
                           "version_remote_end TEXT NOT NULL, device TEXT NOT NULL)"),
        },
    };
    // Runs the steps from the current version on: a fresh database (version 0) runs steps[0] and
    // records 1; a database already at 1 runs nothing. Applied steps are never rerun, so a schema
    // change must be appended as a new step rather than edited into an old one.
    for (int v = schemaVersion(); v < steps.size(); ++v) {
        // Each step's statements and its version row share one transaction, so a failing statement
        // rolls the whole step back and the next start retries it.
        if (!d.transaction()) {
            if (error)
                *error = d.lastError().text();
            return false;
        }
        for (const QString &sql : steps[v]) {
            QSqlQuery q(d);
            if (!q.exec(sql)) {
                if (error)
                    *error = QStringLiteral("migration to %1 failed: %2").arg(v + 1).arg(q.lastError().text());
                d.rollback();
                return false;
            }
        }
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO schema_version (version, applied_at) VALUES (:v, :t)"));
        q.bindValue(QStringLiteral(":v"), v + 1);
        q.bindValue(QStringLiteral(":t"), nowSecs());
        if (!q.exec() || !d.commit()) {
            if (error)
                *error = q.lastError().text();
            d.rollback();
            return false;
        }
        slog::info(QStringLiteral("database schema migrated to version %1").arg(v + 1));
    }
    return true;
}

// Column positions must match the SELECT lists in deviceByGuid and deviceById; a NULL totp_secret
// reads as an empty string.
static Storage::Device readDevice(QSqlQuery &q)
{
    Storage::Device dv;
    dv.idRemote = q.value(0).toString();
    dv.deviceGuid = q.value(1).toString();
    dv.remoteGuid = q.value(2).toString();
    dv.info = fromText(q.value(3).toString());
    dv.totpSecret = q.value(4).toString();
    dv.totpEnabled = q.value(5).toInt() != 0;
    return dv;
}

// device_guid is UNIQUE, so at most one row can match.
std::optional<Storage::Device> Storage::deviceByGuid(const QString &deviceGuid)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id_remote, device_guid, remote_guid, info, totp_secret, totp_enabled FROM devices WHERE device_guid = :g"));
    q.bindValue(QStringLiteral(":g"), deviceGuid);
    if (!run(q, "device lookup") || !q.next())
        return std::nullopt;
    return readDevice(q);
}

std::optional<Storage::Device> Storage::deviceById(const QString &idRemote)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id_remote, device_guid, remote_guid, info, totp_secret, totp_enabled FROM devices WHERE id_remote = :i"));
    q.bindValue(QStringLiteral(":i"), idRemote);
    if (!run(q, "device lookup") || !q.next())
        return std::nullopt;
    return readDevice(q);
}

std::optional<Storage::Device> Storage::createDevice(const QString &deviceGuid, const QJsonObject &info)
{
    // Draws a random nine-digit id from the system generator, 100000000 to 999999999, and tries up
    // to 50 times. A taken id is skipped before inserting. After a failed insert, a row found
    // under the same device_guid was created by a racing insert and is returned; otherwise the
    // loop draws a fresh id.
    for (int attempt = 0; attempt < 50; ++attempt) {
        Device dv;
        dv.idRemote = QString::number(QRandomGenerator::system()->bounded(100000000, 1000000000));
        dv.deviceGuid = deviceGuid;
        // The service's own GUID for the installation: a UUIDv4 from the
        // system's secure generator; it also authenticates REST requests.
        dv.remoteGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        dv.info = info;
        if (deviceById(dv.idRemote))
            continue;
        QSqlQuery q(db());
        q.prepare(QStringLiteral("INSERT INTO devices (id_remote, device_guid, remote_guid, info, totp_enabled, created_at, last_seen) "
                                 "VALUES (:i, :g, :r, :info, 0, :t, :t2)"));
        q.bindValue(QStringLiteral(":i"), dv.idRemote);
        q.bindValue(QStringLiteral(":g"), dv.deviceGuid);
        q.bindValue(QStringLiteral(":r"), dv.remoteGuid);
        q.bindValue(QStringLiteral(":info"), toText(info));
        q.bindValue(QStringLiteral(":t"), nowSecs());
        q.bindValue(QStringLiteral(":t2"), nowSecs());
        if (q.exec())
            return dv;
        // A race on the GUID: somebody else created it meanwhile.
        if (auto existing = deviceByGuid(deviceGuid))
            return existing;
    }
    slog::error(QStringLiteral("could not allocate a device ID"));
    return std::nullopt;
}

// Also stamps last_seen; an unknown id changes nothing and is not reported.
void Storage::updateDeviceInfo(const QString &idRemote, const QJsonObject &info)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE devices SET info = :info, last_seen = :t WHERE id_remote = :i"));
    q.bindValue(QStringLiteral(":info"), toText(info));
    q.bindValue(QStringLiteral(":t"), nowSecs());
    q.bindValue(QStringLiteral(":i"), idRemote);
    run(q, "device update");
}

// An empty secret is stored as NULL. Returns true only when a device row matched.
bool Storage::setDeviceTotp(const QString &idRemote, const QString &secret, bool enabled)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE devices SET totp_secret = :s, totp_enabled = :e WHERE id_remote = :i"));
    q.bindValue(QStringLiteral(":s"), secret.isEmpty() ? QVariant() : QVariant(secret));
    q.bindValue(QStringLiteral(":e"), enabled ? 1 : 0);
    q.bindValue(QStringLiteral(":i"), idRemote);
    return run(q, "device totp") && q.numRowsAffected() > 0;
}

// Order must match the indices read in readOperator.
static const char kOperatorCols[] = "id, username, pw_hash, totp_secret, totp_enabled, firstname, lastname, company, level, roles, expires_at";

static Storage::Operator readOperator(QSqlQuery &q)
{
    Storage::Operator o;
    o.id = q.value(0).toLongLong();
    o.username = q.value(1).toString();
    o.pwHash = q.value(2).toString();
    o.totpSecret = q.value(3).toString();
    o.totpEnabled = q.value(4).toInt() != 0;
    o.firstname = q.value(5).toString();
    o.lastname = q.value(6).toString();
    o.company = q.value(7).toString();
    o.level = q.value(8).toString();
    o.roles = q.value(9).toString();
    o.expiresAt = q.value(10).toLongLong();
    return o;
}

// username is UNIQUE, so an exact match finds at most one operator.
std::optional<Storage::Operator> Storage::operatorByName(const QString &username)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM operators WHERE username = :u").arg(QLatin1String(kOperatorCols)));
    q.bindValue(QStringLiteral(":u"), username);
    if (!run(q, "operator lookup") || !q.next())
        return std::nullopt;
    return readOperator(q);
}

std::optional<Storage::Operator> Storage::operatorById(qint64 id)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM operators WHERE id = :i").arg(QLatin1String(kOperatorCols)));
    q.bindValue(QStringLiteral(":i"), id);
    if (!run(q, "operator lookup") || !q.next())
        return std::nullopt;
    return readOperator(q);
}

// Lists every operator sorted by user name; a failed query also gives an empty list.
QList<Storage::Operator> Storage::operators()
{
    QList<Operator> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT %1 FROM operators ORDER BY username").arg(QLatin1String(kOperatorCols)));
    if (run(q, "operator list"))
        while (q.next())
            out << readOperator(q);
    return out;
}

// Returns the new id through RETURNING, or 0 on any failure such as a duplicate user name.
qint64 Storage::addOperator(const Operator &op)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO operators (username, pw_hash, totp_secret, totp_enabled, firstname, lastname, company, level, roles, expires_at, created_at) "
                             "VALUES (:u, :p, :s, :e, :f, :l, :c, :lv, :r, :x, :t) RETURNING id"));
    q.bindValue(QStringLiteral(":u"), op.username);
    q.bindValue(QStringLiteral(":p"), op.pwHash);
    q.bindValue(QStringLiteral(":s"), op.totpSecret.isEmpty() ? QVariant() : QVariant(op.totpSecret));
    q.bindValue(QStringLiteral(":e"), op.totpEnabled ? 1 : 0);
    q.bindValue(QStringLiteral(":f"), op.firstname);
    q.bindValue(QStringLiteral(":l"), op.lastname);
    q.bindValue(QStringLiteral(":c"), op.company);
    q.bindValue(QStringLiteral(":lv"), op.level);
    q.bindValue(QStringLiteral(":r"), op.roles);
    q.bindValue(QStringLiteral(":x"), op.expiresAt);
    q.bindValue(QStringLiteral(":t"), nowSecs());
    if (!run(q, "operator insert") || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Deletes the operator's tokens, group members and groups before the operator row, children before
// parent, in one transaction rolled back if any statement fails. Returns false for an unknown
// name.
bool Storage::removeOperator(const QString &username)
{
    auto op = operatorByName(username);
    if (!op)
        return false;
    QSqlDatabase d = db();
    d.transaction();
    const QStringList sql = {
        QStringLiteral("DELETE FROM tokens WHERE operator_id = :i"),
        QStringLiteral("DELETE FROM group_computers WHERE group_id IN (SELECT id FROM address_groups WHERE operator_id = :i)"),
        QStringLiteral("DELETE FROM address_groups WHERE operator_id = :i"),
        QStringLiteral("DELETE FROM operators WHERE id = :i"),
    };
    for (const QString &s : sql) {
        QSqlQuery q(d);
        q.prepare(s);
        q.bindValue(QStringLiteral(":i"), op->id);
        if (!run(q, "operator delete")) {
            d.rollback();
            return false;
        }
    }
    return d.commit();
}

bool Storage::setOperatorPassword(const QString &username, const QString &pwHash)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE operators SET pw_hash = :p WHERE username = :u"));
    q.bindValue(QStringLiteral(":p"), pwHash);
    q.bindValue(QStringLiteral(":u"), username);
    // Zero rows updated means no such user name.
    if (!run(q, "operator password") || q.numRowsAffected() == 0)
        return false;
    auto op = operatorByName(username);
    // A new password ends every open login of that operator.
    QSqlQuery t(db());
    t.prepare(QStringLiteral("DELETE FROM tokens WHERE operator_id = :i"));
    // If the operator vanished between the update and this lookup, id 0 is bound and no token is
    // deleted; a purge failure is logged but the password change still reports success.
    t.bindValue(QStringLiteral(":i"), op ? op->id : 0);
    run(t, "token purge");
    return true;
}

bool Storage::setOperatorTotp(qint64 id, const QString &secret, bool enabled)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE operators SET totp_secret = :s, totp_enabled = :e WHERE id = :i"));
    q.bindValue(QStringLiteral(":s"), secret.isEmpty() ? QVariant() : QVariant(secret));
    q.bindValue(QStringLiteral(":e"), enabled ? 1 : 0);
    q.bindValue(QStringLiteral(":i"), id);
    return run(q, "operator totp") && q.numRowsAffected() > 0;
}

// Only the token's hash is stored; tokenLookup is called with the same hash, as handleLogin does
// with SHA-256 hex of the raw token.
void Storage::storeToken(const QString &tokenHash, qint64 operatorId, qint64 expiresAt)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO tokens (token_hash, operator_id, expires_at, created_at) VALUES (:h, :o, :x, :t)"));
    q.bindValue(QStringLiteral(":h"), tokenHash);
    q.bindValue(QStringLiteral(":o"), operatorId);
    q.bindValue(QStringLiteral(":x"), expiresAt);
    q.bindValue(QStringLiteral(":t"), nowSecs());
    // A duplicate hash fails on the primary key and is only logged; the caller is not told.
    run(q, "token insert");
}

// Returns (operator id, expiry in Unix seconds) without checking expiry; handleLogin compares the
// expiry with now itself.
std::optional<QPair<qint64, qint64>> Storage::tokenLookup(const QString &tokenHash)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT operator_id, expires_at FROM tokens WHERE token_hash = :h"));
    q.bindValue(QStringLiteral(":h"), tokenHash);
    if (!run(q, "token lookup") || !q.next())
        return std::nullopt;
    return qMakePair(q.value(0).toLongLong(), q.value(1).toLongLong());
}

// Deleting a hash that is not stored is not an error.
void Storage::revokeToken(const QString &tokenHash)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM tokens WHERE token_hash = :h"));
    q.bindValue(QStringLiteral(":h"), tokenHash);
    run(q, "token delete");
}

void Storage::purgeTokens(qint64 olderThan)
{
    QSqlQuery q(db());
    // Strictly older than olderThan; housekeeping passes now minus the refresh grace.
    q.prepare(QStringLiteral("DELETE FROM tokens WHERE expires_at < :t"));
    q.bindValue(QStringLiteral(":t"), olderThan);
    run(q, "token purge");
}

// Returns the new group id, or 0 when the insert fails.
qint64 Storage::addGroup(qint64 operatorId, const QString &name, const QString &notes)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO address_groups (operator_id, name, notes) VALUES (:o, :n, :x) RETURNING id"));
    q.bindValue(QStringLiteral(":o"), operatorId);
    q.bindValue(QStringLiteral(":n"), name);
    q.bindValue(QStringLiteral(":x"), notes);
    if (!run(q, "group insert") || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Members are deleted first, then the group, as two separate statements; returns true only when
// the group row itself existed.
bool Storage::removeGroup(qint64 groupId)
{
    QSqlQuery c(db());
    c.prepare(QStringLiteral("DELETE FROM group_computers WHERE group_id = :g"));
    c.bindValue(QStringLiteral(":g"), groupId);
    run(c, "group computers delete");
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM address_groups WHERE id = :g"));
    q.bindValue(QStringLiteral(":g"), groupId);
    return run(q, "group delete") && q.numRowsAffected() > 0;
}

// Appends (id_remote, description) pairs ordered by id_remote.
static void fillComputers(QSqlDatabase d, Storage::Group &g)
{
    QSqlQuery c(d);
    c.prepare(QStringLiteral("SELECT id_remote, description FROM group_computers WHERE group_id = :g ORDER BY id_remote"));
    c.bindValue(QStringLiteral(":g"), g.id);
    if (run(c, "group computers"))
        while (c.next())
            g.computers << qMakePair(c.value(0).toString(), c.value(1).toString());
}

// Groups come back in id order, so the first is the operator's oldest, which handleAddToBook uses.
// The group query is read to the end before one member query runs per group.
QList<Storage::Group> Storage::groups(qint64 operatorId)
{
    QList<Group> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, operator_id, name, notes FROM address_groups WHERE operator_id = :o ORDER BY id"));
    q.bindValue(QStringLiteral(":o"), operatorId);
    if (!run(q, "group list"))
        return out;
    while (q.next()) {
        Group g;
        g.id = q.value(0).toLongLong();
        g.operatorId = q.value(1).toLongLong();
        g.name = q.value(2).toString();
        g.notes = q.value(3).toString();
        out << g;
    }
    for (Group &g : out)
        fillComputers(db(), g);
    return out;
}

std::optional<Storage::Group> Storage::group(qint64 groupId)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT id, operator_id, name, notes FROM address_groups WHERE id = :g"));
    q.bindValue(QStringLiteral(":g"), groupId);
    if (!run(q, "group lookup") || !q.next())
        return std::nullopt;
    Group g;
    g.id = q.value(0).toLongLong();
    g.operatorId = q.value(1).toLongLong();
    g.name = q.value(2).toString();
    g.notes = q.value(3).toString();
    fillComputers(db(), g);
    return g;
}

// Runs exec directly rather than run, so a failure, for example the computer already being in the
// group under the (group_id, id_remote) key, returns false without a log line.
bool Storage::addComputerToGroup(qint64 groupId, const QString &idRemote, const QString &description)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO group_computers (group_id, id_remote, description) VALUES (:g, :i, :d)"));
    q.bindValue(QStringLiteral(":g"), groupId);
    q.bindValue(QStringLiteral(":i"), idRemote);
    q.bindValue(QStringLiteral(":d"), description);
    return q.exec();
}

bool Storage::removeComputerFromGroup(qint64 groupId, const QString &idRemote)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM group_computers WHERE group_id = :g AND id_remote = :i"));
    q.bindValue(QStringLiteral(":g"), groupId);
    q.bindValue(QStringLiteral(":i"), idRemote);
    return run(q, "group computer delete") && q.numRowsAffected() > 0;
}

// Collects the distinct operator ids first, then loads each with operatorById; an operator deleted
// in between is skipped.
QList<Storage::Operator> Storage::booksContaining(const QString &idRemote)
{
    QList<Operator> out;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT DISTINCT o.id FROM operators o JOIN address_groups g ON g.operator_id = o.id "
                             "JOIN group_computers c ON c.group_id = g.id WHERE c.id_remote = :i ORDER BY o.id"));
    q.bindValue(QStringLiteral(":i"), idRemote);
    QList<qint64> ids;
    if (run(q, "books lookup"))
        while (q.next())
            ids << q.value(0).toLongLong();
    for (qint64 id : ids)
        if (auto o = operatorById(id))
            out << *o;
    return out;
}

// Removes the device from every group of that operator; true when at least one membership was
// deleted.
bool Storage::removeFromBook(qint64 operatorId, const QString &idRemote)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM group_computers WHERE id_remote = :i AND group_id IN "
                             "(SELECT id FROM address_groups WHERE operator_id = :o)"));
    q.bindValue(QStringLiteral(":i"), idRemote);
    q.bindValue(QStringLiteral(":o"), operatorId);
    return run(q, "book removal") && q.numRowsAffected() > 0;
}

// Returns the new session id, or 0 when the insert fails.
qint64 Storage::startSession(const QString &viewer, const QString &host)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO sessions (viewer, host, started_at) VALUES (:v, :h, :t) RETURNING id"));
    q.bindValue(QStringLiteral(":v"), viewer);
    q.bindValue(QStringLiteral(":h"), host);
    q.bindValue(QStringLiteral(":t"), nowSecs());
    if (!run(q, "session insert") || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Closes a session only while it is still open and only for the viewer and host it was started
// with; a second end or a mismatched pair returns false.
bool Storage::endSession(qint64 id, const QString &viewer, const QString &host, qint64 effectiveSeconds)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("UPDATE sessions SET ended_at = :t, effective_time = :e WHERE id = :i AND viewer = :v AND host = :h AND ended_at IS NULL"));
    q.bindValue(QStringLiteral(":t"), nowSecs());
    q.bindValue(QStringLiteral(":e"), effectiveSeconds);
    q.bindValue(QStringLiteral(":i"), id);
    q.bindValue(QStringLiteral(":v"), viewer);
    q.bindValue(QStringLiteral(":h"), host);
    return run(q, "session end") && q.numRowsAffected() > 0;
}

// Every text column is NOT NULL, so unset strings go through nn; a duplicate id fails on the
// primary key and returns false.
bool Storage::addMarketing(const Marketing &m)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO marketing_messages (id, event_code, url, occurrences, priority, message_type, receiver_type, "
                             "dt_start_utc, dt_end_utc, enabled, scheduling, version_remote_start, version_remote_end, device) "
                             "VALUES (:id, :ev, :url, :oc, :pr, :mt, :rt, :ds, :de, :en, :sc, :vs, :ve, :dv)"));
    q.bindValue(QStringLiteral(":id"), nn(m.id));
    q.bindValue(QStringLiteral(":ev"), nn(m.eventCode));
    q.bindValue(QStringLiteral(":url"), nn(m.url));
    q.bindValue(QStringLiteral(":oc"), m.occurrences);
    q.bindValue(QStringLiteral(":pr"), m.priority);
    q.bindValue(QStringLiteral(":mt"), m.messageType);
    q.bindValue(QStringLiteral(":rt"), m.receiverType);
    q.bindValue(QStringLiteral(":ds"), nn(m.startUtc));
    q.bindValue(QStringLiteral(":de"), nn(m.endUtc));
    q.bindValue(QStringLiteral(":en"), m.enabled ? 1 : 0);
    q.bindValue(QStringLiteral(":sc"), nn(m.scheduling));
    q.bindValue(QStringLiteral(":vs"), nn(m.versionStart));
    q.bindValue(QStringLiteral(":ve"), nn(m.versionEnd));
    q.bindValue(QStringLiteral(":dv"), nn(m.device));
    return run(q, "marketing insert");
}

bool Storage::removeMarketing(const QString &id)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("DELETE FROM marketing_messages WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    return run(q, "marketing delete") && q.numRowsAffected() > 0;
}

QList<Storage::Marketing> Storage::marketing()
{
    QList<Marketing> out;
    QSqlQuery q(db());
    // Highest priority first, ties broken by id.
    q.prepare(QStringLiteral("SELECT id, event_code, url, occurrences, priority, message_type, receiver_type, dt_start_utc, dt_end_utc, "
                             "enabled, scheduling, version_remote_start, version_remote_end, device FROM marketing_messages ORDER BY priority DESC, id"));
    // A failed query gives an empty list, indistinguishable from having no messages.
    if (!run(q, "marketing list"))
        return out;
    while (q.next()) {
        Marketing m;
        m.id = q.value(0).toString();
        m.eventCode = q.value(1).toString();
        m.url = q.value(2).toString();
        m.occurrences = q.value(3).toInt();
        m.priority = q.value(4).toInt();
        m.messageType = q.value(5).toInt();
        m.receiverType = q.value(6).toInt();
        m.startUtc = q.value(7).toString();
        m.endUtc = q.value(8).toString();
        m.enabled = q.value(9).toInt() != 0;
        m.scheduling = q.value(10).toString();
        m.versionStart = q.value(11).toString();
        m.versionEnd = q.value(12).toString();
        m.device = q.value(13).toString();
        out << m;
    }
    return out;
}
