// The app-side client TalvionRemoteDesktopEvents against the registered
// plug-in (recording backend) and against failing native handlers.
#include <QtTest>

#include <QCoroTask>

#include "backends/recording/recording_backend.h"
#include "control/talvion_remote_desktop_events.h"
#include "core/method_channel.h"
#include "desktop_events/native_log.h"
#include "desktop_events/plugin.h"
#include "talvion_remote_desktop_events_plugin.h"

using namespace desktop_events;
using Client = TalvionRemoteDesktopEvents;

namespace {
// QCoro's waitFor does not carry exceptions out; catch them inside.
struct Outcome {
    bool thrown = false;
    // kind, method and message mean something only when thrown is true.
    DesktopEventsError::Kind kind = DesktopEventsError::Kind::PlatformFailure;
    QString method;
    QString message;
};

// The task is awaited inside a coroutine so that a DesktopEventsError is caught and turned into
// fields. Other exception types are not caught.
template <typename T>
QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task)
{
    Outcome o;
    try {
        co_await task;
    } catch (const DesktopEventsError &e) {
        o = {true, e.kind(), e.method(), e.message()};
    }
    co_return o;
}
}

class TestDesktopEventsClient : public QObject {
    Q_OBJECT

    RecordingBackend *m_backend = nullptr;

    // This returns the registered plug-in, or null after unregistering.
    TalvionRemoteDesktopEventsPlugin *plugin() { return talvionRemoteDesktopEventsPlugin(); }

    // Lets queued channel traffic run (bounded).
    void settle() { QTest::qWait(30); }

private Q_SLOTS:
    // Native log output is silenced and a fresh RecordingBackend is registered. Ownership moves to
    // the registration, and m_backend keeps a raw pointer used until cleanup unregisters.
    void init()
    {
        setNativeLogSink([](const QString &) {});
        auto backend = std::make_unique<RecordingBackend>();
        m_backend = backend.get();
        talvionRemoteDesktopEventsRegisterWithBackend(std::move(backend));
    }

    // Undoing the registration, the key handler and the log sink stops one test's state from
    // reaching the next.
    void cleanup()
    {
        talvionRemoteDesktopEventsUnregister();
        Client::setNativeKeyEventHandler({});
        setNativeLogSink({});
    }

    void registrationPicksTheBackendAtRunTime()
    {
        talvionRemoteDesktopEventsUnregister();
        QVERIFY(!talvionRemoteDesktopEventsPlugin());
        qputenv("TALVION_DESKTOP_BACKEND", "recording");
        talvionRemoteDesktopEventsRegister();
        auto *first = talvionRemoteDesktopEventsPlugin();
        QVERIFY(first);
        QCOMPARE(first->backend().name(), QStringLiteral("recording"));
        // A second register keeps the first plug-in, so the pointer is unchanged.
        talvionRemoteDesktopEventsRegister(); // once per run
        QCOMPARE(talvionRemoteDesktopEventsPlugin(), first);
        QCOMPARE(QCoro::waitFor(Client::screenSize()), std::optional<QString>(QStringLiteral("1512:982")));
        qunsetenv("TALVION_DESKTOP_BACKEND");
        // Without the environment variable the backend created is "x11".
        auto chosen = talvionRemoteDesktopEventsCreateBackend();
        QCOMPARE(chosen->name(), QStringLiteral("x11"));
    }

    void injection()
    {
        QCoro::waitFor(Client::moveMouse(10, 20));
        QCoro::waitFor(Client::dragMouse(11, 21));
        QCoro::waitFor(Client::clickMouse(12, 22, QStringLiteral("Down"), QStringLiteral("Right")));
        QCoro::waitFor(Client::wheelMouse(0, 0, 4));
        QCoro::waitFor(Client::keyboardClick(0, QStringLiteral("Down")));
        // The "wait 10" entries recorded by the calls above are dropped, so only input events are
        // compared.
        m_backend->events.removeAll(QStringLiteral("wait 10"));
        QCoro::waitFor(Client::keyboardClickCommandPressed());
        // Move, drag and the right-button down map to mouse events 5, 6 and 3, each with click
        // count 1. The command-pressed click nests 48 inside 55: 55 down, 48 down, 48 up, 55 up.
        QCOMPARE(m_backend->events,
                 (QStringList{"mouse 5 at 10,20 click 1", "mouse 6 at 11,21 click 1", "mouse 3 at 12,22 click 1",
                              "scroll 4", "key 0 down", "key 55 down", "key 48 down", "key 48 up", "key 55 up"}));
    }

