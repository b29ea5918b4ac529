#pragma once
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QVariant>

// The plain key-value store: one JSON file. Writes change the in-memory view
// at once and reach the disk shortly after through an atomic replace, so a
// crash never leaves a torn file. A corrupt file is set aside (kept beside the
// store as "<name>.corrupt-<time>") and the store starts empty.
class KeyValueStore : public QObject {
    Q_OBJECT
public:
    explicit KeyValueStore(QString path, QObject *parent = nullptr);
    ~KeyValueStore() override;

    // Loads the file; false only when it exists and cannot be read at all.
    bool open();
    bool isOpen() const { return m_open; }
    // Non-empty after open() set a corrupt file aside: what happened, for the log.
    QString recoveredProblem() const { return m_problem; }

    QVariant get(const QString &key) const;
    bool exists(const QString &key) const;
    void write(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void eraseAll();
    // Writes pending changes now; false (and lastError) when the disk refused.
    bool flush();
    void requestFlush();
    QString lastError() const { return m_error; }
    QString path() const { return m_path; }

private:
    QString m_path;
    QJsonObject m_data;
    bool m_open = false;
    bool m_dirty = false;
    QString m_problem;
    QString m_error;
    QTimer m_flushTimer;
};
