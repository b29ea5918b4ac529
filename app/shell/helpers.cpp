/*
 * Small shell helpers. They provide localized duration labels paired by index with minute values,
 * and the language names and country strings for pickers. They also provide coroutine delays built
 * on a single-shot timer, square spacer widgets and random colours. A process-wide record of the
 * screen size lets heights be scaled against an 812-pixel reference.
 */
#include "shell/helpers.h"

#include "l10n/app_localizations.h"

#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotimer.h>

QStringList times()
{
    // The labels are rebuilt on each call so they follow the current language; their order must
    // match timesMinutes() index by index, e.g. index 4 is the one-hour label and 60 minutes.
    const AppLocalizations l = AppLocalizations::of();
    return {l.durationlabel(), l.duration10min(), l.duration15min(), l.duration30min(),
            l.duration1h(),    l.duration2h(),    l.duration4h(),    l.duration12h(),
            l.duration24h(),   l.duration2d(),    l.duration4d(),    l.duration7d()};
}

const QList<int> &timesMinutes()
{
    // Twelve entries, the same count as times(); the leading 0 belongs to the heading label, not a
    // real duration.
    static const QList<int> m{0, 10, 15, 30, 60, 120, 240, 720, 1440, 2880, 5760, 10080};
    return m;
}

const QMap<QString, QString> &langs()
{
    static const QMap<QString, QString> m{
        {QStringLiteral("en"), QStringLiteral("English")},   {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("es"), QStringLiteral("Español")},   {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("nl"), QStringLiteral("Netherlands")}, {QStringLiteral("zh"), QStringLiteral("简体中文")},
        {QStringLiteral("pt"), QStringLiteral("Português")}, {QStringLiteral("fr"), QStringLiteral("Français")}};
    return m;
}

QString getCountry(const QString &localeName)
{
    // Any name not matched below, such as "en", "pt" or "fr_FR", gives "England@English"; only
    // Italian also accepts the region form it_IT.
    QString country = QStringLiteral("England");
    QString language = QStringLiteral("English");
    if (localeName == QLatin1String("it") || localeName == QLatin1String("it_IT")) {
        country = QStringLiteral("Italia");
        language = QStringLiteral("Italiano");
    } else if (localeName == QLatin1String("fr")) {
        country = QStringLiteral("France");
        language = QStringLiteral("Français");
    } else if (localeName == QLatin1String("es")) {
        country = QStringLiteral("Espana");
        language = QStringLiteral("Spanish");
    } else if (localeName == QLatin1String("de")) {
        country = QStringLiteral("Germany");
        language = QStringLiteral("Deutch");
    }
    return country + QLatin1Char('@') + language;
}

QCoro::Task<void> wait(std::chrono::milliseconds duration)
{
    // The timer lives in the coroutine frame, so it stays alive across the suspension until it
    // fires.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<void> seconds(int n)
{
    co_await wait(std::chrono::seconds(n));
}

QWidget *useGap(int x, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedSize(x, x);
    return w;
}

QColor getRandomColor()
{
    return QColor::fromRgb(QRandomGenerator::global()->bounded(256), QRandomGenerator::global()->bounded(256),
                           QRandomGenerator::global()->bounded(256));
}

namespace {
// Defaults in effect until SizeConfig::init runs; every caller reads the same pair through the
// static getters.
int g_width = 800;
int g_height = 600;
}

void SizeConfig::init(const QWidget *screen)
{
    if (!screen)
        return;
    QSize s = screen->size();
    // A widget not yet laid out has an empty size, so the size of its screen is used instead; with
    // no screen either, the empty size is stored as it is.
    if (s.isEmpty() && screen->screen())
        s = screen->screen()->size();
    init(s.width(), s.height());
}

void SizeConfig::init(int width, int height)
{
    g_width = width;
    g_height = height;
}

int SizeConfig::screenWidth() { return g_width; }
int SizeConfig::screenHeight() { return g_height; }

double getProportionateScreenHeight(double x)
{
    // Scales against an 812-pixel-high reference: on a 600-pixel screen, 406 gives 300.
    return x / 812.0 * SizeConfig::screenHeight();
}
