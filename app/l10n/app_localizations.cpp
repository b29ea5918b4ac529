/*
 * Loads compiled Qt translation catalogues from embedded resources on demand, keeps one translator
 * per language for the life of the process, and resolves interface texts through them. File-local
 * helpers hold three pieces of shared state: the translator cache, the current language code, and
 * the translator currently installed in QCoreApplication. setCurrentLocale updates the last two
 * together and reports changes through the notifier, while text() and defines() read the cache and
 * fill it on first use. Every public entry point first reduces a locale to its language code, so
 * country and script never select a different catalogue.
 */
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QHash>
#include <QTranslator>
#include <memory>
#include <stdexcept>

static void initL10nResources()
{
    // The compiled catalogues are embedded in this library; referencing the
    // resource keeps the linker from dropping it from static builds.
    static const bool done = [] {
        // The lambda initializes a function-local static, so Q_INIT_RESOURCE runs exactly once per
        // process even though translatorFor reaches this on every cache miss; C++ makes that first
        // initialization thread-safe.
        Q_INIT_RESOURCE(talvion_l10n);
        return true;
    }();
    (void)done;
}

namespace {
// Translator cache keyed by language code. A function-local static avoids depending on the order
// in which globals are constructed. Entries are only inserted, never removed, so the raw pointers
// translatorFor hands out stay valid until exit.
QHash<QString, std::shared_ptr<QTranslator>> &translators()
{
    static QHash<QString, std::shared_ptr<QTranslator>> t;
    return t;
}

// Returns the cached translator for lang, loading it on the first request. A failed load is cached
// as a null pointer, so a missing catalogue costs one load attempt and afterwards always yields
// nullptr, which callers treat as having no texts.
QTranslator *translatorFor(const QString &lang)
{
    auto &all = translators();
    auto it = all.find(lang);
    if (it != all.end())
        return it->get();
    initL10nResources();
    auto tr = std::make_shared<QTranslator>();
    // For lang "fr" the path is ":/i18n/talvion_fr.qm", inside the resources registered by
    // initL10nResources, which is why that call has to come before the load.
    if (!tr->load(QStringLiteral(":/i18n/talvion_") + lang + QStringLiteral(".qm")))
        tr.reset();
    all.insert(lang, tr);
    return tr.get();
}

QString &current()
{
    // Starts as "en", so of() and currentLanguage() give English before setCurrentLocale is first
    // called.
    static QString lang = QStringLiteral("en");
    return lang;
}

QTranslator *&installed()
{
    // The translator last installed into QCoreApplication, or nullptr; remembered so
    // setCurrentLocale can remove exactly that one before installing another.
    static QTranslator *t = nullptr;
    return t;
}
}

const QStringList &AppLocalizations::supportedLanguages()
{
    static const QStringList l{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
                               QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("pt"), QStringLiteral("zh")};
    return l;
}

const QStringList &AppLocalizations::keys()
{
    static const QStringList k{
        "about",
        "accesscontroltitle",
        "accessibilitydesc",
        "accessibilitylabel",
        "accessibilitysubtitle",
        "adddevice",
        "addremoteconnectionlabel",
        "addressbook",
        "addressbooklist",
        "addressbookpassword",
        "addtoaddressbook",
        "administrationlabel",
        "allowed",
        "allowonlyviewwing",
        "automationlabel",
        "automationsubtitle",
        "avoidclosing",
        "cancellabel",
        "close",
        "closed",
        "closesessionlabel",
        "companyname",
        "computerdesc",
        "confirmclose",
        "confirmdeleting",
        "confirmdialogbutton",
        "confirmlabel",
        "connect",
        "connectedfooter",
        "connecting",
        "connectioninvite",
        "connections",
        "connectionto",
        "continuebutton",
        "controlremotecomputer",
        "copylabel",
        "credentialsnotvalid",
        "custompasslabel",
        "custompassword",
        "custompasswordaddressbook",
        "cutlabel",
        "datemodifiedlabel",
        "deletedfileLabel",
        "descriptionlabel",
        "destinationlabel",
        "disabletfalabel",
        "duration10min",
        "duration12h",
        "duration15min",
        "duration1h",
        "duration24h",
        "duration2d",
        "duration2h",
        "duration30min",
        "duration4d",
        "duration4h",
        "duration7d",
        "durationlabel",
        "enableaccess",
        "err",
        "errorfileLabel",
        "fileandfolderdesc",
        "fileandfolderlabel",
        "fileandfoldersubtitle",
        "filebrowser",
        "filedamagedlabel",
        "fileexplorercloselabel",
        "filelabel",
        "filenotsavedlabel",
        "filerefusedlabel",
        "filterdevices",
        "general",
        "hnotf",
        "hostlabel",
        "idseparatedlabel",
        "infoaboutremote",
        "insertdevicepw",
        "invitationsinbox",
        "inviteexpires",
        "invitefrom",
        "language",
        "lastconnectionlabel",
        "lastsessionheader",
        "locallabel",
        "lockaftersession",
        "lockscreen",
        "loggedas",
        "loginbutton",
        "logout",
        "monitorlabel",
        "namelabel",
        "newversionlabel",
        "nolabel",
        "notallowaddaddress",
        "notallowed",
        "notconnected",
        "noteslabel",
        "notlogged",
        "oklabel",
        "openchat",
        "openwinkey",
        "operationlabel",
        "operatorusername",
        "organizationlabel",
        "passwordcheck",
        "passwordText",
        "passwordtooshort",
        "pastelabel",
        "pleasewaitlabel",
        "progresslabel",
        "quittraylabel",
        "reboothost",
        "remotecommands",
        "remoteIDText",
        "remotelabel",
        "remove",
        "removeddevicefromtheaddressbook",
        "requestaccesslabel",
        "retypecustompassword",
        "runatload",
        "runshell",
        "saveallbutton",
        "screenrecordingdesc",
        "screenrecordinglabel",
        "screenrecordingsubtitle",
        "security",
        "selectalllabel",
        "sendinvites",
        "sessioninvites",
        "sessionlabel",
        "setpasswordlabel",
        "settingslabel",
        "settingssaved",
        "showdesktop",
        "showdownloadslabel",
        "showsecurityscreen",
        "showtraylabel",
        "sizelabel",
        "skipinfo",
        "splash1",
        "splash2",
        "splash3",
        "splash4",
        "systemaccessgranted",
        "systemaccessnotgranted",
        "taskview",
        "tfadialogtitle",
        "tfadisabled",
        "tfaenabled",
        "tfainvalid",
        "tfanotenabled",
        "tfatitle",
        "typeamessage",
        "undolabel",
        "updatehost",
        "version",
        "wakelock",
        "wakelockdesc",
        "warninglabel",
        "yeslabel",
        "yourid"
    };
    return k;
}

