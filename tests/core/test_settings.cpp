// Settings service start-up: stores, legacy moves, locale, splash, logger.
#include <QtTest>

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "core/app_paths.h"
#include "core/kv_store.h"
#include "core/logger.h"
#include "core/settings_service.h"

// init runs before each test function and gives it a fresh temporary home. AppPaths, the log and
// the file-based secret store all end up under it, as firstStart and fallbackSecretFileIsPrivate
// check.
class TestSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;

    // This writes settings.json into the data directory before any service starts, so it acts as
    // an existing store. A failed QVERIFY here returns only from this helper.
    void writeKv(const QJsonObject &o)
    {
        QDir().mkpath(AppPaths::dataDir());
        QFile f(AppPaths::dataDir() + QStringLiteral("/settings.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
    }
    // The argument is unused. This reads the file of the current app logger and returns empty text
    // if the file cannot be opened.
    QString readLog(const SettingsService &)
    {
        QFile f(appLog().logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the previous temporary directory together with everything
        // the last test wrote.
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("TALVION_HOME", m_home->path().toUtf8());
        qputenv("TALVION_SECRET_STORE", "file");
    }

    void firstStart()
    {
        SettingsService s;
        QCoro::waitFor(s.init());
        // With nothing stored, the locale is English, the splash is skipped, and device data
        // carries "MAC" and the text "true".
        QCOMPARE(s.initialLocale().name().left(2), QStringLiteral("en"));
        QVERIFY(s.skipSplash());
        QCOMPARE(s.deviceData().value(QStringLiteral("device")), QStringLiteral("MAC"));
        QCOMPARE(s.deviceData().value(QStringLiteral("isPhysicalDevice")), QStringLiteral("true"));
        QVERIFY(!s.deviceData().value(QStringLiteral("operatingSystem")).isEmpty());
        // init sets up the logger under data/logs in the temporary home and writes its startup
        // line there.
        QVERIFY(appLog().logPath().startsWith(m_home->path() + QStringLiteral("/data/logs/")));
        QVERIFY(QFile::exists(appLog().logPath()));
        QVERIFY(readLog(s).contains(QStringLiteral("   INFO ******* Logger avviato su ")));
    }

    void legacySplashMovesToKeychain()
    {
        // A legacy skipsplash in the file store moves to secure storage as a real bool and leaves
        // the file store, while unrelated keys stay.
        writeKv({{QStringLiteral("skipsplash"), false}, {QStringLiteral("other"), 1}});
        SettingsService s;
        QCoro::waitFor(s.init());
        QVERIFY(!s.skipSplash());
        QVERIFY(!s.exists(QStringLiteral("skipsplash")));
        QVERIFY(s.exists(QStringLiteral("other")));
        const auto stored = QCoro::waitFor(s.secure().get(QStringLiteral("skipsplash")));
        QVERIFY(stored.has_value());
        QCOMPARE(stored->typeId(), int(QMetaType::Bool));
        QCOMPARE(stored->toBool(), false);
        // And it survives a restart from the keychain alone.
        KeyValueStore kv(AppPaths::dataDir() + QStringLiteral("/settings.json"));
        QVERIFY(kv.open());
        QVERIFY(!kv.exists(QStringLiteral("skipsplash")));
    }

    void keychainSplashNotBooleanIgnored()
    {
        writeKv({{QStringLiteral("skipsplash"), false}});
        {
            SecureStorageService sec;
            // The keychain holds the non-boolean "maybe", but the legacy file value false is moved
            // over it during init.
            QCoro::waitFor(sec.set(QStringLiteral("skipsplash"), QStringLiteral("maybe")));
        }
        SettingsService s;
        QCoro::waitFor(s.init());
        // The legacy move overwrote the keychain with false: a real boolean now.
        QVERIFY(!s.skipSplash());
        {
            SecureStorageService sec;
            // The file store no longer has skipsplash, so the non-boolean "12" is ignored and the
            // default of true applies.
            QCoro::waitFor(sec.set(QStringLiteral("skipsplash"), QStringLiteral("12")));
        }
        SettingsService again;
        QCoro::waitFor(again.init());
        QVERIFY(again.skipSplash());
    }

    void locale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // Language codes are translated: DUT gives nl and CHS gives zh, it_IT keeps its language
        // part, and unknown or empty codes fall back to en.
        QTest::newRow("DUT") << "DUT" << "nl";
        QTest::newRow("CHS") << "CHS" << "zh";
        QTest::newRow("it_IT") << "it_IT" << "it";
        QTest::newRow("unknown") << "XYZ" << "en";
        QTest::newRow("empty") << "" << "en";
    }
    void locale()
    {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        {
            SecureStorageService sec;
            // saveMe stores the "me" record whose language field init reads to choose the initial
            // locale.
            QCoro::waitFor(sec.saveMe({{QStringLiteral("language"), language}, {QStringLiteral("id"), QStringLiteral("123456789")}}));
        }
        SettingsService s;
        QCoro::waitFor(s.init());
        QCOMPARE(s.initialLocale().name().left(2), expected);
    }

    void legacyMeMovesWhole()
    {
        // A legacy "me" object moves whole into secure storage as a map, and its FRA language
        // gives fr.
        writeKv({{QStringLiteral("me"), QJsonObject{{QStringLiteral("language"), QStringLiteral("FRA")},
                                                  {QStringLiteral("id"), QStringLiteral("111222333")}}}});
        SettingsService s;
        QCoro::waitFor(s.init());
        QCOMPARE(s.initialLocale().name().left(2), QStringLiteral("fr"));
        QVERIFY(!s.exists(QStringLiteral("me")));
        const auto me = QCoro::waitFor(s.secure().get(QStringLiteral("me")));
        QVERIFY(me && me->typeId() == QMetaType::QVariantMap);
        QCOMPARE(me->toMap().value(QStringLiteral("id")).toString(), QStringLiteral("111222333"));
    }

    void corruptStoreKeptAside()
    {
        QDir().mkpath(AppPaths::dataDir());
        const QString path = AppPaths::dataDir() + QStringLiteral("/settings.json");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file is cut off mid-array, so it cannot be parsed.
            f.write("{\"listConnections\": [1, 2");   // torn
        }
        SettingsService s;
        QCoro::waitFor(s.init());
        QVERIFY(!s.exists(QStringLiteral("listConnections")));
        // The unreadable store is renamed aside with a corrupt- suffix. Exactly one copy exists,
        // its bytes are unchanged, and the log reports it once.
        const QStringList aside = QDir(AppPaths::dataDir()).entryList({QStringLiteral("settings.json.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(AppPaths::dataDir() + QLatin1Char('/') + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"listConnections\": [1, 2"));
        QCOMPARE(readLog(s).count(QStringLiteral("is unreadable")), 1);
        // The store works again and persists.
        s.set({QStringLiteral("a")});
        // flush writes to disk now and returns true on success, so the fresh store below can read
        // the list.
        QVERIFY(s.flush());
        KeyValueStore kv(path);
        QVERIFY(kv.open());
        QCOMPARE(kv.get(QStringLiteral("listConnections")).toList().size(), 1);
    }

    void writesVisibleAtOnceAndFlushed()
    {
        SettingsService s;
        QCoro::waitFor(s.init());
        s.setValue(QStringLiteral("k"), QVariantMap{{QStringLiteral("x"), 1}});
        // setValue is visible to get at once. The file appears only later, so the write to disk is
        // deferred, and the test polls for up to 5 s.
        QCOMPARE(s.get(QStringLiteral("k")).toMap().value(QStringLiteral("x")).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(AppPaths::dataDir() + QStringLiteral("/settings.json")), 5000);
        s.erase();
        QVERIFY(!s.exists(QStringLiteral("k")));
    }

    void fallbackSecretFileIsPrivate()
    {
        SecureStorageService sec;
        // init set TALVION_SECRET_STORE to file, so the file backend is chosen.
        QCOMPARE(sec.backend(), SecureStorageService::Backend::File);
        QCoro::waitFor(sec.saveToken(QStringLiteral("tok"), QDateTime::currentDateTime()));
        const QFileDevice::Permissions p = QFile::permissions(sec.filePath());
        // No group or other read or write bit may be set on the secret file, while the owner can
        // read it.
        QCOMPARE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(p & QFileDevice::ReadOwner);
        // saveToken also stores token_expires_at, and deleteToken removes both keys.
        QVERIFY(QCoro::waitFor(sec.exists(QStringLiteral("token_expires_at"))));
        QCoro::waitFor(sec.deleteToken());
        QVERIFY(!QCoro::waitFor(sec.exists(QStringLiteral("token"))));
        QVERIFY(!QCoro::waitFor(sec.exists(QStringLiteral("token_expires_at"))));
    }

    void secureEncoding_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("readBack");
        // Strings are stored as they are, even when they are all digits. Bools are stored as true
        // or false, and maps and lists as compact JSON. Text that fails to parse as JSON, like
        // "{oops", stays text when decoded.
        QTest::newRow("text") << QVariant(QStringLiteral("hello")) << "hello" << QVariant(QStringLiteral("hello"));
        QTest::newRow("digits stay text") << QVariant(QStringLiteral("123456")) << "123456" << QVariant(QStringLiteral("123456"));
        QTest::newRow("true") << QVariant(true) << "true" << QVariant(true);
        QTest::newRow("false") << QVariant(false) << "false" << QVariant(false);
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}}) << "{\"a\":1}"
                             << QVariant(QVariantMap{{QStringLiteral("a"), 1}});
        QTest::newRow("list") << QVariant(QVariantList{1, 2}) << "[1,2]" << QVariant(QVariantList{1, 2});
        QTest::newRow("broken json stays text") << QVariant(QStringLiteral("{oops")) << "{oops" << QVariant(QStringLiteral("{oops"));
    }
    void secureEncoding()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        QFETCH(QVariant, readBack);
        QCOMPARE(SecureStorageService::encode(value), stored);
        const QVariant back = SecureStorageService::decode(stored);
        // The decoded type must match exactly. Values are then compared through their JSON forms.
        QCOMPARE(back.typeId(), readBack.typeId());
        QCOMPARE(QJsonValue::fromVariant(back), QJsonValue::fromVariant(readBack));
    }

    void keychainRoundTrip()
    {
        // Without the override the service may pick the system keychain. The test skips when it
        // does not.
        qunsetenv("TALVION_SECRET_STORE");
        SecureStorageService sec;
        if (sec.backend() != SecureStorageService::Backend::Keychain)
            QSKIP("no Secret Service on this session bus (scripts/test provides one)");
        QCoro::waitFor(sec.set(QStringLiteral("lockAfterDisconnect"), true));
        const auto v = QCoro::waitFor(sec.get(QStringLiteral("lockAfterDisconnect")));
        // If the read fails, the store's last error is printed with the failure.
        QVERIFY2(v.has_value(), qPrintable(sec.lastError()));
        QCOMPARE(v->typeId(), int(QMetaType::Bool));
        QVERIFY(v->toBool());
        QCoro::waitFor(sec.remove(QStringLiteral("lockAfterDisconnect")));
        QVERIFY(!QCoro::waitFor(sec.exists(QStringLiteral("lockAfterDisconnect"))));
    }

    void logRecordFormat()
    {
        // Each line of the message gets the level label right-justified to 7 characters. For
        // errors, the error text comes first, then the stack lines, then the message.
        QCOMPARE(Logger::render(Logger::Level::Info, QStringLiteral("a\nb\nc"), {}, {}),
                 (QStringList{QStringLiteral("   INFO a"), QStringLiteral("   INFO b"), QStringLiteral("   INFO c")}));
        const QStringList err = Logger::render(Logger::Level::Error, QStringLiteral("msg"), QStringLiteral("boom"),
                                               {QStringLiteral("#0 f")});
        QCOMPARE(err, (QStringList{QStringLiteral("  ERROR boom"), QStringLiteral("  ERROR #0 f"), QStringLiteral("  ERROR msg")}));
        // "WARNING" already has 7 letters, so justifying it to 7 adds no padding.
        QCOMPARE(Logger::label(Logger::Level::Warning).rightJustified(7), QStringLiteral("WARNING"));

        // A written event ends with an empty line; debug is filtered.
        QTemporaryDir dir;
        auto logger = Logger::create(dir.path() + QStringLiteral("/logs"));
        QVERIFY(logger);
        // The debug line is not written. Each remaining event is followed by an empty line, giving
        // the doubled newlines.
        logger->d(QStringLiteral("hidden"));
        logger->i(QStringLiteral("x\ny"));
        logger->w(QStringLiteral("z"));
        QFile f(logger->logPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("   INFO x\n   INFO y\n\nWARNING z\n\n"));
    }

    void logFileName()
    {
        // Names are day:month:year-hour.minute.second.millis with no zero padding, so 5 March 2025
        // 9:07:04.012 gives "5:3:2025-9.7.4.12.log".
        QCOMPARE(Logger::fileNameFor(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 4, 12))), QStringLiteral("5:3:2025-9.7.4.12.log"));
        QCOMPARE(Logger::fileNameFor(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))),
                 QStringLiteral("31:12:2024-23.59.59.999.log"));
    }

    void macOsName_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("name");
        // A leading "Version " is skipped. 10.15, 10.13, 14 and 15 map to names, while "12" gives
        // empty text.
        QTest::newRow("catalina") << "10.15.7" << "Catalina";
        QTest::newRow("high sierra") << "Version 10.13.6" << "High Sierra";
        QTest::newRow("sonoma") << "14.2.1" << "Sonoma";
        QTest::newRow("sequoia") << "15.0" << "Sequoia";
        QTest::newRow("none") << "12" << "";
    }
    void macOsName()
    {
        QFETCH(QString, version);
        QFETCH(QString, name);
        QCOMPARE(SettingsService::getMacOSname(version), name);
    }

    void deviceDataFromOsRelease()
    {
        const QString osRelease = QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                                                 "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n");
        // operatingSystem is NAME followed by a space and a suffix, which is empty for Debian and
        // "Catalina" for macOS 10.15.7. The 32 hex digits are uppercased and grouped 8-4-4-4-12
        // for systemGUID. Nine entries result.
        const auto d = SettingsService::readDeviceData(osRelease, QStringLiteral("box"),
                                                       QStringLiteral("0123456789abcdef0123456789abcdef"),
                                                       QStringLiteral("Standard PC"), QStringLiteral("x86_64"));
        QCOMPARE(d.value(QStringLiteral("operatingSystem")), QStringLiteral("Debian GNU/Linux "));
        QCOMPARE(d.value(QStringLiteral("systemVersion")), QStringLiteral("12 (bookworm)"));
        QCOMPARE(d.value(QStringLiteral("systemGUID")), QStringLiteral("01234567-89AB-CDEF-0123-456789ABCDEF"));
        QCOMPARE(d.size(), 9);
        const auto mac = SettingsService::readDeviceData(QStringLiteral("NAME=macOS\nVERSION=10.15.7\n"), QStringLiteral("m"),
                                                         {}, {}, {});
        QCOMPARE(mac.value(QStringLiteral("operatingSystem")), QStringLiteral("macOS Catalina"));
    }

    void languageTables()
    {
        // dBtolang falls back to en. langToDB accepts a full locale like it_IT or a bare language
        // like de.
        QCOMPARE(SettingsService::dBtolang(QStringLiteral("BRP")), QStringLiteral("pt"));
        QCOMPARE(SettingsService::dBtolang(QStringLiteral("nope")), QStringLiteral("en"));
        QCOMPARE(SettingsService::langToDB(QStringLiteral("it_IT")), QStringLiteral("ITA"));
        QCOMPARE(SettingsService::langToDB(QStringLiteral("de")), QStringLiteral("DEU"));
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
