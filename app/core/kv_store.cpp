/*
 * Keeps a JSON object in memory as the live copy of one settings file and writes it back whole
 * through QSaveFile. open() loads the file once, and sets a corrupt or non-object file aside under
 * a timestamped name. get and exists read only the in-memory object. write, remove and eraseAll
 * mark it dirty and start a 20 ms single-shot timer, whose timeout, an explicit flush() or the
 * destructor serializes the object compactly and commits it in one replace.
 */
#include "core/kv_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

KeyValueStore::KeyValueStore(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    // Single-shot plus the isActive check in requestFlush batch a burst of changes into one disk
    // write: ten writes within 20 ms of the first give a single flush.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(20);
    connect(&m_flushTimer, &QTimer::timeout, this, [this]() { flush(); });
}

KeyValueStore::~KeyValueStore()
{
    if (m_dirty)
        flush();
}

bool KeyValueStore::open()
{
    // A second open() keeps the in-memory data, which may already hold unsaved changes, instead of
    // rereading the file.
    if (m_open)
        return true;
    QFile f(m_path);
    // A missing file is a normal first run: the store opens empty and the file appears on the
    // first flush.
    if (!f.exists()) {
        m_open = true;
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(m_path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // Valid JSON whose top level is an array or a scalar also falls through to the corrupt path
    // below.
    if (err.error == QJsonParseError::NoError && doc.isObject()) {
        m_data = doc.object();
        m_open = true;
        return true;
    }
    const QString aside = m_path + QStringLiteral(".corrupt-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    // If the rename fails, the unreadable file stays where it is and the next flush replaces it.
    const bool moved = QFile::rename(m_path, aside);
    m_problem = QStringLiteral("settings store %1 is unreadable (%2); %3, starting empty")
                    .arg(m_path, err.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object") : err.errorString(),
                         moved ? QStringLiteral("kept as ") + aside : QStringLiteral("could not set it aside"));
    m_data = {};
    m_open = true;
    return true;
}

QVariant KeyValueStore::get(const QString &key) const
{
    const QJsonValue v = m_data.value(key);
    // A JSON null counts as absent, so for it get returns an invalid QVariant and exists returns
    // false.
    if (v.isUndefined() || v.isNull())
        return {};
    return v.toVariant();
}

bool KeyValueStore::exists(const QString &key) const
{
    const QJsonValue v = m_data.value(key);
    return !v.isUndefined() && !v.isNull();
}

void KeyValueStore::write(const QString &key, const QVariant &value)
{
    m_data.insert(key, QJsonValue::fromVariant(value));
    m_dirty = true;
    requestFlush();
}

void KeyValueStore::remove(const QString &key)
{
    // Removing a missing key changes nothing and schedules no write.
    if (!m_data.contains(key))
        return;
    m_data.remove(key);
    m_dirty = true;
    requestFlush();
}

void KeyValueStore::eraseAll()
{
    m_data = {};
    m_dirty = true;
    requestFlush();
}

void KeyValueStore::requestFlush()
{
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

bool KeyValueStore::flush()
{
    // Stopping the timer first keeps an already pending timeout from running a second flush right
    // after this one.
    m_flushTimer.stop();
    if (!m_dirty)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(m_path, f.errorString());
        return false;
    }
    const QByteArray bytes = QJsonDocument(m_data).toJson(QJsonDocument::Compact);
    // On failure m_dirty stays true, so a later flush, from the timer, a caller or the destructor,
    // writes the whole object again.
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(m_path, f.errorString());
        return false;
    }
    m_dirty = false;
    return true;
}