    void queries()
    {
        m_backend->pointer = QPointF(7, 8.5);
        // Coordinates are written with one decimal as "x:y". A screen entry reads
        // "1@1512:982:0:0:2.0".
        QCOMPARE(QCoro::waitFor(Client::getMouseCoords()), std::optional<QString>(QStringLiteral("7.0:8.5")));
        QCOMPARE(QCoro::waitFor(Client::screenSize()), std::optional<QString>(QStringLiteral("1512:982")));
        QCOMPARE(QCoro::waitFor(Client::screenList()), QStringList{QStringLiteral("1@1512:982:0:0:2.0")});
        QCOMPARE(QCoro::waitFor(Client::hasAXIsProcessTrusted()), std::optional<bool>(true));
        QCOMPARE(QCoro::waitFor(Client::hasScreenAccess()), std::optional<bool>(true));
        QCOMPARE(QCoro::waitFor(Client::startCmdTabInterception()), std::optional<bool>(true));
        QCoro::waitFor(Client::stopCmdTabInterception());
        // After stop, no client holds cmd-tab interception.
        QCOMPARE(plugin()->cmdTabInterceptionClients(), 0);
        QCoro::waitFor(Client::setScreenAccess());
        QCoro::waitFor(Client::setFullAccessDisk());
        QCoro::waitFor(Client::setAXIsProcessTrusted());
        QVERIFY(m_backend->events.contains(QStringLiteral("settings accessibility")));
    }

    void mousePath()
    {
        // Only a file-manager window yields a path. An application window or no window gives
        // nullopt.
        m_backend->window = {WindowUnderPointer::Kind::Application, {}};
        QCOMPARE(QCoro::waitFor(Client::getMousePath()), std::nullopt);
        m_backend->window = {WindowUnderPointer::Kind::None, {}};
        QCOMPARE(QCoro::waitFor(Client::getMousePath()), std::nullopt);
        m_backend->window = {WindowUnderPointer::Kind::FileManager, QStringLiteral("/srv/share/")};
        QCOMPARE(QCoro::waitFor(Client::getMousePath()), std::optional<QString>(QStringLiteral("/srv/share/")));
    }

    void finderControl()
    {
        // "1" is returned while the backend has a file-manager answer, and "0" after it is reset.
        QCOMPARE(QCoro::waitFor(Client::getFinderControl()), QStringLiteral("1"));
        m_backend->fileManagerAnswer.reset();
        QCOMPARE(QCoro::waitFor(Client::getFinderControl()), QStringLiteral("0"));
    }

