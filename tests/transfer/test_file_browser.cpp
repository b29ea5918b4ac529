// The file browser: host listings, and two browser ends wired back to back
// (listing, folder upload and download verified by SHA-256, remote delete,
// drop upload, folder requests).
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "loop_wire.h"
#include "transfer/file_sys_controller.h"
#include "transfer/file_system_screen.h"
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Hashes the whole file with SHA-256 and returns lowercase hex; a file that cannot be opened
// yields an empty array.
QByteArray sha(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}
// Creates the parent folders first, then writes the file; an empty `data` still leaves a
// zero-length file behind.
void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}
// Builds a repeatable pattern: byte i is seed + (i * 7919) % 251. For example, 7919 % 251 is 138,
// so i = 1 gives seed + 138. i * 7919 stays within int for the sizes used here (130000 * 7919 is
// about 1.03e9).
QByteArray bytes(int n, char seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + (i * 7919) % 251);
    return b;
}

// Two FileSysControllers back to back: whatever the viewer sends over vw is handed to
// host.parseMessage, and whatever the host sends over hw is handed to viewer.parseMessage. The
// completed hooks record each finished file's path per end.
struct Browsers {
    LoopWire vw{QStringLiteral("111111111"), QStringLiteral("111111111")};
    LoopWire hw{QStringLiteral("222222222"), QStringLiteral("333333333")};
    FileSysController viewer{QStringLiteral("111111111")};
    FileSysController host{QStringLiteral("333333333")};
    QStringList viewerDone, hostDone;
    Browsers(const QString &temp)
    {
        // The lambdas pass the payload and its flag unchanged, so each controller sees exactly
        // what the other one sent.
        vw.connectTo(&host, [this](const QByteArray &p, bool b) { host.parseMessage(p, b); });
        hw.connectTo(&viewer, [this](const QByteArray &p, bool b) { viewer.parseMessage(p, b); });
        viewer.setLink(&vw);
        host.setLink(&hw);
        // Only the viewing end is restricted to serving files it offered; the host serves whatever
        // it is asked for.
        viewer.transfers.servesOnlyOffered = true;
        // Each end gets its own temporary folder, so the partial files of the two ends cannot
        // collide.
        viewer.transfers.tempFolder = temp + QStringLiteral("/vt");
        host.transfers.tempFolder = temp + QStringLiteral("/ht");
        viewer.transfers.completed = [this](const QString &, const QString &p) { viewerDone << p; };
        host.transfers.completed = [this](const QString &, const QString &p) { hostDone << p; };
    }
};
}

class TestFileBrowser : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Maps a relative name into the temporary folder, which is removed together with the test
    // object.
    QString p(const QString &rel) const { return m_dir.filePath(rel); }

