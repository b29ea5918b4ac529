// The viewer page: menus per remote kind, the monitor menu, screenshots, window events, ending.
#include <QtTest>

#include <QDir>
#include <QToolButton>

#include "core/app_paths.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "viewer/connected_controller.h"
#include "viewer/connected_screen.h"

namespace {
class FakeLink : public HostPeerLink {
public:
    void sendSignal(const QString &) override {}
    QVariantList iceServers() const override { return {}; }
    void registerHost(const QString &, Host *) override {}
    void unregisterHost(const QString &, Host *) override {}
};

struct Rig {
    std::unique_ptr<Host> host;
    std::unique_ptr<ConnectedController> c;
    std::unique_ptr<ConnectedScreen> screen;
    QStringList sent;
    explicit Rig(const QString &device, const QString &monitors = QStringLiteral("1"))
    {
        host = std::make_unique<Host>(std::make_unique<FakeLink>(), QStringLiteral("123456789"));
        host->computer = std::make_shared<Computer>();
        host->computer->device = device;
        host->computer->numMonitor = monitors;
        host->computer->computerName = QStringLiteral("box");
        c = std::make_unique<ConnectedController>(host.get());
        c->sink = [this](const QString &m) { sent << m; };
        screen = std::make_unique<ConnectedScreen>(c.get());
        screen->resize(800, 600);
    }
};
}

class TestConnectedScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        ConnectedScreen::operatorLoggedIn = [] { return false; };
    }

    void desktopMenus()
    {
        Rig mac(QStringLiteral("MAC"));
        const QStringList macTips = mac.screen->entryTooltips();
        Rig pc(QStringLiteral("PC"));
        const QStringList pcTips = pc.screen->entryTooltips();
        QVERIFY(pcTips.size() > macTips.size());
        for (const char *pcOnly : {"showsecurityscreen", "runshell", "remotecommands", "openwinkey"}) {
            const QString tip = AppLocalizations::of().text(pcOnly);
            QVERIFY2(pcTips.contains(tip), pcOnly);
            QVERIFY2(!macTips.contains(tip), pcOnly);
        }
        QVERIFY(macTips.contains(QStringLiteral("Open File Transfer")));
        // Logged out: no add-to-address-book entry.
        QVERIFY(!pcTips.contains(AppLocalizations::of().text("adddevice")));
        // No monitor entry with one monitor.
        QVERIFY(!pcTips.contains(AppLocalizations::of().text("monitorlabel")));
    }

    void deviceMenus()
    {
        Rig ios(QStringLiteral("IOS"));
        QCOMPARE(ios.screen->entryTooltips(), QStringList{AppLocalizations::of().text("closesessionlabel")});
        Rig adr(QStringLiteral("ADR"));
        QVERIFY(adr.screen->entryTooltips().contains(AppLocalizations::of().text("lockscreen")));
        adr.c->sendCommand(QStringLiteral("lockdc"));
        QVERIFY(adr.c->remoteLocked.get());
        adr.c->sendCommand(QStringLiteral("unlockdc"));
        QCOMPARE(adr.sent, (QStringList{"0|lockdc|", "0|unlockdc|"}));
        QVERIFY(!adr.c->remoteLocked.get());
    }

    void monitorMenu()
    {
        Rig r(QStringLiteral("PC"), QStringLiteral("3"));
        QVERIFY(r.screen->entryTooltips().contains(AppLocalizations::of().text("monitorlabel")));
        QCOMPARE(r.screen->monitorEntries(), (QStringList{"1", "2", "3"}));
        r.screen->chooseMonitor(1);
        QCOMPARE(r.sent, QStringList{"0|ChangeActiveMonitor|1|"});
        QCOMPARE(r.host->computer->activeMonitor.get(), QStringLiteral("1"));
    }

    void chordsFromMenu()
    {
        Rig mac(QStringLiteral("MAC"));
        const QList<QToolButton *> buttons = mac.screen->findChildren<QToolButton *>();
        for (QToolButton *b : buttons) {
            if (b->toolTip() == AppLocalizations::of().text("copylabel")) {
                b->click();
                break;
            }
        }
        QCOMPARE(mac.sent, (QStringList{"3|Key|Down|55|", "3|Key|Down|8|", "3|Key|Up|8|", "3|Key|Up|55|"}));
    }

    void screenshotAndBlur()
    {
        Rig r(QStringLiteral("PC"));
        QVERIFY(r.c->saveImageToFile().isEmpty());   // no frame yet
        r.c->onWindowBlur();
        QCOMPARE(r.sent, QStringList{"0|GetClip|"});
        r.c->onWindowMaximize();
        QCOMPARE(r.c->menuOpacity.get(), 0.0);
        r.c->onWindowRestore();
        QCOMPARE(r.c->menuOpacity.get(), 1.0);
    }

    void endingSendsReleaseAndCallEnd()
    {
        Rig r(QStringLiteral("PC"));
        int removed = 0;
        ConnectedController::hooks().removeSessionPage = [&](const QString &id) {
            QCOMPARE(id, QStringLiteral("123456789"));
            ++removed;
        };
        r.c->onClose();
        r.c->onClose();
        QCOMPARE(removed, 1);
        QCOMPARE(r.sent, (QStringList{"3|Mouse|Up|0|0|Left|", "0|Exec|CCall|"}));
        ConnectedController::hooks().removeSessionPage = nullptr;
    }
};

QTEST_MAIN(TestConnectedScreen)
#include "test_connected_screen.moc"