    void lockScreenIsNotAwaited()
    {
        // lockScreen is fire-and-forget: it returns before the backend records anything.
        Client::lockScreen();
        QVERIFY(m_backend->events.isEmpty()); // sent, not yet handled
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->events, QStringList{QStringLiteral("lock")}, 5000);
    }

    void darkFlagThroughTheAddress()
    {
        const auto address = QCoro::waitFor(Client::getPlatformThemeAutomatic());
        QVERIFY(address.has_value());
        // readDarkFlag reads through the address it was given, so the later setDark is seen
        // without a new call.
        QVERIFY(!Client::readDarkFlag(*address));
        m_backend->setDark(true);
        QVERIFY(Client::readDarkFlag(*address));
    }

    void platformFailures()
    {
        // The plug-in is removed and replaced by a Native handler that fails every call with
        // FAILED/boom.
        talvionRemoteDesktopEventsUnregister();
        MethodChannel native(QString::fromLatin1(Client::channelName), MethodChannel::Side::Native);
        native.setMethodCallHandler([](const QString &, const QVariant &, const MethodResponder &r) {
            r.error(QStringLiteral("FAILED"), QStringLiteral("boom"));
        });
        // Swallowed.
        QCoro::waitFor(Client::clickMouse(1, 2, QStringLiteral("Down"), QStringLiteral("Left")));
        QCoro::waitFor(Client::wheelMouse(1, 2, 3));
        QCoro::waitFor(Client::moveMouse(1, 2));
        QCoro::waitFor(Client::dragMouse(1, 2));
        QCoro::waitFor(Client::setFullAccessDisk());
        QCoro::waitFor(Client::setAXIsProcessTrusted());
        QCoro::waitFor(Client::setScreenAccess());
        // Like the mouse and settings calls above, getMousePath hides the failure and yields
        // nullopt.
        QCOMPARE(QCoro::waitFor(Client::getMousePath()), std::nullopt);
        // Passed to the caller.
        Outcome o = QCoro::waitFor(outcomeOf(Client::keyboardClick(1, QStringLiteral("Down"))));
        // keyboardClick passes the failure on, carrying the handler's message and its own method
        // name.
        QVERIFY(o.thrown);
        QCOMPARE(o.kind, DesktopEventsError::Kind::PlatformFailure);
        QCOMPARE(o.message, QStringLiteral("boom"));
        QCOMPARE(o.method, QStringLiteral("keyboardClick"));
        QVERIFY(QCoro::waitFor(outcomeOf(Client::screenList())).thrown);
        QVERIFY(QCoro::waitFor(outcomeOf(Client::stopCmdTabInterception())).thrown);

        // No plug-in at all: not implemented reaches the caller even for
        // the mouse calls.
        native.setMethodCallHandler({});
        // With no Native handler the call gets not-implemented, which even moveMouse throws.
        o = QCoro::waitFor(outcomeOf(Client::moveMouse(1, 2)));
        QVERIFY(o.thrown);
        QCOMPARE(o.kind, DesktopEventsError::Kind::NotImplemented);
        QCOMPARE(QCoro::waitFor(Client::getMousePath()), std::nullopt);
    }

    void notificationsReachOnlyTheLastHandler()
    {
        QStringList first, second;
        QList<std::optional<QVariantMap>> secondArgs;
        // Setting a handler replaces the earlier one. Only the second handler should see the
        // events below.
        Client::setNativeKeyEventHandler([&](const QString &m, const std::optional<QVariantMap> &) -> QCoro::Task<void> {
            first.append(m);
            co_return;
        });
        Client::setNativeKeyEventHandler(
            [&](const QString &m, const std::optional<QVariantMap> &args) -> QCoro::Task<void> {
                second.append(m);
                secondArgs.append(args);
                co_return;
            });
        QVERIFY(QCoro::waitFor(Client::startCmdTabInterception()).value_or(false));
        // Flags-changed on key 55 reports the command state with isDown, and key-down on 48
        // reports a cmd-tab "down".
        m_backend->sink->handleTapEvent(TapEventType::FlagsChanged, 55, true);
        m_backend->sink->handleTapEvent(TapEventType::KeyDown, 48, true);
        QTRY_COMPARE_WITH_TIMEOUT(second.size(), 2, 5000);
        // The extra wait gives any late delivery to the first handler a chance to show up before
        // checking it stayed empty.
        settle();
        QVERIFY(first.isEmpty());
        QCOMPARE(second, (QStringList{"onInterceptedCommandState", "onInterceptedCmdTab"}));
        QCOMPARE(secondArgs[0], std::optional<QVariantMap>(QVariantMap{{"isDown", true}}));
        QCOMPARE(secondArgs[1], std::optional<QVariantMap>(QVariantMap{{"type", "down"}}));

        // A call without a map hands the handler none; the call is answered.
        MethodChannel native(QString::fromLatin1(Client::channelName), MethodChannel::Side::Native);
        MethodReply reply;
        bool answered = false;
        // The argument 5 is not a map, so the handler receives nullopt. The call is still answered
        // with success.
        native.invokeMethod(QStringLiteral("somethingElse"), 5, [&](const MethodReply &r) {
            reply = r;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QVERIFY(reply.ok());
        QCOMPARE(second.last(), QStringLiteral("somethingElse"));
        QCOMPARE(secondArgs.last(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEventsClient)
#include "test_desktop_events_client.moc"
