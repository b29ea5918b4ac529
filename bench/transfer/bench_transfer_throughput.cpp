/*
 * Measures file-transfer throughput between two FileStreamCollection instances joined by LoopWire
 * objects in one process. The sending collection runs on its own thread. It first times one random
 * 60000-byte chunk through both chunk compressors. Then, for a compressible text file and an
 * incompressible random file of the given MiB, the viewer requests the file and the event loop
 * runs until its completed or failed callback quits it. It reports throughput against a fixed
 * 60000 B per 10 ms ceiling, CPU per chunk, peak RSS growth and whether the SHA-256 of the
 * received copy matches.
 */
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

static double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

#include "loop_wire.h"
#include "transfer/chunk_codec.h"
#include "transfer/file_stream_collection.h"

// Parses the kB figure from a line such as "VmHWM:   51234 kB": mid(6), trim, then take the first
// word. This is the process's peak resident size, so a before/after difference shows only growth
// of that peak. Returns 0 if the file cannot be read or has no such line.
static long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

static QByteArray sha(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

// Writes size bytes in 1 MiB blocks, with a shorter final block. The fixed seed 42 makes random
// files the same on every run. Text files repeat a 55-character line whose phase shifts with the
// remaining size.
static void writeFile(const QString &path, qint64 size, bool random)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator rng(42);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0; left -= block.size()) {
        if (random)
            rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        else
            for (int i = 0; i < block.size(); ++i)
                block[i] = "the quick brown fox jumps over the lazy dog 0123456789\n"[(i + left / 7) % 55];
        f.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // File size in MiB from the first argument, 100 by default.
    const qint64 mb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    // 60000 B every 10 ms is 6,000,000 B/s, which is about 5.72 MiB/s.
    const double ceilingMiB = 60000.0 / 0.010 / 1048576.0;
    std::printf("protocol ceiling: 60000 B per 10 ms = 6.00 MB/s (%.2f MiB/s)\n", ceilingMiB);
    {
        // One chunk through the codec: the stored-block path for data deflate
        // cannot shrink, next to the full deflate search.
        QByteArray plain(60000, Qt::Uninitialized);
        QRandomGenerator rng(7);
        rng.fillRange(reinterpret_cast<quint32 *>(plain.data()), plain.size() / 4);
        for (bool full : {true, false}) {
            QElapsedTimer c;
            c.start();
            qsizetype out = 0;
            // 200 runs, so nanoseconds divided by 200e6 give milliseconds per call.
            for (int i = 0; i < 200; ++i)
                out = (full ? chunk::compressFull(plain) : chunk::compress(plain)).size();
            std::printf("random 60000 B chunk, %s: %.3f ms, %lld B\n",
                        full ? "deflate level 6 search" : "compress (stored blocks)", c.nsecsElapsed() / 200e6,
                        qlonglong(out));
        }
    }
    for (bool random : {false, true}) {
        const QString src = dir.filePath(random ? QStringLiteral("random.bin") : QStringLiteral("text.bin"));
        writeFile(src, mb * 1048576, random);
        LoopWire vw(QStringLiteral("111111111"), QStringLiteral("111111111"));
        LoopWire hw(QStringLiteral("222222222"), QStringLiteral("333333333"));
        // The sending end runs on its own thread, as the other process would.
        QThread hostThread;
        FileStreamCollection viewer;
        // Allocated on the heap and destroyed by deleteLater when the thread finishes, so the
        // object dies on its own thread rather than on the main thread.
        auto *hostPtr = new FileStreamCollection;
        FileStreamCollection &host = *hostPtr;
        host.moveToThread(&hostThread);
        QObject::connect(&hostThread, &QThread::finished, hostPtr, &QObject::deleteLater);
        hostThread.start();
        vw.connectTo(&host);
        hw.connectTo(&viewer);
        viewer.setLink(&vw);
        host.setLink(&hw);
        viewer.tempFolder = dir.filePath(QStringLiteral("tmp"));
        QString done;
        viewer.completed = [&](const QString &, const QString &p) {
            done = p;
            app.quit();
        };
        viewer.failed = [&](const QString &, const QString &) { app.quit(); };
        const long rssBefore = peakRssKb();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer t;
        t.start();
        viewer.requestFile(src, dir.filePath(QStringLiteral("in")), QString());
        app.exec();
        const double secs = t.elapsed() / 1000.0;
        // MiB per second. Multiplying by 1.048576 gives MB/s, since 1 MiB is 1.048576 MB.
        const double mibs = double(mb) / secs;
        const double cpu = cpuSeconds() - cpuBefore;
        // Chunk count at 60000 B each. For 100 MiB, 104857600 / 60000 is about 1747.6 chunks, and
        // process CPU seconds over that count, times 1000, gives ms per chunk.
        const double chunks = double(mb) * 1048576.0 / 60000.0;
        const double workMs = cpu / chunks * 1000.0;
        // done stays empty when the failed callback ended the loop, so a failure reports FAILED
        // without a successful hash comparison.
        const bool ok = !done.isEmpty() && sha(done) == sha(src);
        std::printf("%-15s %lld MiB in %.2f s: %.2f MiB/s (%.2f MB/s) = %.0f %% of ceiling; peak RSS +%ld KiB; %s\n",
                    random ? "incompressible" : "compressible", mb, secs, mibs, mibs * 1.048576,
                    mibs / ceilingMiB * 100.0, peakRssKb() - rssBefore, ok ? "SHA-256 ok" : "FAILED");
        // Both ends' CPU per chunk (all threads). The sender reads and
        // compresses the next chunk during the pause, so this work no longer
        // adds to the 10 ms between chunks.
        std::printf("%-15s CPU %.2f ms per chunk (both ends, all threads)\n",
                    random ? "incompressible" : "compressible", workMs);
        // Stops and joins the sender thread before the QThread goes out of scope, because
        // destroying a running QThread is an error in Qt. Finishing the thread also triggers
        // deleteLater on the sender.
        hostThread.quit();
        hostThread.wait();
        // Removes the received copy and the source so the next pass starts from an empty folder.
        QFile::remove(done);
        QFile::remove(src);
    }
    return 0;
}
