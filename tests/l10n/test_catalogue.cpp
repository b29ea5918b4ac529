/*
 * Checks the localisation catalogue behind AppLocalizations. One set of rows runs once per
 * supported language and compares every key's text with English: the text must be present, have
 * the same placeholders and line count and, if it is longer, actually be translated. A second pass
 * reads each language's .ts source under TALVION_SOURCE_DIR and checks its message ids against the
 * key list. The remaining tests pin English and translated examples, show how locales resolve (a
 * regional variant falls back to its language, an unsupported one throws) and show that switching
 * the current locale signals the change and moves qtTrId lookups with it.
 */
#include <QtTest>

#include <QXmlStreamReader>
#include <QRegularExpression>

#include "l10n/app_localizations.h"

// The catalogue: every language defines every key, placeholders agree with
// English, and locales resolve to the right language.
class TestCatalogue : public QObject {
    Q_OBJECT

    static QSet<QString> placeholders(const QString &text)
    {
        // Gathers the set of "%N" tokens. captured(0) keeps the percent sign, so "%1 of %2" gives
        // {"%1", "%2"}. Because the result is a set, a translation that reorders them to "%2 … %1"
        // still matches. Only one digit is read, so "%10" counts as "%1".
        QSet<QString> out;
        // Static so the pattern is compiled once and shared by every call.
        static const QRegularExpression re(QStringLiteral("%(\\d)"));
        auto it = re.globalMatch(text);
        while (it.hasNext())
            out.insert(it.next().captured(0));
        return out;
    }

private Q_SLOTS:
    // One row per supported language, named by its code, so a failure names the language.
    void everyLanguageDefinesEveryKey_data()
    {
        QTest::addColumn<QString>("lang");
        for (const QString &l : AppLocalizations::supportedLanguages())
            QTest::newRow(qPrintable(l)) << l;
    }
    void everyLanguageDefinesEveryKey()
    {
        QFETCH(QString, lang);
        // English is the reference every other language is measured against.
        const AppLocalizations en = lookupAppLocalizations(QLocale(QStringLiteral("en")));
        const AppLocalizations loc = lookupAppLocalizations(QLocale(lang));
        // Building a locale from the row's code must resolve back to that same code, with no
        // fallback to English.
        QCOMPARE(loc.languageCode(), lang);
        // The key count is pinned, so adding or removing a key means updating this number as well
        // as every language.
        QCOMPARE(AppLocalizations::keys().size(), 161);
        for (const QString &key : AppLocalizations::keys()) {
            QVERIFY2(loc.defines(key), qPrintable(lang + QStringLiteral(": missing ") + key));
            const QString text = loc.text(key);
            QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
            // The placeholder sets must be equal, so a translation that drops a %N or adds one
            // fails.
            QCOMPARE(placeholders(text), placeholders(en.text(key)));
            // A key listed as taking arguments must really contain a placeholder in this language.
            if (AppLocalizations::keysWithArguments().contains(key))
                QVERIFY2(!placeholders(text).isEmpty(), qPrintable(key));
            // Multi-line texts keep their line count.
            QCOMPARE(text.count(QLatin1Char('\n')), en.text(key).count(QLatin1Char('\n')));
            // Texts of 12 characters or fewer may equal English. A longer one that is identical,
            // such as a 13-character English text copied into German, is reported as untranslated.
            if (lang != QLatin1String("en") && text.size() > 12)
                QVERIFY2(text != en.text(key), qPrintable(lang + QStringLiteral(": untranslated ") + key));
        }
    }

