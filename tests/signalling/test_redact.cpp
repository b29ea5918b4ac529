/*
 * Data-driven test of redactSecrets: each row lists strings that must be gone from the output and
 * strings that must survive. The rows cover a flat JSON message, a secret inside an escaped JSON
 * string nested as a payload, non-JSON text with a quoted key and value, and text with nothing to
 * hide.
 */
#include <QtTest>

#include "signalling/redact.h"

class TestRedact : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void masks_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("login") << QStringLiteral("{\"msg\":\"login\",\"control\":\"abc123\",\"password_remote\":\"424242\",\"operator_pwd\":\"p\",\"token\":\"t9\",\"id_remote\":\"123\"}")
                               << QStringList{"abc123", "424242", "t9"} << QStringList{"login", "123", "id_remote"};
        // The password here sits inside a JSON string value, with escaped quotes, so it must be
        // found below the top-level object.
        QTest::newRow("nested payload") << QStringLiteral("{\"msg\":\"message\",\"payload\":\"{\\\"password_remote\\\":\\\"777777\\\",\\\"sdp\\\":\\\"v=0\\\"}\"}")
                                        << QStringList{"777777"} << QStringList{"v=0"};
        QTest::newRow("not json") << QStringLiteral("x \"password\":\"hunter2\", \"a\":1") << QStringList{"hunter2"} << QStringList{"x "};
        // With an empty hidden list only the kept check runs, so the text must come back with its
        // content intact.
        QTest::newRow("plain") << QStringLiteral("IDNOTFOUND") << QStringList{} << QStringList{"IDNOTFOUND"};
    }
    void masks()
    {
        QFETCH(QString, in);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, kept);
        // Each failing check prints the whole output with qPrintable, so a failure shows what was
        // left in it.
        const QString out = redactSecrets(in);
        for (const QString &h : hidden)
            QVERIFY2(!out.contains(h), qPrintable(out));
        for (const QString &k : kept)
            QVERIFY2(out.contains(k), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestRedact)
#include "test_redact.moc"