const QStringList &AppLocalizations::keysWithArguments()
{
    static const QStringList k{QStringLiteral("addtoaddressbook"), QStringLiteral("confirmdeleting"),
                               QStringLiteral("deletedfileLabel"), QStringLiteral("errorfileLabel"),
                               QStringLiteral("filedamagedlabel"), QStringLiteral("filenotsavedlabel"),
                               QStringLiteral("filerefusedlabel")};
    return k;
}

AppLocalizationsNotifier *AppLocalizations::notifier()
{
    static AppLocalizationsNotifier n;
    return &n;
}

AppLocalizations AppLocalizations::of()
{
    // The current code is copied into the returned value, so a catalogue taken earlier keeps its
    // language after a later setCurrentLocale.
    return AppLocalizations(current());
}

QString AppLocalizations::currentLanguage()
{
    return current();
}

void AppLocalizations::setCurrentLocale(const QLocale &locale)
{
    // Example: QLocale("pt_BR") gives "pt", which is kept; "ja_JP" gives "ja", which is not
    // supported, so "en" is used instead.
    QString lang = localeLanguageCode(locale);
    if (!supportedLanguages().contains(lang))
        lang = QStringLiteral("en");
    // Compared before the assignment, so the signal fires only when the code really changes, not
    // on repeated calls with the same language.
    const bool changed = lang != current();
    current() = lang;
    QTranslator *tr = translatorFor(lang);
    // Without a QCoreApplication nothing is installed and installed() keeps its old value, so a
    // later call for the same language still installs the translator because installed() differs
    // from it. If the load failed, tr is null: the old translator is removed and nothing replaces
    // it.
    if (QCoreApplication::instance() && installed() != tr) {
        if (installed())
            QCoreApplication::removeTranslator(installed());
        installed() = tr;
        if (tr)
            QCoreApplication::installTranslator(tr);
    }
    if (changed)
        Q_EMIT notifier()->languageChanged(lang);
}

bool AppLocalizations::defines(const QString &key) const
{
    // A missing translator means the language has no catalogue, so nothing counts as defined. An
    // entry translated to an empty string also counts as undefined, because an empty result is how
    // absence is detected.
    QTranslator *tr = translatorFor(m_lang);
    if (!tr)
        return false;
    const QByteArray id = key.toUtf8();
    return !tr->translate(nullptr, id.constData()).isEmpty();
}

QString AppLocalizations::text(const char *key) const
{
    // Example: with m_lang "de" and a key that only English defines, the German lookup returns
    // empty and the English text is returned; an unknown key "foo" fails both lookups and comes
    // back as "foo".
    if (QTranslator *tr = translatorFor(m_lang)) {
        const QString t = tr->translate(nullptr, key);
        if (!t.isEmpty())
            return t;
    }
    if (m_lang != QLatin1String("en")) {
        if (QTranslator *en = translatorFor(QStringLiteral("en"))) {
            const QString t = en->translate(nullptr, key);
            if (!t.isEmpty())
                return t;
        }
    }
    return QString::fromUtf8(key);
}

QString AppLocalizations::text(const QString &key) const
{
    // The UTF-8 copy must outlive the call, because the other overload only receives its raw
    // pointer.
    const QByteArray id = key.toUtf8();
    return text(id.constData());
}

QString localeLanguageCode(const QLocale &locale)
{
    // name() is "pt_BR", "zh_CN", "en_GB", ... ; the part before "_" is the language.
    const QString name = locale.name();
    // A name with no underscore (the C locale gives "C") is returned whole. Example: in "zh_CN"
    // the underscore is at index 2, so left(2) gives "zh".
    const qsizetype cut = name.indexOf(QLatin1Char('_'));
    return cut < 0 ? name : name.left(cut);
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return AppLocalizations::supportedLanguages().contains(localeLanguageCode(locale));
}

AppLocalizations AppLocalizationsDelegate::load(const QLocale &locale)
{
    return lookupAppLocalizations(locale);
}

AppLocalizations lookupAppLocalizations(const QLocale &locale)
{
    const QString lang = localeLanguageCode(locale);
    // Only the code is checked here. The translator is loaded lazily on the first text() or
    // defines() call, so a supported code whose .qm fails to load still yields a catalogue, which
    // then falls back as text() does.
    if (!AppLocalizations::supportedLanguages().contains(lang))
        throw std::invalid_argument(
            QString(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale ") + locale.name())
                .toStdString());
    return AppLocalizations(lang);
}
