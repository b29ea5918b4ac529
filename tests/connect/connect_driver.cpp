// talvion_connect_driver: one application core (settings, Peer, connect
// controller) without the shell, driven over standard input by the
// integration tests. One command per line:
//   connect <id> <password>            the connect form's reconnect (5 s)
//   reboot <seconds> <id> <password>   reconnect to a restarted host with that period
//   closeControl                       end the incoming session
//   enable_mfa | disable_mfa           two-factor set-up of this computer
//   setclip <text>                     puts text on this computer's clipboard
//   clipboard                          reports the clipboard ("EV clipboard <text>")
//   quit
// It reports on standard output, one event a line, "EV <name> <args...>".
// Options: --password P (custom access password), --prompt-answer TEXT (what
// the password prompt answers; default: closed), --desktop-events (a host
// that injects: registers the desktop-events plug-in on $DISPLAY and shows
// no window of its own, so the captured desktop is the display's alone;
// it also answers a viewer's "0|GetClip|" with its clipboard, as the
// service's other clients do, and reports "EV getclip").
#include "components/password_dialog.h"
#include "connect/connect_controller.h"
#include "core/app_config.h"
#include "core/logger.h"
#include "core/registry.h"
#include "core/settings_service.h"
#include "session/host.h"
#include "shell/notifications.h"
#include "signalling/control_provider.h"
#include "signalling/peer.h"

#include "talvion_remote_desktop_events_plugin.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageAuthenticationCode>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrlQuery>
#include <QtEndian>
#include <cstdio>
#include <unistd.h>

