// The product as a person uses it: a real talvion-server, a host instance on its
// own Xvfb desktop and a viewer instance on another, each with its own
// TALVION_HOME. The viewer's window is driven with xdotool (scripts/run,
// headless): the host's ID and password are read from the host's screen (and
// checked against the host's own secret file), typed into the connect form;
// then a click and typed text go through the picture into the host's window,
// a file dragged onto the picture lands in the folder a file manager shows on
// the host, a chat message goes each way (the viewer's chat, the host's
// connect screen),
// and the session is closed from the viewer's menu. Every step has its own
// time-out and names itself when it fails. This test checks what the driver
// reports and, independently, the screenshots and what arrived in the host's
// window. On failure the screenshots and logs stay in TALVION_ARTIFACTS/demo.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {
struct Spot {
    qint64 x = 0, y = 0, n = 0;
};

Spot spotOf(const QImage &img, QRgb want)
{
    Spot s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAbs(qRed(p) - qRed(want)) < 60 && qAbs(qGreen(p) - qGreen(want)) < 60 && qAbs(qBlue(p) - qBlue(want)) < 60) {
                s.x += x;
                s.y += y;
                ++s.n;
            }
        }
    if (s.n) {
        s.x /= s.n;
        s.y /= s.n;
    }
    return s;
}

QByteArray sha256Of(const QString &file)
{
    QFile f(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result().toHex();
}

// The desk's pattern: red | green over blue | yellow, each block well visible.
QString patternProblem(const QString &file)
{
    const QImage img = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (img.isNull())
        return QStringLiteral("cannot read ") + file;
    const Spot r = spotOf(img, qRgb(255, 0, 0)), g = spotOf(img, qRgb(0, 255, 0));
    const Spot b = spotOf(img, qRgb(0, 0, 255)), y = spotOf(img, qRgb(255, 255, 0));
    const qint64 minimum = img.width() * img.height() / 100;
    if (r.n < minimum || g.n < minimum || b.n < minimum || y.n < minimum)
        return QStringLiteral("%1: blocks too small or missing (red %2, green %3, blue %4, yellow %5 pixels)")
            .arg(file).arg(r.n).arg(g.n).arg(b.n).arg(y.n);
    if (!(r.x < g.x && b.x < y.x && r.y < b.y && g.y < y.y))
        return file + QStringLiteral(": blocks out of place");
    return {};
}
}

class TestE2eSession : public QObject
{
    Q_OBJECT

private:
    QString m_bin;
    QString m_source;
    QString m_artifacts;

private Q_SLOTS:
    void initTestCase()
    {
        m_bin = qEnvironmentVariable("TALVION_BIN_DIR");
        m_source = qEnvironmentVariable("TALVION_SOURCE_DIR");
        m_artifacts = qEnvironmentVariable("TALVION_ARTIFACTS");
        QVERIFY(!m_bin.isEmpty() && !m_source.isEmpty() && !m_artifacts.isEmpty());
        for (const char *exe : {"talvion-remote", "talvion-server", "talvion-e2e-desk"})
            if (!QFileInfo(m_bin + QLatin1Char('/') + QLatin1String(exe)).isExecutable())
                QSKIP(qPrintable(QStringLiteral("not built: ") + QLatin1String(exe)));
        for (const char *tool : {"Xvfb", "xdotool", "tesseract", "pcmanfm"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("not installed: ") + QLatin1String(tool)));
    }

    void connectClickTypeSeeAndClose()
    {
        const QString work = m_artifacts + QStringLiteral("/demo");
        QDir(work).removeRecursively();
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));   // the instances show real windows on their Xvfb
        env.insert(QStringLiteral("TALVION_RUN_NO_BUILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TALVION_DEMO_HEADLESS"), QStringLiteral("1"));
        env.insert(QStringLiteral("TALVION_DEMO_FULL"), QStringLiteral("1"));
        // A file dropped on the picture and a chat message each way before the close.
        env.insert(QStringLiteral("TALVION_DEMO_DROP"), QStringLiteral("1"));
        env.insert(QStringLiteral("TALVION_DEMO_CHAT"), QStringLiteral("1"));
        env.insert(QStringLiteral("TALVION_DEMO_DIR"), work);
        env.insert(QStringLiteral("TALVION_BIN_DIR"), m_bin);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(m_source + QStringLiteral("/scripts/run"), {QStringLiteral("demo")});
        QVERIFY2(run.waitForStarted(10000), "scripts/run did not start");
        const bool finished = run.waitForFinished(400000);
        if (!finished) {
            run.terminate(); // its trap stops what it started
            if (!run.waitForFinished(15000))
                run.kill();
        }
        const QString out = QString::fromUtf8(run.readAll());
        qInfo().noquote() << out;
        QVERIFY2(finished, "the session flow did not finish in time");
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(QStringLiteral("the session flow failed; screenshots and logs in ") + work));

        // The driver's claims, checked again from what it left behind.
        QVERIFY(out.contains(QStringLiteral("demo OK")));
        QVERIFY2(out.contains(QStringLiteral("session closed")), "the session was not closed from the viewer");
        QVERIFY2(out.contains(QStringLiteral("drop OK")), "the dropped file did not arrive");
        const QByteArray sent = sha256Of(work + QStringLiteral("/drop/talvion-drop.bin"));
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sha256Of(work + QStringLiteral("/host-home/Inbox/talvion-drop.bin")), sent);
        QVERIFY2(out.contains(QStringLiteral("chat OK")), "no chat both ways");
        for (const char *shot : {"chat-host.png", "chat-viewer.png"})
            QVERIFY2(!QImage(work + QStringLiteral("/screens/") + QLatin1String(shot)).isNull(), shot);
        const QString viewerShot = work + QStringLiteral("/screens/viewer.png");
        const QString hostShot = work + QStringLiteral("/screens/host.png");
        const QString hostProblem = patternProblem(hostShot);
        QVERIFY2(hostProblem.isEmpty(), qPrintable(hostProblem));
        const QString viewerProblem = patternProblem(viewerShot);
        QVERIFY2(viewerProblem.isEmpty(), qPrintable(viewerProblem));

        QFile report(work + QStringLiteral("/host-desk.txt"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString arrived = QString::fromUtf8(report.readAll());
        QVERIFY2(arrived.contains(QStringLiteral("click #ff0000")), "no click arrived in the host's window");
        QVERIFY2(arrived.contains(QStringLiteral("text hello talvion")), "the typed text did not arrive in the host's window");

        // Passed: only the screenshots are worth keeping.
        for (const QString &name : QDir(work).entryList({QStringLiteral("*-home")}, QDir::Dirs))
            QDir(work + QLatin1Char('/') + name).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestE2eSession)
#include "test_e2e_session.moc"
