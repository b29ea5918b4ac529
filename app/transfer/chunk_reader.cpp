/*
 * Produces a file's compressed chunks on a worker thread and hands them to the caller in ascending
 * order through a bounded queue. The constructor fixes the chunk count and a queue depth of at
 * least 1, start() launches the thread once from a given chunk, and take() pops the next chunk.
 * The worker and take() share m_ready and m_stop under m_mutex and wake each other through m_cv:
 * the worker waits while the queue is full, and take() waits while it is empty.
 */
#include "transfer/chunk_reader.h"

#include <QFile>

#include "transfer/chunk_codec.h"

ChunkReader::ChunkReader(const QString &path, qint64 fileSize, qint64 chunkLength, int depth)
    : m_path(path), m_fileSize(fileSize), m_chunkLength(chunkLength),
      m_count(chunk::chunkCount(fileSize, chunkLength)), m_depth(size_t(std::max(depth, 1)))
{
}

ChunkReader::~ChunkReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ChunkReader::start(qint64 first)
{
    // A second start() is ignored, so the first chunk cannot be changed once reading has begun.
    if (m_thread.joinable())
        return;
    m_next = first;
    m_thread = std::thread([this] { run(); });
}

void ChunkReader::run()
{
    QFile file(m_path);
    // A failed open is not fatal here: every chunk is then queued with empty data, and take()
    // turns that into none.
    const bool open = file.open(QIODevice::ReadOnly);
    qint64 n;
    {
        std::lock_guard lock(m_mutex);
        n = m_next;
    }
    for (; n <= m_count; ++n) {
        QByteArray data;
        const qint64 len = chunk::chunkSize(n, m_fileSize, m_chunkLength);
        if (open && file.seek((n - 1) * m_chunkLength)) {
            const QByteArray plain = file.read(len);
            // A short read also leaves data empty, so a file that shrank after the size was taken
            // yields none instead of a truncated chunk.
            if (plain.size() == len)
                data = chunk::compress(plain);
        }
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_stop || m_ready.size() < m_depth; });
        if (m_stop)
            return;
        m_ready.emplace_back(n, std::move(data));
        lock.unlock();
        m_cv.notify_all();
    }
}

std::optional<QByteArray> ChunkReader::take(qint64 n)
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable() || n < 1 || n > m_count)
        return std::nullopt;
    m_cv.wait(lock, [this] { return m_stop || !m_ready.empty(); });
    // A chunk other than n at the front stays queued and none is returned, so callers must ask in
    // strict order.
    if (m_ready.empty() || m_ready.front().first != n)
        return std::nullopt;
    QByteArray data = std::move(m_ready.front().second);
    m_ready.pop_front();
    lock.unlock();
    m_cv.notify_all();
    if (data.isEmpty())
        return std::nullopt;
    return data;
}