    // The sources translators edit: well-formed, one message per key, none unfinished.
    void tsFilesAreComplete_data() { everyLanguageDefinesEveryKey_data(); }
    void tsFilesAreComplete()
    {
        QFETCH(QString, lang);
        QFile f(qEnvironmentVariable("TALVION_SOURCE_DIR") + QStringLiteral("/app/l10n/translations/talvion_") + lang
                + QStringLiteral(".ts"));
        // If TALVION_SOURCE_DIR is unset the path becomes relative and the open fails with the
        // file name in the message.
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        QXmlStreamReader xml(&f);
        QSet<QString> ids;
        QString id, source;
        // The loop relies on element order: a message's id is remembered, then its source, then
        // its translation is compared with that source. A translation placed before its source
        // would be compared with the previous message's source.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("message")) {
                id = xml.attributes().value(QLatin1String("id")).toString();
                // A duplicate id fails here, naming the id.
                QVERIFY2(!ids.contains(id), qPrintable(id));
                ids.insert(id);
            } else if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                // Any type attribute on a translation, such as Qt Linguist's "unfinished", marks
                // it as not done.
                QVERIFY2(xml.attributes().value(QLatin1String("type")).isEmpty(), qPrintable(lang + QLatin1Char(' ') + id));
                QCOMPARE(placeholders(xml.readElementText()), placeholders(source));
            }
        }
        // A parse error ends the loop early, because atEnd turns true, so it is reported only
        // here.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The sets must be equal: both a missing id and an extra id fail.
        QCOMPARE(ids, QSet<QString>(AppLocalizations::keys().cbegin(), AppLocalizations::keys().cend()));
    }

    void englishTextsAndArguments()
    {
        const AppLocalizations en = lookupAppLocalizations(QLocale(QStringLiteral("en")));
        QCOMPARE(en.connect(), QStringLiteral("Connect Now"));
        QCOMPARE(en.err(), QStringLiteral("General connection error."));
        QCOMPARE(en.inviteexpires(), QStringLiteral("Expires: "));
        QCOMPARE(en.invitefrom(), QStringLiteral(" from: "));
        // Three newlines means the description has four lines.
        QVERIFY(en.accessibilitydesc().startsWith(QStringLiteral("1. Go to System Preferences → Privacy")));
        QCOMPARE(en.accessibilitydesc().count(QLatin1Char('\n')), 3);
        QCOMPARE(en.addtoaddressbook(QStringLiteral("Anna")), QStringLiteral("You have added Anna to your address book"));
        QCOMPARE(en.confirmdeleting(QStringLiteral("/tmp")),
                 QStringLiteral("You are deleting the items from the folder /tmp, are you sure?"));
        QCOMPARE(en.deletedfileLabel(QStringLiteral("Bob")), QStringLiteral("Sending the file to Bob was cancelled"));
        // The template uses the second argument before the first: ("first", "second") gives
        // "Sending file second from first failed!".
        QCOMPARE(en.errorfileLabel(QStringLiteral("first"), QStringLiteral("second")),
                 QStringLiteral("Sending file second from first failed!"));
        // An argument that itself looks like a placeholder is not substituted again.
        QCOMPARE(en.errorfileLabel(QStringLiteral("%2"), QStringLiteral("x")), QStringLiteral("Sending file x from %2 failed!"));
    }

    void translatedExamples()
    {
        struct Row { const char *lang; const char *connect; const char *yourid; const char *saved; };
        const Row rows[] = {
            {"de", "Jetzt verbinden", "Ihre ID", "Einstellungen gespeichert"},
            {"es", "Conectar ahora", "Su ID", "Configuración guardada"},
            {"fr", "Connecter maintenant", "Votre ID", "Paramètres enregistrés"},
            {"it", "Connetti ora", "Il tuo ID", "Impostazioni salvate"},
            {"nl", "Nu verbinden", "Uw ID", "Instellingen opgeslagen"},
            {"pt", "Conectar agora", "Seu ID", "Configurações salvas"},
            {"zh", "现在连接", "您的ID", "设置已保存"},
        };
        // Each row is looked up by its bare language code, and the expected strings are decoded as
        // UTF-8 for accents and Chinese.
        for (const Row &r : rows) {
            const AppLocalizations l = lookupAppLocalizations(QLocale(QString::fromLatin1(r.lang)));
            QCOMPARE(l.connect(), QString::fromUtf8(r.connect));
            QCOMPARE(l.yourid(), QString::fromUtf8(r.yourid));
            QCOMPARE(l.settingssaved(), QString::fromUtf8(r.saved));
        }
        const AppLocalizations de = lookupAppLocalizations(QLocale(QStringLiteral("de")));
        // German also puts the second argument before the first.
        QCOMPARE(de.errorfileLabel(QStringLiteral("A"), QStringLiteral("B")),
                 QStringLiteral("Das Senden der Datei B von A ist fehlgeschlagen!"));
    }

    void localeResolution_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QString>("lang");
        // Locales with a region resolve to their base language, and so does a script-qualified
        // one: zh_Hant_TW gives zh.
        QTest::newRow("pt_BR") << "pt_BR" << true << "pt";
        QTest::newRow("en_GB") << "en_GB" << true << "en";
        QTest::newRow("de_CH") << "de_CH" << true << "de";
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW" << true << "zh";
        QTest::newRow("it_IT") << "it_IT" << true << "it";
        QTest::newRow("ja_JP") << "ja_JP" << false << "";
        QTest::newRow("ru") << "ru" << false << "";
    }
    void localeResolution()
    {
        QFETCH(QString, locale);
        QFETCH(bool, supported);
        QFETCH(QString, lang);
        QCOMPARE(AppLocalizationsDelegate::isSupported(QLocale(locale)), supported);
        if (supported) {
            QCOMPARE(AppLocalizationsDelegate::load(QLocale(locale)).languageCode(), lang);
        } else {
            // For an unsupported locale the lookup throws std::invalid_argument whose message
            // starts with the fixed prefix checked below.
            try {
                lookupAppLocalizations(QLocale(locale));
                QFAIL("unsupported locale accepted");
            } catch (const std::invalid_argument &e) {
                QVERIFY(QString::fromUtf8(e.what()).startsWith(
                    QStringLiteral("AppLocalizations.delegate failed to load unsupported locale ")));
            }
        }
        // No row, supported or not, asks for a reload.
        QVERIFY(!AppLocalizationsDelegate::shouldReload());
    }

    // Switching the language changes every text at once, and Qt's own lookup follows.
    void switchingLanguage()
    {
        QSignalSpy spy(AppLocalizations::notifier(), &AppLocalizationsNotifier::languageChanged);
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("it")));
        QCOMPARE(AppLocalizations::of().close(), QStringLiteral("Chiudi"));
        QCOMPARE(qtTrId("close"), QStringLiteral("Chiudi"));
        // fr_CA is not listed on its own and resolves to French.
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("fr_CA")));
        QCOMPARE(AppLocalizations::of().close(), QStringLiteral("Fermer"));
        QCOMPARE(qtTrId("yeslabel"), QStringLiteral("Oui"));
        // Unlike lookupAppLocalizations, setting an unsupported current locale does not throw; it
        // falls back to English.
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("ja")));
        QCOMPARE(AppLocalizations::currentLanguage(), QStringLiteral("en"));
        QCOMPARE(AppLocalizations::of().close(), QStringLiteral("Close"));
        // Three switches give three signals, including the fallback. The last one carries the
        // resolved code "en", not "ja".
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.last().at(0).toString(), QStringLiteral("en"));
    }
};

QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
