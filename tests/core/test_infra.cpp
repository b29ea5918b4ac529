// Registry, observables, method channels, lenient numbers, ordered JSON, configuration.
#include <QtTest>

#include <QCoroTask>
#include <QTemporaryFile>

#include "core/app_config.h"
#include "core/json_util.h"
#include "core/method_channel.h"
#include "core/observable.h"
#include "core/registry.h"

namespace infra_test {
struct Tracked {
    QStringList *events;
    QString name;
    void onInit() { *events << name + QStringLiteral(":init"); }
    void onClose() { *events << name + QStringLiteral(":close"); }
};
struct Plain {
    int v = 7;
};
} // namespace infra_test
using namespace infra_test;

class TestInfra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected event list at the end shows when the registry calls the hooks: onInit on each
    // put, and onClose on replacement, on remove and on clear.
    void registryByTypeAndTag()
    {
        QStringList ev;
        Registry &r = Registry::instance();
        // Two Tracked objects are stored under different tags. The untagged lookup below finds
        // neither, so each tag is its own slot.
        r.put(std::make_unique<Tracked>(Tracked{&ev, QStringLiteral("a")}), QStringLiteral("111"));
        r.put(std::make_unique<Tracked>(Tracked{&ev, QStringLiteral("b")}), QStringLiteral("222"));
        // Plain has no onInit or onClose, yet the registry still stores it, and it is found with
        // no tag.
        r.put(std::make_unique<Plain>());
        QCOMPARE(r.find<Tracked>(QStringLiteral("111"))->name, QStringLiteral("a"));
        QCOMPARE(r.find<Tracked>(QStringLiteral("222"))->name, QStringLiteral("b"));
        QVERIFY(!r.find<Tracked>());
        QCOMPARE(r.find<Plain>()->v, 7);
        // Replacing a tag closes the old object first.
        r.put(std::make_unique<Tracked>(Tracked{&ev, QStringLiteral("c")}), QStringLiteral("111"));
        // remove reports true only while the tag holds an object. Removing "b" is what puts
        // b:close into the event list.
        QVERIFY(r.remove<Tracked>(QStringLiteral("222")));
        QVERIFY(!r.remove<Tracked>(QStringLiteral("222")));
        int made = 0;
        // findOrPut calls the factory only when nothing is stored for the type and tag. Plain was
        // put above, so made stays 0.
        r.findOrPut<Plain>({}, [&] { ++made; return std::make_unique<Plain>(); });
        QCOMPARE(made, 0);
        // By now "a" has been replaced and "b" removed, so clear closes only "c", giving the last
        // c:close.
        r.clear();
        // a:close comes before c:init, so replacing a tag closes the old object before the new one
        // is initialised.
        QCOMPARE(ev, (QStringList{QStringLiteral("a:init"), QStringLiteral("b:init"), QStringLiteral("a:close"),
                                  QStringLiteral("c:init"), QStringLiteral("b:close"), QStringLiteral("c:close")}));
    }

    void observableNotifiesOnChangeOnly()
    {
        // The watcher fires only on a real change. Setting "0" over "0" is silent, "0" to "1"
        // fires, and "1" again is silent, so calls ends at 1.
        Observable<QString> o(QStringLiteral("0"));
        QObject ctx;
        int calls = 0;
        o.watch(&ctx, [&] { ++calls; });
        o.set(QStringLiteral("0"));
        o.set(QStringLiteral("1"));
        o.set(QStringLiteral("1"));
        QCOMPARE(calls, 1);
        QCOMPARE(o.get(), QStringLiteral("1"));
    }

    void channelRepliesOnceAndAsynchronously()
    {
        // Both ends use the name "test/ch", one as Native and one as App, so the App side's calls
        // reach the Native handler.
        MethodChannel native(QStringLiteral("test/ch"), MethodChannel::Side::Native);
        MethodChannel app(QStringLiteral("test/ch"), MethodChannel::Side::App);
        native.setMethodCallHandler([](const QString &m, const QVariant &args, const MethodResponder &r) {
            if (m == QLatin1String("echo")) {
                r.success(args);
                r.success(QStringLiteral("second reply is ignored"));
            } else if (m == QLatin1String("fail")) {
                r.error(QStringLiteral("E"), QStringLiteral("bad"));
            } else if (m == QLatin1String("drop")) {
                // never answered: the dropped responder answers not-implemented
            } else {
                r.notImplemented();
            }
        });
        QList<MethodReply> replies;
        app.invokeMethod(QStringLiteral("echo"), 5, [&](const MethodReply &r) { replies << r; });
        // invokeMethod returns before its callback runs, so the reply only arrives once the event
        // loop turns, hence the polling compare.
        QVERIFY(replies.isEmpty());   // nothing synchronous
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), 1, 2000);
        QCOMPARE(replies[0].value.toInt(), 5);
        // After a short extra wait the count is still 1, so the handler's second success was
        // dropped.
        QTest::qWait(20);
        QCOMPARE(replies.size(), 1);

        // waitFor spins the event loop until the channel call's task completes, so the reply can
        // arrive without a callback.
        const MethodReply err = QCoro::waitFor(app.call(QStringLiteral("fail")));
        QCOMPARE(err.kind, MethodReply::Kind::Error);
        QCOMPARE(err.errorCode, QStringLiteral("E"));
        QCOMPARE(QCoro::waitFor(app.call(QStringLiteral("nope"))).kind, MethodReply::Kind::NotImplemented);
        // If the dropped responder did not answer by itself, this wait would never end.
        QCOMPARE(QCoro::waitFor(app.call(QStringLiteral("drop"))).kind, MethodReply::Kind::NotImplemented);

        // Notifications the other way; no handler means not implemented.
        MethodChannel lonely(QStringLiteral("test/none"), MethodChannel::Side::App);
        // Nothing is registered as Native on "test/none", and the call still completes with
        // not-implemented.
        QCOMPARE(QCoro::waitFor(lonely.call(QStringLiteral("x"))).kind, MethodReply::Kind::NotImplemented);
        native.setMethodCallHandler({});
    }

    void lenientNumbers_data()
    {
        QTest::addColumn<QJsonValue>("in");
        QTest::addColumn<qint64>("out");
        QTest::addColumn<bool>("ok");
        // Reals are truncated toward zero (3.9 to 3, -2.5 to -2), and text is trimmed and then
        // parsed ("7.8" to 7). Partly numeric text, bools and null give no value.
        QTest::newRow("int") << QJsonValue(42) << qint64(42) << true;
        QTest::newRow("real truncated") << QJsonValue(3.9) << qint64(3) << true;
        QTest::newRow("negative real") << QJsonValue(-2.5) << qint64(-2) << true;
        QTest::newRow("numeric text") << QJsonValue(QStringLiteral(" 120000 ")) << qint64(120000) << true;
        QTest::newRow("real text") << QJsonValue(QStringLiteral("7.8")) << qint64(7) << true;
        QTest::newRow("garbage") << QJsonValue(QStringLiteral("12a")) << qint64(0) << false;
        QTest::newRow("bool") << QJsonValue(true) << qint64(0) << false;
        QTest::newRow("null") << QJsonValue() << qint64(0) << false;
    }
    void lenientNumbers()
    {
        QFETCH(QJsonValue, in);
        QFETCH(qint64, out);
        QFETCH(bool, ok);
        // lenientInt returns an optional. The value is checked only in rows where one is expected.
        const auto r = json::lenientInt(in);
        QCOMPARE(r.has_value(), ok);
        if (ok)
            QCOMPARE(*r, out);
    }

    void orderedJsonKeepsOrder()
    {
        OrderedJson o;
        // add returns the object, so calls chain. toString keeps insertion order z, a, m rather
        // than sorting, escapes the quote, and writes an empty QJsonValue as null.
        o.add(QStringLiteral("z"), 1).add(QStringLiteral("a"), QStringLiteral("x\"y")).add(QStringLiteral("m"), QJsonValue());
        QCOMPARE(o.toString(), QStringLiteral("{\"z\":1,\"a\":\"x\\\"y\",\"m\":null}"));
    }

    void configFromFileWithDefaults()
    {
        QTemporaryFile f;
        QVERIFY(f.open());
        // The JSON escapes "\/" decode to "/", as the compare below shows. reload reads the file
        // named by TALVION_CONFIG.
        f.write("{\"signalling_url\":\"https:\\/\\/127.0.0.1:9\\/socket\\/websocket\",\"ice_local_addresses\":[\"127.0.0.1\"]}");
        f.flush();
        qputenv("TALVION_CONFIG", f.fileName().toUtf8());
        AppConfig::reload();
        QCOMPARE(AppConfig::instance().signallingUrl(), QStringLiteral("https://127.0.0.1:9/socket/websocket"));
        QCOMPARE(AppConfig::instance().iceLocalAddresses(), QStringList{QStringLiteral("127.0.0.1")});
        // Keys missing from the file take defaults. restBase uses port 8443 although
        // signalling_url names port 9, so it is not derived from that URL.
        QCOMPARE(AppConfig::instance().controlSuffix().size(), 17);
        QCOMPARE(AppConfig::instance().restBase(), QStringLiteral("https://127.0.0.1:8443/rest"));

        QTemporaryFile bad;
        QVERIFY(bad.open());
        bad.write("{not json");
        bad.flush();
        qputenv("TALVION_CONFIG", bad.fileName().toUtf8());
        AppConfig::reload();
        // A file that fails to parse leaves a load error, and the values fall back to defaults.
        QVERIFY(!AppConfig::instance().loadError().isEmpty());
        QCOMPARE(AppConfig::instance().site(), QStringLiteral("https://127.0.0.1:8443"));
        // Unsetting the variable and reloading puts back the default configuration for the rest of
        // the process.
        qunsetenv("TALVION_CONFIG");
        AppConfig::reload();
    }
};

QTEST_MAIN(TestInfra)
#include "test_infra.moc"
