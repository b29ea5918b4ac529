// The viewer page: menus per remote kind, the monitor menu, screenshots, window events, ending.
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "chat/chat_controller.h"
#include "chat/chat_dialog.h"
#include "transfer/file_sys_controller.h"
#include "transfer/file_system_screen.h"

#include "core/app_paths.h"
#include "core/registry.h"
#include "l10n/app_localizations.h"
#include "session/host.h"
#include "session/rtc_peer_connection.h"
#include "viewer/connected_controller.h"
#include "viewer/connected_screen.h"

namespace {
// A link that sends and registers nothing and offers no ICE servers, so a Host can be built
// without any network.
class FakeLink : public HostPeerLink {
public:
    void sendSignal(const QString &) override {}
    QVariantList iceServers() const override { return {}; }
    void registerHost(const QString &, Host *) override {}
    void unregisterHost(const QString &, Host *) override {}
};

// Members are destroyed in reverse order: the screen first, then the controller, then the host.
// Each of them is built from a raw pointer to the one declared before it. `sent` collects every
// message the controller hands to its sink.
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

// Presses the entry, waits for its pop-up menu and clicks the item with that
// text there; false when no such item showed.
bool chooseFromPopup(QToolButton *entry, const QString &item)
{
    // Polls every 20 ms while the button's menu runs its own event loop. It finds the active
    // pop-up and clicks the matching action at the centre of its geometry.
    bool chosen = false;
    QTimer poll;
    QElapsedTimer since;
    since.start();
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == item) {
                poll.stop();
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        // Closing the menu after 5 s ends its loop, so click() returns and the result is false.
        if (since.elapsed() > 5000)
            menu->close();
    });
    poll.start();
    entry->click();   // the menu runs its own loop until it closes
    // Stopped again because click() returns immediately when no menu opens.
    poll.stop();
    return chosen;
}

class TestConnectedScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Every test runs logged out; desktopMenus relies on this when it expects no "adddevice"
        // entry.
        ConnectedScreen::operatorLoggedIn = [] { return false; };
    }

    void desktopMenus()
    {
        Rig mac(QStringLiteral("MAC"));
        const QStringList macTips = mac.screen->entryTooltips();
        Rig pc(QStringLiteral("PC"));
        const QStringList pcTips = pc.screen->entryTooltips();
        // Both must be built before comparing; a PC gets strictly more entries than a Mac.
        QVERIFY(pcTips.size() > macTips.size());
        for (const char *pcOnly : {"showsecurityscreen", "runshell", "remotecommands", "openwinkey"}) {
            const QString tip = AppLocalizations::of().text(pcOnly);
            QVERIFY2(pcTips.contains(tip), pcOnly);
            QVERIFY2(!macTips.contains(tip), pcOnly);
        }
        // This tooltip is a fixed text, not a localized one.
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
        // Locking updates remoteLocked as well as sending "0|lockdc|".
        adr.c->sendCommand(QStringLiteral("lockdc"));
        QVERIFY(adr.c->remoteLocked.get());
        adr.c->sendCommand(QStringLiteral("unlockdc"));
        QCOMPARE(adr.sent, (QStringList{"0|lockdc|", "0|unlockdc|"}));
        QVERIFY(!adr.c->remoteLocked.get());
    }

    void monitorMenu()
    {
        Rig r(QStringLiteral("PC"), QStringLiteral("3"));
        // Shown, so that the pop-up menu can actually open.
        r.screen->show();
        QToolButton *monitors = r.screen->entry(AppLocalizations::of().text("monitorlabel"));
        QVERIFY(monitors);
        QCOMPARE(r.screen->monitorEntries(), (QStringList{"1", "2", "3"}));
        // Choosing the label "2" sends index "1", and "1" is stored as the active monitor: labels
        // are one-based, indices zero-based.
        QVERIFY(chooseFromPopup(monitors, QStringLiteral("2")));
        QCOMPARE(r.sent, QStringList{"0|ChangeActiveMonitor|1|"});
        QCOMPARE(r.host->computer->activeMonitor.get(), QStringLiteral("1"));
        // The badge follows the active monitor.
        QTRY_VERIFY(r.screen->entry(AppLocalizations::of().text("monitorlabel"))
                    && r.screen->entry(AppLocalizations::of().text("monitorlabel"))->text().endsWith(QLatin1Char('2')));
    }

    void macMenuHasNoPcEntries()
    {
        Rig mac(QStringLiteral("MAC"));
        const QStringList tips = mac.screen->entryTooltips();
        for (const char *pcOnly : {"showsecurityscreen", "runshell", "settingslabel", "fileandfolderlabel",
                                   "remotecommands", "openwinkey"})
            QVERIFY2(!tips.contains(AppLocalizations::of().text(pcOnly)), pcOnly);
        // Task view sends nothing to a Mac.
        mac.screen->entry(AppLocalizations::of().text("taskview"))->click();
        QVERIFY(mac.sent.isEmpty());
        Rig pc(QStringLiteral("PC"));
        pc.screen->entry(AppLocalizations::of().text("taskview"))->click();
        QVERIFY(!pc.sent.isEmpty());
    }

    void iosMenuHasNoCommands()
    {
        Rig ios(QStringLiteral("IOS"));
        // entry() returns null when the menu has no such entry.
        for (const char *command : {"showsecurityscreen", "lockscreen", "showdesktop", "taskview", "settingslabel"})
            QVERIFY2(!ios.screen->entry(AppLocalizations::of().text(command)), command);
        QVERIFY(ios.sent.isEmpty());
    }

    void chatEntryOpensTheSessionChat()
    {
        Rig r(QStringLiteral("PC"));
        r.screen->show();
        ChatDialog *dialog = r.screen->chatDialog();
        QVERIFY(dialog);
        QVERIFY(r.screen->chat());
        // The chat created with the screen is addressed to the session's host id.
        QCOMPARE(r.screen->chat()->receiverPeer().value_or(QString()), QStringLiteral("123456789"));
        r.screen->chat()->close();
        QVERIFY(dialog->isHidden());
        r.screen->entry(AppLocalizations::of().text("openchat"))->click();
        QVERIFY(!dialog->isHidden());
        // Reopened from the menu, and placed inside the viewer page.
        QVERIFY(r.screen->geometry().contains(dialog->geometry()));
    }

    void fileBrowserOverlay()
    {
        Rig r(QStringLiteral("PC"));
        r.screen->show();
        // The overlay exists only once the menu entry has been used.
        QVERIFY(!r.screen->fileBrowser());
        r.screen->entry(QStringLiteral("Open File Transfer"))->click();
        QVERIFY(r.c->fileBrowserShown.get());
        QPointer<FileSystemScreen> overlay = r.screen->fileBrowser();
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        // Its close button clears the flag and the overlay goes.
        QPushButton *close = nullptr;
        for (QPushButton *b : overlay->findChildren<QPushButton *>())
            if (b->toolTip() == AppLocalizations::of().fileexplorercloselabel())
                close = b;
        QVERIFY(close);
        close->click();
        QVERIFY(!r.c->fileBrowserShown.get());
        // The QPointer turns null when the overlay is deleted; QTRY gives a deferred deletion time
        // to run.
        QTRY_VERIFY(!overlay);
    }

    void droppedFilesWaitForTheHostsFolder()
    {
        Rig r(QStringLiteral("PC"));
        r.host->setRemoteScreenSize(1280, 800);
        // The files are only stored for later; the one message sent is a "MouseTrap". The files go
        // out once the host answers with a folder, as in the file browser test.
        r.c->dropFiles({QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")}, QPointF(400, 300), QSizeF(800, 600));
        QCOMPARE(r.c->fileSyscontroller()->droppedFiles, (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
        QCOMPARE(r.sent.size(), 1);
        QVERIFY(r.sent.first().startsWith(QStringLiteral("3|MouseTrap|")));
    }

    void closeEntryEndsTheSession()
    {
        Rig r(QStringLiteral("PC"));
        r.screen->show();
        QString closed;
        // The hook is static, so it is reset at the end for the other tests.
        ConnectedScreen::closeSession = [&closed](ConnectedController &c) { closed = c.remoteId(); };
        const QString label = AppLocalizations::of().text("closesessionlabel");
        QVERIFY(chooseFromPopup(r.screen->entry(label), label));
        QCOMPARE(closed, QStringLiteral("123456789"));
        ConnectedScreen::closeSession = nullptr;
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
        // The first key code is pressed first and released last, wrapping the press and release of
        // the second.
        QCOMPARE(mac.sent, (QStringList{"3|Key|Down|55|", "3|Key|Down|8|", "3|Key|Up|8|", "3|Key|Up|55|"}));
    }

    void screenshotAndBlur()
    {
        Rig r(QStringLiteral("PC"));
        // Without any received frame there is nothing to save, so the returned path is empty.
        QVERIFY(r.c->saveImageToFile().isEmpty());   // no frame yet
        // Losing focus asks the host for its clipboard.
        r.c->onWindowBlur();
        QCOMPARE(r.sent, QStringList{"0|GetClip|"});
        // Maximizing hides the menu bar by setting its opacity to 0, and restoring brings it back
        // to 1.
        r.c->onWindowMaximize();
        QCOMPARE(r.c->menuOpacity.get(), 0.0);
        r.c->onWindowRestore();
        QCOMPARE(r.c->menuOpacity.get(), 1.0);
    }

    void endingSendsReleaseAndCallEnd()
    {
        Rig r(QStringLiteral("PC"));
        int removed = 0;
        // A static hook, reset to null at the end.
        ConnectedController::hooks().removeSessionPage = [&](const QString &id) {
            QCOMPARE(id, QStringLiteral("123456789"));
            ++removed;
        };
        // A second onClose does nothing: the page is removed once, and the left-button release and
        // the "CCall" end are each sent once, in that order.
        r.c->onClose();
        r.c->onClose();
        QCOMPARE(removed, 1);
        QCOMPARE(r.sent, (QStringList{"3|Mouse|Up|0|0|Left|", "0|Exec|CCall|"}));
        ConnectedController::hooks().removeSessionPage = nullptr;
    }
};

// Uses the widget main because the tests build screens and menus.
QTEST_MAIN(TestConnectedScreen)
#include "test_connected_screen.moc"
