// A bounded, deterministic run of the fuzz harness with mutated seed
// messages, for builds without libFuzzer.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include "../../fuzz/parse_messages_harness.h"
#include "core/logger.h"

class TestParseRandom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mutatedSeeds();
};

void TestParseRandom::mutatedSeeds()
{
    // Warnings of refused messages go to a file, not the test output.
    setAppLogger(Logger::create(QDir::tempPath() + QStringLiteral("/talvion-parse-random-logs")));
    const QString dir = qEnvironmentVariable("TALVION_SOURCE_DIR") + QStringLiteral("/fuzz/corpus");
    QList<QByteArray> seeds;
    for (const QString &name : QDir(dir).entryList(QDir::Files)) {
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        seeds << f.readAll();
    }
    QVERIFY(!seeds.isEmpty());
    const QByteArray tokens[] = {"|", QByteArray(1, '\0'), "B", "null", "-", "99999999999", "3|Mouse|", "0|", "6CUSTOM", "\xff\xfe",
                                 "\xc3\xa8", "3|Key|Press|", "0|ChangeActiveMonitor|", "0|Exec|CCall|", "{"};
    QRandomGenerator rng(20261215);
    for (int iter = 0; iter < 3000; ++iter) {
        QByteArray in = seeds[rng.bounded(seeds.size())];
        const int edits = 1 + rng.bounded(6);
        for (int e = 0; e < edits && !in.isEmpty(); ++e) {
            const int at = rng.bounded(in.size());
            switch (rng.bounded(5)) {
            case 0: in[at] = char(rng.bounded(256)); break;
            case 1: in.remove(at, 1 + rng.bounded(8)); break;
            case 2: in.insert(at, tokens[rng.bounded(int(std::size(tokens)))]); break;
            case 3: in.truncate(at + 1); break;
            default: in.append(seeds[rng.bounded(seeds.size())].mid(1)); break;
            }
        }
        fuzzharness::runOne(reinterpret_cast<const uint8_t *>(in.constData()), size_t(in.size()));
    }
    // Let every pending wait of the last parsers run out.
    QTest::qWait(800);
}

QTEST_MAIN(TestParseRandom)
#include "test_parse_random.moc"
