/*
 * Tests the desktop runner's channel plumbing inside one process. The call helper opens the App
 * side of a MethodChannel by name and blocks on the reply, so whatever handler AppDelegate or a
 * plug-in has installed on the other side is checked synchronously. Deep-link tests cover a URL
 * buffered before launch, the case-insensitive scheme check, and forwarding once launched.
 * Keyboard tests map layout ids and names, and XKB layout, variant and group triples, to layout
 * codes. Single-instance tests hand URLs over a local socket named by SingleInstance::serverName,
 * including taking over a stale socket file. The last test covers registration of the generated
 * plug-ins.
 */
#include <QtTest>

#include <QApplication>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <qcoro/qcorotask.h>

#include "app_delegate.h"
#include "core/method_channel.h"
#include "keyboard_layout.h"
#include "plugin_registrant.h"
#include "single_instance.h"

// The runner's channels in process: deep links (pending URL, scheme test,
// forwarding), the keyboard-layout mapping, single-instance hand-over, and
// plug-in registration.
class TestChannels : public QObject {
    Q_OBJECT

    static MethodReply call(const QString &channel, const QString &method, const QVariant &args = {})
    {
        // A fresh App-side endpoint for each call. It lives only until QCoro::waitFor has returned
        // the reply.
        MethodChannel app(channel, MethodChannel::Side::App);
        return QCoro::waitFor(app.call(method, args));
    }

private Q_SLOTS:
    void pendingUrlAnswersFirstGetInitialUrlOnly()
    {
        AppDelegate delegate;
        // Before applicationDidFinishLaunching, an accepted URL is kept as the pending one rather
        // than sent.
        QVERIFY(delegate.handleUrl(QStringLiteral("talvionremote://connect?code=abc")));
        QCOMPARE(delegate.pendingDeepLinkUrl.value_or(QString()), QStringLiteral("talvionremote://connect?code=abc"));
        // A later one replaces it.
        QVERIFY(delegate.handleUrl(QStringLiteral("talvionremote://connect?code=xyz")));
        // After launch the pending URL is served through the deep-link channel.
        delegate.applicationDidFinishLaunching();

        // The first getInitialUrl returns the latest pending URL (xyz, because abc was replaced)
        // and clears it. The second still succeeds but carries no value.
        MethodReply first = call(AppDelegate::kDeepLinkChannel, QStringLiteral("getInitialUrl"));
        QVERIFY(first.ok());
        QCOMPARE(first.value.toString(), QStringLiteral("talvionremote://connect?code=xyz"));
        MethodReply second = call(AppDelegate::kDeepLinkChannel, QStringLiteral("getInitialUrl"));
        QVERIFY(second.ok());
        QVERIFY(!second.value.isValid() || second.value.isNull());
        QVERIFY(!delegate.pendingDeepLinkUrl);
    }

