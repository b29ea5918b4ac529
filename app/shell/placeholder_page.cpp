/*
 * Builds the page shown for a route that has no registered screen: the scaled application logo
 * above a localized title. The constructor lays the widgets out once, then retranslate fills the
 * title from the route and runs again on every language change, so title() always gives the text
 * in the current language.
 */
#include "shell/placeholder_page.h"

#include "l10n/app_localizations.h"
#include "shell/routes.h"
#include "shell/theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/assets.h"

QPixmap appLogo(int width)
{
    // The resources must be registered before the pixmap is loaded from them.
    initShellAssets();
    QPixmap pm(QStringLiteral(":/assets/images/Talvion-remote-logo-brand.png"));
    // A logo that fails to load is returned as the null pixmap, unscaled.
    if (pm.isNull())
        return pm;
    return pm.scaledToWidth(width, Qt::SmoothTransformation);
}

PlaceholderPage::PlaceholderPage(const QString &route, const QVariantMap &args, QWidget *parent)
    : QWidget(parent), m_route(route), m_args(args)
{
    // Slashes are dropped from the route, so "/connect" gives "placeholderconnect".
    setObjectName(QStringLiteral("placeholder") + QString(route).remove(QLatin1Char('/')));
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(40, 40, 40, 40);
    // The 2:3 stretches put the logo and title a little above the vertical centre.
    col->addStretch(2);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("talvionLogo"));
    logo->setPixmap(appLogo(250));
    logo->setAlignment(Qt::AlignCenter);
    col->addWidget(logo);
    col->addSpacing(24);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    kMessagetextStyle.applyTo(m_title);
    col->addWidget(m_title);
    col->addStretch(3);
    retranslate();
    connect(AppLocalizations::notifier(), &AppLocalizationsNotifier::languageChanged, this, [this]() { retranslate(); });
}

QString PlaceholderPage::title() const
{
    return m_title->text();
}

void PlaceholderPage::retranslate()
{
    const AppLocalizations l = AppLocalizations::of();
    QString t;
    // Only five routes map to localized titles; any other route, such as "/splash", shows its raw
    // route string.
    if (m_route == Routes::connect)
        t = l.controlremotecomputer();
    else if (m_route == Routes::connectionList)
        t = l.addressbook();
    else if (m_route == Routes::login)
        t = l.loginbutton();
    else if (m_route == Routes::lastConnections)
        t = l.lastsessionheader();
    else if (m_route == Routes::profile)
        t = l.settingslabel();
    else
        t = m_route;
    m_title->setText(t);
}