private Q_SLOTS:
    // Expected text: "7L", the folder, then one "#F|name|time|number|size" entry per item.
    // ".hidden" is left out, "b[1].txt" is listed as "b1.txt", and folders carry time 0 and size
    // 0.
    void hostListing()
    {
        const QString folder = p(QStringLiteral("listing"));
        write(folder + QStringLiteral("/report.pdf"), QByteArray(1234, 'r'));
        write(folder + QStringLiteral("/.hidden"), "h");
        write(folder + QStringLiteral("/b[1].txt"), "b");
        QDir().mkpath(folder + QStringLiteral("/Apps.app"));
        QDir().mkpath(folder + QStringLiteral("/Zfolder"));
        // A fixed modification time keeps the listing text exact; it appears as its yyyyMMddhhmmss
        // digits.
        const QDateTime when(QDate(2024, 3, 2), QTime(9, 5, 7));
        for (const char *n : {"/report.pdf", "/b[1].txt"}) {
            QFile f(folder + QLatin1String(n));
            // setFileTime works on an open file, so the file is opened ReadWrite first.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        QCOMPARE(FileSysController::listingReply(folder),
                 QStringLiteral("7L%1#F|Apps.app|0|32|0#F|Zfolder|0|16|0#F|b1.txt|20240302090507|38|1"
                                "#F|report.pdf|20240302090507|38|1234")
                     .arg(folder));
        // An empty path lists the root, so the reply starts with "7L/#".
        QVERIFY(FileSysController::listingReply(QString()).startsWith(QStringLiteral("7L/#")));
    }

    // Units step by 1024. Whole values print without decimals and fractional ones with two: 1536 /
    // 1024 = 1.5 gives "1.50 KB", and 1268777 / 1048576 ≈ 1.2100 gives "1.21 MB". Anything below
    // 1024 stays in bytes.
    void sizes_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("bytes") << qint64(1023) << "1023 B";
        QTest::newRow("1 KB") << qint64(1024) << "1 KB";
        QTest::newRow("1.5 KB") << qint64(1536) << "1.50 KB";
        QTest::newRow("2 MB") << qint64(2 * 1048576) << "2 MB";
        QTest::newRow("3 GB") << qint64(3) * 1073741824 << "3 GB";
        QTest::newRow("1.21 MB") << qint64(1268777) << "1.21 MB";
    }
    void sizes()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(FileSysController::formatSize(n), text);
    }

    // An upload landing on the other end refreshes the remote pane; while a
    // download is collecting its listings that refresh waits, so the files
    // collected are still fetched.
    void uploadLandingDuringADownload()
    {
        // A temporary folder of its own, so this test's partial files stay apart from the other
        // test's.
        Browsers b(p(QStringLiteral("tmp2")));
        const QString hostRoot = p(QStringLiteral("host2"));
        write(hostRoot + QStringLiteral("/box/one.txt"), bytes(2000, 'o'));
        write(hostRoot + QStringLiteral("/box/two.txt"), bytes(3000, 't'));
        b.viewer.getRemoteDir(hostRoot, false, true);
        // The listing reply has arrived once the remote pane holds the single "box" entry.
        QTRY_COMPARE_WITH_TIMEOUT(b.viewer.remoteEntries.size(), 1, 5000);
        const QString localIn = p(QStringLiteral("viewer-in2"));
        b.viewer.receiveFile(hostRoot + QStringLiteral("/box"), localIn, true);
        // Fired right after the folder download starts, while its listings are still being
        // collected; it is the refresh that has to wait.
        b.viewer.transfers.remoteLanded(QStringLiteral("an upload"));
        // Both files of "box" must still arrive even though a refresh was requested
        // mid-collection.
        QTRY_COMPARE_WITH_TIMEOUT(b.viewerDone.size(), 2, 20000);
        QCOMPARE(sha(localIn + QStringLiteral("/box/two.txt")), sha(hostRoot + QStringLiteral("/box/two.txt")));
        // The refresh came after the window: the pane shows the folder again.
        QTRY_VERIFY_WITH_TIMEOUT(b.viewer.listingFresh, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(b.viewer.remoteEntries.size(), 1, 5000);
        QCOMPARE(b.viewer.remoteEntries.first().value(1), QStringLiteral("box"));
    }

    void browseUploadDownloadDelete()
    {
        Browsers b(p(QStringLiteral("tmp")));
        const QString hostRoot = p(QStringLiteral("host"));
        write(hostRoot + QStringLiteral("/tree/x.txt"), bytes(1000, 'x'));
        write(hostRoot + QStringLiteral("/tree/inner/y.bin"), bytes(120000, 'y'));
        // This name has no ".", so the download below skips it and only two files complete.
        write(hostRoot + QStringLiteral("/tree/noext"), "n");

        // Listing of the host folder.
        b.viewer.getRemoteDir(hostRoot, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(b.viewer.remoteEntries.size(), 1, 5000);
        QCOMPARE(b.viewer.remoteEntries.first().value(1), QStringLiteral("tree"));
        // The listing came back in the "F" entry form, the same form that hostListing produces.
        QCOMPARE(b.viewer.listingForm, QStringLiteral("F"));

        // Download of the folder: one listing per folder, files fetched into
        // the same tree below the local folder; a name without "." is not fetched.
        const QString localIn = p(QStringLiteral("viewer-in"));
        b.viewer.receiveFile(hostRoot + QStringLiteral("/tree"), localIn, true);
        // Two completions: x.txt and inner/y.bin. The "noext" file is never requested.
        QTRY_COMPARE_WITH_TIMEOUT(b.viewerDone.size(), 2, 20000);
        QCOMPARE(sha(localIn + QStringLiteral("/tree/x.txt")), sha(hostRoot + QStringLiteral("/tree/x.txt")));
        QCOMPARE(sha(localIn + QStringLiteral("/tree/inner/y.bin")), sha(hostRoot + QStringLiteral("/tree/inner/y.bin")));
        QVERIFY(!QFileInfo::exists(localIn + QStringLiteral("/tree/noext")));

        // Upload of a local folder tree: one "ReceiveFile" per file, with the
        // folder's name (and the sub-folder's) in DestPath.
        const QString docs = p(QStringLiteral("viewer/docs"));
        write(docs + QStringLiteral("/a.txt"), bytes(5000, 'a'));
        write(docs + QStringLiteral("/empty.txt"), QByteArray());
        write(docs + QStringLiteral("/sub/c.bin"), bytes(130000, 'c'));
        const QString dest = p(QStringLiteral("host-in"));
        // Clearing first leaves only the upload's own messages to count.
        b.vw.sentTexts.clear();
        b.viewer.sendFile(docs, dest);
        QStringList receiveFiles;
        for (const QString &t : b.vw.sentTexts)
            if (t.contains(QStringLiteral("\"ReceiveFile\"")))
                receiveFiles << t;
        // One message per file, the empty file included. The last one belongs to the file in
        // "sub", so its DestPath carries both folder names.
        QCOMPARE(receiveFiles.size(), 3);
        QVERIFY(receiveFiles.last().contains(QStringLiteral("\"DestPath\":\"%1/docs/sub\"").arg(dest)));
        // The host completes all three files, the zero-length one too.
        QTRY_COMPARE_WITH_TIMEOUT(b.hostDone.size(), 3, 20000);
        for (const char *rel : {"/a.txt", "/empty.txt", "/sub/c.bin"})
            QCOMPARE(sha(dest + QStringLiteral("/docs") + QLatin1String(rel)), sha(docs + QLatin1String(rel)));

        // Remote delete of a folder goes with a leading "." that the host strips.
        b.vw.sentTexts.clear();
        b.viewer.deleteElement(QStringLiteral("remote"), QStringList{hostRoot + QStringLiteral("/tree/inner")});
        // The delete goes out as one text message: "0|DFile|", the "." prefix, then the path.
        QCOMPARE(b.vw.sentTexts.first(), QStringLiteral("0|DFile|.") + hostRoot + QStringLiteral("/tree/inner"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(hostRoot + QStringLiteral("/tree/inner")), 5000);

        // Files dropped on the picture go to the folder the host names.
        const QString dropFolder = p(QStringLiteral("host-drop"));
        // The dropped list is held on the viewer until the host names a target folder.
        b.viewer.setDroppedFiles({docs + QStringLiteral("/a.txt")});
        // Simulates the host's reply. The trailing '|' ends the path field.
        b.hw.sendText(QStringLiteral("0|DropPath|") + dropFolder + QLatin1Char('|'));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dropFolder + QStringLiteral("/a.txt")), 10000);
    }

    // No wire is involved here: the local pane lists a real folder through getDir, and the remote
    // pane state is filled in by hand.
    void screenShowsAndSelects()
    {
        const QString folder = p(QStringLiteral("screen"));
        write(folder + QStringLiteral("/one.txt"), QByteArray(2048, '1'));
        QDir().mkpath(folder + QStringLiteral("/dir"));
        FileSysController c;
        c.getDir(folder);
        c.remotePath = QStringLiteral("/r");
        c.listingForm = QStringLiteral("F");
        c.remoteEntries = {QStringList{"F", "Apps.app", "0", "32", "0"}, QStringList{"F", "r.pdf", "20240302090507", "38", "1234"}};
        FileSystemScreen screen(&c, {});
        // The folder "dir" comes first and "one.txt" second; 2048 bytes is shown as "2 KB" by
        // formatSize.
        QCOMPARE(screen.localList()->topLevelItemCount(), 2);
        QCOMPARE(screen.localList()->topLevelItem(1)->text(1), QStringLiteral("one.txt"));
        QCOMPARE(screen.localList()->topLevelItem(1)->text(2), QStringLiteral("2 KB"));
        QVERIFY(screen.localList()->topLevelItem(0)->text(2).isEmpty()); // folders: no size
        // A remote folder's size cell holds a single space, while a local folder's size cell is
        // empty.
        QCOMPARE(screen.remoteList()->topLevelItem(0)->text(2), QStringLiteral(" "));
        c.toggleLocal(folder + QStringLiteral("/one.txt"));
        QCOMPARE(screen.localList()->topLevelItem(1)->background(1).color(), QColor(0xFF, 0xEC, 0xB3));
        // The send button counts the selected local items.
        QCOMPARE(screen.sendButton()->text(), QStringLiteral("→ 1"));
        c.toggleRemote(QStringLiteral("r.pdf"));
        // toggleRemote takes a bare name and joins it to remotePath: "/r" + "/" + "r.pdf".
        QCOMPARE(c.remoteSelection, QStringList{QStringLiteral("/r/r.pdf")});
        QCOMPARE(screen.remoteList()->topLevelItem(1)->background(1).color(), QColor(0xFF, 0xEC, 0xB3));
        // Delete asks first; "cancel" keeps the file, "yes" deletes it.
        bool answer = false;
        // Replaces the confirmation dialog. `answer` is captured by reference, so setting it later
        // changes what the next call returns.
        screen.confirmDelete = [&](const QString &) { return answer; };
        screen.requestDelete(QStringLiteral("local"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/one.txt")));
        answer = true;
        screen.requestDelete(QStringLiteral("local"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/one.txt")));
        // After the delete the local pane is reread and the selection is emptied, so the button
        // goes back to "→ 0".
        QCOMPARE(screen.localList()->topLevelItemCount(), 1);
        QCOMPARE(screen.sendButton()->text(), QStringLiteral("→ 0"));
    }

    void hostRequests()
    {
        // The sink only absorbs what the host sends; the test reads the replies from
        // wire.sentTexts.
        LoopWire wire(QStringLiteral("1"), QStringLiteral("2"));
        FileStreamCollection sink;
        wire.connectTo(&sink);
        FileSysController host;
        host.setLink(&wire);
        const QString made = p(QStringLiteral("req/a/b"));
        // MkDir creates every missing level ("a" and then "b") and answers "DCreated" with the
        // same path and a trailing '|'.
        QVERIFY(host.handleBrowserMessage(QStringLiteral("0|MkDir|") + made + QLatin1Char('|')));
        QVERIFY(QFileInfo(made).isDir());
        QCOMPARE(wire.sentTexts.last(), QStringLiteral("0|DCreated|") + made + QLatin1Char('|'));
        write(p(QStringLiteral("req/f.txt")), "1");
        // The fields are the existing file and then the new name.
        host.handleBrowserMessage(QStringLiteral("0|RFile|%1|%2").arg(p(QStringLiteral("req/f.txt")), p(QStringLiteral("req/g.txt"))));
        QVERIFY(QFileInfo::exists(p(QStringLiteral("req/g.txt"))));
        // The paths are '#'-separated and include one that does not exist. The reply is the same
        // text with "7R" turned into "7D", so both paths are echoed back.
        const QString r = QStringLiteral("7R#%1#%2").arg(p(QStringLiteral("req/a")), p(QStringLiteral("req/none")));
        host.handleBrowserMessage(r);
        QVERIFY(!QFileInfo::exists(p(QStringLiteral("req/a"))));
        QCOMPARE(wire.sentTexts.last(), QString(r).replace(QStringLiteral("7R"), QStringLiteral("7D")));
        // A listing request for something that is not a folder gets no answer.
        const int before = wire.sentTexts.size();
        // g.txt is a file, not a folder, so nothing is sent and the count of sent texts stays the
        // same.
        host.handleBrowserMessage(QStringLiteral("0|GListFile|") + p(QStringLiteral("req/g.txt")) + QLatin1Char('|'));
        QCOMPARE(wire.sentTexts.size(), before);
    }
};

// Uses the widget-capable main because screenShowsAndSelects builds a FileSystemScreen.
QTEST_MAIN(TestFileBrowser)
#include "test_file_browser.moc"