namespace {
// Writes one "EV" line and flushes at once: when standard output is a pipe, as under the
// integration tests, it is block-buffered, so without the flush an event could sit unread while
// the test waits for it.
void emitEvent(const QString &line)
{
    std::fprintf(stdout, "EV %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Decodes base32 text: each known letter adds 5 bits to the buffer, and whenever 8 or more bits
// are held the top 8 of them become one byte. Characters outside the alphabet, such as padding,
// are skipped, and fewer than 8 leftover bits at the end are dropped. Example: M (12) then Y (24)
// give buffer 408 with 10 bits, so (408 >> 2) & 0xff = 102 is written and 2 bits remain.
QByteArray base32Decode(const QString &text)
{
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text.toUpper()) {
        const int v = alphabet.indexOf(char(c.toLatin1()));
        if (v < 0)
            continue;
        // Only the low bits are ever read and bits stays below 13, so older bits shifting out of
        // the 32-bit word do no harm.
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

// Computes the current six-digit time-based code: the number of 30-second steps since the epoch,
// as an 8-byte big-endian counter, is signed with HMAC-SHA1 under the secret.
QString totpNow(const QByteArray &secret)
{
    const quint64 step = quint64(QDateTime::currentSecsSinceEpoch() / 30);
    QByteArray counter(8, 0);
    qToBigEndian(step, counter.data());
    const QByteArray h = QMessageAuthenticationCode::hash(counter, secret, QCryptographicHash::Sha1);
    // The low 4 bits of the last hash byte pick an offset 0 to 15, so the four bytes read (index
    // 18 at most) stay inside the 20-byte SHA-1 result; the first byte's top bit is masked to give
    // a 31-bit number.
    const int off = h.at(h.size() - 1) & 0x0f;
    const quint32 bin = (quint32(quint8(h[off]) & 0x7f) << 24) | (quint32(quint8(h[off + 1])) << 16)
        | (quint32(quint8(h[off + 2])) << 8) | quint32(quint8(h[off + 3]));
    // Keeps the last six decimal digits, zero-padded: 4271 becomes "004271".
    return QString::number(bin % 1000000).rightJustified(6, QLatin1Char('0'));
}

// Fetches the two-factor URI for the peer, takes its secret query item and confirms the set-up
// with a code computed from it; a URI without a secret reports failure without saving anything.
QCoro::Task<void> enableMfa(Peer *peer)
{
    ControlProvider provider;
    const QString uri = co_await provider.getQRcode(*peer);
    const QString secret = QUrlQuery(QUrl(uri).query()).queryItemValue(QStringLiteral("secret"));
    if (secret.isEmpty()) {
        emitEvent(QStringLiteral("mfa_enabled 0"));
        co_return;
    }
    const bool ok = co_await provider.saveQRcode(totpNow(base32Decode(secret)));
    emitEvent(QStringLiteral("mfa_enabled %1").arg(ok ? 1 : 0));
}

QCoro::Task<void> disableMfa(Peer *peer)
{
    ControlProvider provider;
    const bool ok = co_await provider.remove2FA(*peer);
    emitEvent(QStringLiteral("mfa_disabled %1").arg(ok ? 1 : 0));
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    const QStringList args = app.arguments();
    QString customPassword;
    // "0" means close the prompt; any other value is typed in as the password and submitted.
    QString promptAnswer = QStringLiteral("0");
    const bool desktopEvents = args.contains(QStringLiteral("--desktop-events"));
    if (desktopEvents)
        talvionRemoteDesktopEventsRegister();
    // Stops one short of the end so each option has a value; a trailing option with nothing after
    // it is ignored, and a repeated option keeps the last value.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--password"))
            customPassword = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--prompt-answer"))
            promptAnswer = args.at(i + 1);
    }

    // The settings service is registered and fully initialised, waiting on its task, before the
    // controller is built.
    auto *settings = Registry::instance().put(std::make_unique<SettingsService>());
    QCoro::waitFor(settings->init());

    QWidget window;
    window.resize(800, 600);
    auto *notes = new NotificationHost(&window);
    QObject::connect(notes, &NotificationHost::toastShown, &app, [](Toast *t) {
        emitEvent(QStringLiteral("toast %1 %2").arg(t->kind()).arg(t->text()));
    });
    if (!desktopEvents)
        window.show();

    // Answers password prompts as configured.
    QTimer promptWatch;
    // Polls every 100 ms for visible password dialogs; the "answered" property marks a dialog so a
    // later tick, while it is still on screen, does not answer it again or report a second prompt.
    promptWatch.setInterval(100);
    QObject::connect(&promptWatch, &QTimer::timeout, &app, [promptAnswer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<PasswordDialog *>(w);
            if (!d || !d->isVisible() || d->property("answered").toBool())
                continue;
            d->setProperty("answered", true);
            emitEvent(QStringLiteral("prompt ") + d->title());
            if (promptAnswer == QLatin1String("0")) {
                d->closeButton()->click();
            } else {
                d->field()->setText(promptAnswer);
                d->connectButton()->click();
            }
        }
    });
    promptWatch.start();

    auto owned = std::make_unique<ConnectController>();
    ConnectController *controller = owned.get();
    // Runs each time the controller's local peer changes; the "driverWired" property makes sure a
    // given Peer gets its password and watchers only once. A custom password is set and flagged
    // before the link attempt.
    controller->localPeer.watch(&app, [controller, customPassword] {
        Peer *p = controller->peer();
        if (!p || p->property("driverWired").toBool())
            return;
        p->setProperty("driverWired", true);
        if (!customPassword.isEmpty()) {
            p->setPasswordRemote(customPassword);
            p->customPassword = true;
        }
        // "link 1" tells the integration tests the Host is wired to the Peer; on 0 they skip the
        // session cases.
        emitEvent(QStringLiteral("link %1").arg(makePeerLink(p) ? 1 : 0));
        p->isauthorized.watch(p, [p] {
            if (p->isauthorized.get())
                emitEvent(QStringLiteral("authorized ") + p->idRemote.get());
        });
        p->isHost.watch(p, [p] { emitEvent(QStringLiteral("controlled %1").arg(p->isHost.get() ? 1 : 0)); });
    });
    QObject::connect(controller, &ConnectController::viewerPageOpened, &app, [](const QString &id, int index) {
        emitEvent(QStringLiteral("viewer_opened %1 %2").arg(id).arg(index));
    });
    QObject::connect(controller, &ConnectController::viewerPageClosed, &app,
                     [](const QString &id) { emitEvent(QStringLiteral("viewer_closed ") + id); });
    QObject::connect(controller, &ConnectController::retryTimerChanged, &app, [controller](bool active) {
        // Reports the timer state with the current period, for example "retry 0 5" once retrying
        // stops after a connect with the 5 s period.
        emitEvent(QStringLiteral("retry %1 %2").arg(active ? 1 : 0).arg(controller->retryPeriodSeconds()));
    });
    QObject::connect(controller, &ConnectController::reconnectStarted, &app,
                     [](int s, const QString &id, const QString &, const QString &) {
                         emitEvent(QStringLiteral("reconnect %1 %2").arg(s).arg(id));
                     });
    controller->connecting.watch(&app, [controller] {
        emitEvent(QStringLiteral("connecting %1").arg(controller->connecting.get() ? 1 : 0));
    });

    // Ownership passes to the registry only after every connection is made; the controller pointer
    // captured above stays valid until the registry is cleared at exit.
    Registry::instance().put(std::move(owned));

    // The clipboard request of the viewer, answered like the other clients answer it.
    QTimer clipWiring;
    if (desktopEvents) {
        // Polled because the Host exists only once an incoming session is up; each Host is wired
        // once, marked by "clipWired". A request is answered with the clipboard prefixed by "4",
        // and nothing is sent when the clipboard is empty.
        clipWiring.setInterval(200);
        QObject::connect(&clipWiring, &QTimer::timeout, &app, [controller] {
            Peer *p = controller->peer();
            Host *h = p ? p->controlConnected.data() : nullptr;
            if (!h || h->property("clipWired").toBool())
                return;
            h->setProperty("clipWired", true);
            QObject::connect(h, &Host::rtcMessage, h, [h](const QByteArray &data, bool, const QString &) {
                if (!data.startsWith("0|GetClip|"))
                    return;
                emitEvent(QStringLiteral("getclip"));
                const QString text = QGuiApplication::clipboard()->text();
                if (!text.isEmpty())
                    h->sendMessage(QStringLiteral("4") + text);
            });
        });
        clipWiring.start();
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[1024];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // End of input or a read error quits the application, so a closed pipe from the test does
        // not leave the driver running; the notifier is disabled first so it stops firing on that
        // descriptor.
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // A read can end mid-line or hold several lines: bytes accumulate in pending, each
        // complete line is taken off the front, and a partial tail waits for the next read.
        pending.append(buf, int(n));
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            // Words are split on single spaces with empty parts dropped, so runs of spaces are
            // harmless and a blank line gives an empty list that is skipped.
            const QStringList cmd = QString::fromUtf8(pending.left(nl)).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending.remove(0, nl + 1);
            if (cmd.isEmpty())
                continue;
            Peer *p = controller->peer();
            // The current peer's remote guid goes with every reconnect; it is empty when there is
            // no peer or it holds none.
            const QString guid = p ? p->remote_guid.value_or(QString()) : QString();
            if (cmd[0] == QLatin1String("connect") && cmd.size() >= 3) {
                controller->reconnect(5, cmd[1], cmd[2], guid, QStringLiteral("0"));
            } else if (cmd[0] == QLatin1String("reboot") && cmd.size() >= 4) {
                // The restarted host's ID and password go in a Computer set as the controller's
                // reboot target, while the reconnect itself gets an empty ID and password; a
                // period that is not a number converts to 0.
                auto c = std::make_shared<Computer>();
                c->idRemote = cmd[2];
                c->passwordRemote = cmd[3];
                controller->reboot = c;
                controller->reconnect(cmd[1].toInt(), QString(), QString(), guid, QStringLiteral("0"));
            } else if (cmd[0] == QLatin1String("closeControl")) {
                controller->closeControl();
            } else if (cmd[0] == QLatin1String("enable_mfa") && p) {
                // Only started here; the outcome arrives later as an mfa_enabled or mfa_disabled
                // event, and without a peer the command is ignored.
                enableMfa(p);
            } else if (cmd[0] == QLatin1String("disable_mfa") && p) {
                disableMfa(p);
            } else if (cmd[0] == QLatin1String("setclip") && cmd.size() >= 2) {
                // The words are rejoined with single spaces, so "setclip a  b" stores "a b".
                QGuiApplication::clipboard()->setText(cmd.mid(1).join(QLatin1Char(' ')));
                emitEvent(QStringLiteral("setclip"));
            } else if (cmd[0] == QLatin1String("clipboard")) {
                emitEvent(QStringLiteral("clipboard ") + QGuiApplication::clipboard()->text());
            } else if (cmd[0] == QLatin1String("quit")) {
                QCoreApplication::quit();
            }
        }
    });

    emitEvent(QStringLiteral("started"));
    const int rc = app.exec();
    // The registry, which owns the settings and the controller, is emptied before the Peer
    // singleton is reset.
    Registry::instance().clear();
    Peer::resetInstance();
    return rc;
}
