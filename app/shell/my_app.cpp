/*
 * Builds the root widget: it registers embedded assets, applies the theme and picks the start
 * language. It then places a Navigator filling the window with a notification layer over it, and
 * opens the first route. A static QPointer records the latest MyApp for instance() and becomes
 * null once that widget is destroyed. Language switches go through AppLocalizations and also set
 * Qt's default locale, and the settings service's localeChanged signal feeds the same path.
 */
#include "shell/my_app.h"

#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "shell/assets.h"
#include "shell/helpers.h"
#include "shell/navigator.h"
#include "shell/notifications.h"
#include "shell/routes.h"
#include "shell/splash_screen.h"
#include "shell/theme.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

void initShellAssets()
{
    // The drawings of assets/ are embedded in this library; referencing the
    // resource keeps the linker from dropping it from static builds.
    static const bool done = [] {
        Q_INIT_RESOURCE(talvion_assets);
        return true;
    }();
    (void)done;
}

namespace {
QPointer<MyApp> &current()
{
    static QPointer<MyApp> a;
    return a;
}
}

MyApp::MyApp(const QLocale &initialLocale, bool skipSplash, QWidget *parent) : QWidget(parent)
{
    initShellAssets();
    // The most recently constructed MyApp becomes the one instance() returns.
    current() = this;
    setObjectName(QStringLiteral("myApp"));
    setWindowTitle(kTitle);
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        Theme::apply(*app);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(Theme::kPageBackground));
    setPalette(pal);

    if (SettingsService *s = SettingsService::instance()) {
        // A substring match on the stored system version, so any value containing "10.14" turns
        // off following the system appearance.
        if (s->deviceData().value(QStringLiteral("systemVersion")).contains(QLatin1String("10.14")))
            m_followAppearance = false;
        connect(s, &SettingsService::localeChanged, this, [](const QLocale &l) { MyApp::setLocale(l); });
    }

    QList<QLocale> preferred;
    // A locale whose language is C means none was given, so the system's UI languages are used in
    // their own order instead.
    if (initialLocale.language() != QLocale::C)
        preferred.append(initialLocale);
    else
        for (const QString &name : QLocale::system().uiLanguages())
            preferred.append(QLocale(name));
    setLocale(localeResolution(preferred));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(this);
    layout->addWidget(m_navigator);
    m_notifications = new NotificationHost(this);

    // The splash builder is registered before the first push so the route table can build it on
    // the initial navigation.
    RouteTable::setBuilder(Routes::splash, [](const QVariantMap &) -> QWidget * { return new SplashScreen; });
    m_firstRoute = skipSplash ? Routes::connect : Routes::splash;
    SizeConfig::init(this);
    // Skipping the splash opens "/connect" with pushPlain, bypassing the login guard and the
    // transition.
    if (skipSplash)
        m_navigator->pushPlain(Routes::connect);
    else
        m_navigator->push(Routes::splash);
}

MyApp::~MyApp() = default;

MyApp *MyApp::instance()
{
    return current().data();
}

QLocale MyApp::locale() const
{
    return QLocale(AppLocalizations::currentLanguage());
}

void MyApp::setLocale(const QLocale &locale)
{
    AppLocalizations::setCurrentLocale(locale);
    // Reads the language back from AppLocalizations so Qt's default follows the language it
    // settled on rather than the one requested.
    QLocale::setDefault(QLocale(AppLocalizations::currentLanguage()));
}

QLocale MyApp::localeResolution(const QList<QLocale> &preferred)
{
    if (!preferred.isEmpty())
        return preferred.first();
    if (SettingsService *s = SettingsService::instance()) {
        // Reached only with no preferred locale; a stored "me" record then decides the language,
        // with its stored code mapped by dBtolang.
        const QVariant me = s->get(QStringLiteral("me"));
        if (me.isValid() && !me.isNull()) {
            QString lang = me.toMap().value(QStringLiteral("language")).toString();
            if (lang.isEmpty())
                lang = QStringLiteral("ENG");
            return QLocale(SettingsService::dBtolang(lang));
        }
        // With no stored profile, the settings service is asked to update its locale before "en"
        // is returned.
        s->updateLocale();
    }
    return QLocale(QStringLiteral("en"));
}