    void schemeTest_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        // The scheme is compared without regard to case, and it must start the string and match
        // exactly. "talvionremotex" and a scheme buried in an https path are both rejected.
        QTest::newRow("lower case") << "talvionremote://abc" << true;
        QTest::newRow("capitals") << "TALVIONREMOTE://abc" << true;
        QTest::newRow("mixed") << "TalvionRemote://open?code=1" << true;
        QTest::newRow("other scheme") << "https://example.com/talvionremote://x" << false;
        QTest::newRow("similar scheme") << "talvionremotex://abc" << false;
        QTest::newRow("no scheme") << "abc" << false;
        QTest::newRow("empty") << "" << false;
    }
    void schemeTest()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        AppDelegate delegate;
        QCOMPARE(delegate.handleUrl(url), accepted);
        QCOMPARE(delegate.pendingDeepLinkUrl.has_value(), accepted);
        if (accepted)
            QCOMPARE(*delegate.pendingDeepLinkUrl, url);   // the URL's text as received
    }

    void urlIsForwardedOnceTheChannelExists()
    {
        QStringList received;
        // The test plays the app side, recording each call as "method url", with the url taken
        // from the "url" entry of a map argument.
        MethodChannel app(AppDelegate::kDeepLinkChannel, MethodChannel::Side::App);
        app.setMethodCallHandler([&received](const QString &method, const QVariant &args, const MethodResponder &r) {
            received.append(method + QLatin1Char(' ') + args.toMap().value(QStringLiteral("url")).toString());
            r.success();
        });
        QWidget window;
        AppDelegate delegate;
        delegate.setMainWindow(&window);
        // Once launched, each accepted URL is sent as an onUrlOpened call instead of being
        // buffered. The mailto URL is dropped, so exactly two calls arrive, in order.
        delegate.applicationDidFinishLaunching();
        delegate.openUrls({QStringLiteral("mailto:x@example.com"), QStringLiteral("TalvionRemote://one"),
                           QStringLiteral("talvionremote://two")});
        // Delivery is asynchronous, so the event loop is spun for up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
        QCOMPARE(received, (QStringList{QStringLiteral("onUrlOpened TalvionRemote://one"),
                                        QStringLiteral("onUrlOpened talvionremote://two")}));
        QVERIFY(!delegate.pendingDeepLinkUrl);
        QVERIFY(window.isVisible());   // brought to the front
        // Clearing the handler stops it from referring to the local list after this test returns.
        app.setMethodCallHandler({});
    }

    void unknownMethodsAndGoneDelegate()
    {
        {
            AppDelegate delegate;
            delegate.applicationDidFinishLaunching();
            QCOMPARE(call(AppDelegate::kDeepLinkChannel, QStringLiteral("other")).kind, MethodReply::Kind::NotImplemented);
            // The keyboard channel also answers NotImplemented for an unknown method.
            QCOMPARE(call(AppDelegate::kKeyboardChannel, QStringLiteral("other")).kind, MethodReply::Kind::NotImplemented);
            delegate.handleUrl(QStringLiteral("talvionremote://late"));   // forwarded, not pending
        }
        // The handler holds the delegate weakly: without it, no value.
        MethodReply r = call(AppDelegate::kDeepLinkChannel, QStringLiteral("getInitialUrl"));
        // With the delegate destroyed, getInitialUrl still succeeds, with a null value rather than
        // an error, so callers must handle null.
        QVERIFY(r.ok());
        QVERIFY(r.value.isNull());
    }

    void layoutCodes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // The French-PC forms ("French-PC", "FrenchPC") win over plain French. The name alone can
        // also give FR ("Français" or text starting "French").
        QTest::newRow("French-PC beats French") << "com.apple.keylayout.French-PC" << "French - PC" << "FR-PC";
        QTest::newRow("FrenchPC") << "x.FrenchPC" << "" << "FR-PC";
        QTest::newRow("French") << "com.apple.keylayout.French" << "French" << "FR";
        QTest::newRow("name Français") << "x.ABC" << "Français" << "FR";
        QTest::newRow("name French") << "x.ABC" << "French (Macintosh)" << "FR";
        // Precedence does not follow position in the id: Italian beats US, and US beats French-PC.
        QTest::newRow("Italian and US") << "x.Italian.US" << "" << "IT";
        QTest::newRow("Italian") << "com.apple.keylayout.Italian-Pro" << "Italian" << "IT";
        QTest::newRow("US") << "com.apple.keylayout.US" << "U.S." << "US";
        QTest::newRow("US before French-PC") << "x.US.French-PC" << "" << "US";
        // Matching is case-sensitive, and any unrecognised layout maps to "Unknown".
        QTest::newRow("German") << "com.apple.keylayout.German" << "German" << "Unknown";
        QTest::newRow("case matters") << "x.us" << "" << "Unknown";
    }
    void layoutCodes()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(KeyboardLayout::layoutCode({id, name}), code);
    }

    void xkbLayouts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("code");
        QTest::newRow("us") << "us" << "" << "English (US)" << "US";
        QTest::newRow("us intl") << "us" << "intl" << "English (US, intl., with dead keys)" << "US";
        QTest::newRow("it") << "it" << "" << "Italian" << "IT";
        // Plain fr and the oss variant count as PC AZERTY, while fr mac and Swiss French give FR.
        // Every us variant gives US.
        QTest::newRow("fr (PC AZERTY)") << "fr" << "" << "French" << "FR-PC";
        QTest::newRow("fr oss") << "fr" << "oss" << "French (alt.)" << "FR-PC";
        QTest::newRow("fr mac") << "fr" << "mac" << "French (Macintosh)" << "FR";
        QTest::newRow("ch fr") << "ch" << "fr" << "French (Switzerland)" << "FR";
        QTest::newRow("de") << "de" << "" << "German" << "Unknown";
        QTest::newRow("ru") << "ru" << "" << "Russian" << "Unknown";
    }
    void xkbLayouts()
    {
        QFETCH(QString, layout);
        QFETCH(QString, variant);
        QFETCH(QString, group);
        QFETCH(QString, code);
        QCOMPARE(KeyboardLayout::layoutCode(KeyboardLayout::fromXkb(layout, variant, group)), code);
    }

    void singleInstanceHandOver()
    {
        SingleInstance first;
        QVERIFY(first.listen());
        SingleInstance second;
        // The first listener holds the name, so a second listen fails.
        QVERIFY(!second.listen());   // the name is taken
        QSignalSpy spy(&first, &SingleInstance::urlsReceived);
        // handOver blocks until its time-out or delivery, so it runs on another thread while QTRY
        // spins the main event loop that the listener needs in order to receive.
        auto done = std::async(std::launch::async, []() {
            return SingleInstance::handOver({QStringLiteral("talvionremote://handed")}, 5000);
        });
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{QStringLiteral("talvionremote://handed")});
        // handOver reports success only after the URLs have arrived.
        QVERIFY(done.get());
    }

    void oversizedHandOverIsDropped()
    {
        SingleInstance first;
        QVERIFY(first.listen());
        QSignalSpy spy(&first, &SingleInstance::urlsReceived);
        auto done = std::async(std::launch::async, []() {
            // A single URL of kMaxMessage characters is over the limit: the sender gets false and
            // no signal is emitted.
            return SingleInstance::handOver({QString(SingleInstance::kMaxMessage, QLatin1Char('a'))}, 3000);
        });
        // Polls the future without blocking, so the listener's event loop keeps running while the
        // hand-over times out or is refused.
        QTRY_VERIFY_WITH_TIMEOUT(done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready, 10000);
        QVERIFY(!done.get());
        QCOMPARE(spy.count(), 0);
    }

    void staleSocketIsReplaced()
    {
        // A run that crashed leaves its socket file behind; the next start takes over.
        const QByteArray path = QFile::encodeName(SingleInstance::serverName());
        QFile::remove(QString::fromLocal8Bit(path));
        // Binds a raw Unix socket at the instance's path and closes it without unlinking. This
        // leaves a socket file that nobody listens on; strncpy leaves room for the terminator in
        // the zeroed address.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
        ::close(fd);
        QVERIFY(QFile::exists(QString::fromLocal8Bit(path)));
        SingleInstance next;
        // listen must replace the stale file instead of treating the name as taken.
        QVERIFY(next.listen());
    }

    void desktopEventsPluginIsRegistered()
    {
        registerGeneratedPlugins();
        QVERIFY(registeredPlugins().contains(QStringLiteral("TalvionRemoteDesktopEventsPlugin")));
        // The plug-in's own channel name must answer getPlatformVersion once registration has run.
        const MethodReply r = call(QStringLiteral("talvion_remote_desktop_events"), QStringLiteral("getPlatformVersion"));
        QVERIFY2(r.kind == MethodReply::Kind::Success, "the plug-in answers on its channel");
    }
};

QTEST_MAIN(TestChannels)
#include "test_channels.moc"
