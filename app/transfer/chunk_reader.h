#pragma once
#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

// Reads and compresses the chunks of a file ahead of the sending loop, on a
// thread of its own, so that the event loop only frames and sends. At most
// `depth` chunks wait at any time (memory stays flat whatever the file size).
class ChunkReader {
public:
    ChunkReader(const QString &path, qint64 fileSize, qint64 chunkLength, int depth = 4);
    ~ChunkReader();
    ChunkReader(const ChunkReader &) = delete;
    ChunkReader &operator=(const ChunkReader &) = delete;

    // Produces chunks first..last in order.
    void start(qint64 first);
    // The compressed chunk n (the next one in order), waiting for the reader
    // when it is behind; none when the file could not be read or n is not the
    // next chunk.
    std::optional<QByteArray> take(qint64 n);

private:
    void run();

    QString m_path;
    qint64 m_fileSize;
    qint64 m_chunkLength;
    qint64 m_count;
    size_t m_depth;
    qint64 m_next = 1;
    bool m_stop = false;
    std::deque<std::pair<qint64, QByteArray>> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
};
