/*
 * Unit tests for the shell's free helpers and shared styles: country labels by locale, duration
 * labels paired with minute counts, language names, proportional sizing, an awaitable delay, text
 * style constants, drag scrolling and the cache-empty dialog. The tests that switch the global
 * current locale set it back to English at the end, so later tests still compare English strings.
 */
#include <QtTest>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>

#include <qcoro/qcorotask.h>

#include "l10n/app_localizations.h"
#include "shell/dialogs.h"
#include "shell/helpers.h"
#include "shell/theme.h"

class TestHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover bare language codes, a region-qualified code and codes with no entry of their own
    // ("pt" and the empty string), which the expected values show falling back to the English
    // label.
    void getCountry_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << "en" << "England@English";
        QTest::newRow("gb") << "gb" << "England@English";
        QTest::newRow("it") << "it" << "Italia@Italiano";
        QTest::newRow("it_IT") << "it_IT" << "Italia@Italiano";
        QTest::newRow("fr") << "fr" << "France@Français";
        QTest::newRow("es") << "es" << "Espana@Spanish";
        QTest::newRow("de") << "de" << "Germany@Deutch";
        QTest::newRow("pt") << "pt" << "England@English";
        QTest::newRow("empty") << "" << "England@English";
    }
    void getCountry()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(::getCountry(locale), expected);
    }

    void durations()
    {
        // The locale is set first because times() returns labels translated for the current
        // locale, while the minute list does not depend on it.
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("en")));
        const QStringList labels = times();
        // The two lists are parallel: label i names the duration timesMinutes()[i], e.g. index 4
        // is "1 hour" with 60 minutes, and index 0 is the placeholder "Duration" with 0.
        QCOMPARE(labels.size(), timesMinutes().size());
        QCOMPARE(labels.first(), QStringLiteral("Duration"));
        QCOMPARE(timesMinutes().first(), 0);
        QCOMPARE(labels[4], QStringLiteral("1 hour"));
        QCOMPARE(timesMinutes()[4], 60);
        QCOMPARE(labels.last(), QStringLiteral("7 days"));
        QCOMPARE(timesMinutes(), (QList<int>{0, 10, 15, 30, 60, 120, 240, 720, 1440, 2880, 5760, 10080}));
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("es")));
        QCOMPARE(times()[11], QStringLiteral("7 días"));
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("en")));
    }

    void languageNames()
    {
        QCOMPARE(langs().size(), 8);
        QCOMPARE(langs().value(QStringLiteral("nl")), QStringLiteral("Netherlands"));
        QCOMPARE(langs().value(QStringLiteral("zh")), QStringLiteral("简体中文"));
        QCOMPARE(langs().value(QStringLiteral("pt")), QStringLiteral("Português"));
        for (const QString &l : AppLocalizations::supportedLanguages())
            QVERIFY(langs().contains(l));
    }

    void sizeHelpers()
    {
        // The two checks imply that heights scale by screen height over 812: 812 maps to 600 and
        // 406 maps to 300.
        SizeConfig::init(800, 600);
        QCOMPARE(getProportionateScreenHeight(812), 600.0);
        QCOMPARE(getProportionateScreenHeight(406), 300.0);
        // The test owns the returned widget and deletes it itself.
        QWidget *gap = useGap(12);
        QCOMPARE(gap->size(), QSize(12, 12));
        delete gap;
        QCOMPARE(getRandomColor().alpha(), 255);
    }

    void waitCompletes()
    {
        QElapsedTimer t;
        t.start();
        // waitFor runs an event loop until the coroutine finishes; the 40 ms lower bound leaves
        // slack for timer granularity below the requested 50 ms.
        QCoro::waitFor(wait(std::chrono::milliseconds(50)));
        QVERIFY(t.elapsed() >= 40);
    }

    void textStyles()
    {
        QCOMPARE(kLinkedtextStyle.color, QColor::fromRgba(Theme::kAccent));
        QCOMPARE(kLinkedFootertextStyle.size, 12);
        QVERIFY(kLinkedFootertextStyle.underline && kLinkedFootertextStyle.bold);
        QCOMPARE(kFadeTextStyle.color, QColor(Qt::gray));
        QCOMPARE(kbodyTextStyleBold.font().bold(), true);
        QCOMPARE(kbodyTextStyle.font().family(), QStringLiteral("Roboto"));
        QCOMPARE(kMessagetextStyle.size, 16);
        // Roboto comes from Debian's fonts-roboto.
        QCOMPARE(QFontInfo(kbodyTextStyle.font()).family(), QStringLiteral("Roboto"));
    }

    void dragScrolling()
    {
        QScrollArea area;
        Theme::enableDragScrolling(&area);
        QVERIFY(QScroller::hasScroller(area.viewport()));
    }

    void cacheEmptyDialog()
    {
        // French is chosen so the close button shows a translated label, while the title and
        // content are compared as fixed strings.
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("fr")));
        QWidget host;
        // The host is shown so that the dialog built on it can itself be visible.
        host.show();
        QPointer<QDialog> dlg = dialogBuilder(&host);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Talvion Remote"));
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), QStringLiteral("Cache empty"));
        auto *close = dlg->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QCOMPARE(close->text(), QStringLiteral("Fermer"));
        QVERIFY(dlg->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        // The QPointer becomes null only when the dialog object is destroyed, so this checks that
        // the close button deletes the dialog, not just hides it.
        QTRY_VERIFY_WITH_TIMEOUT(dlg.isNull(), 5000);
        AppLocalizations::setCurrentLocale(QLocale(QStringLiteral("en")));
    }
};

QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
