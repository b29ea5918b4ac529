/*
 * Looks up interface texts by message id in per-language Qt translators and tells listeners when
 * the interface language changes. AppLocalizations is a light value that holds only a language
 * code; each text() call asks the cached translator for that code, then English, then returns the
 * key itself. The named accessors are thin wrappers that pass a fixed key and, for seven keys,
 * fill placeholders with QString::arg. The current language is process-wide state set by
 * setCurrentLocale, which swaps the translator installed in QCoreApplication and emits
 * languageChanged through the single notifier.
 */
#pragma once
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

// Notifies when the interface language changes (screens redraw their texts).
class AppLocalizationsNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Emitted by setCurrentLocale only when the language code actually changes, carrying the new
    // code, which is "en" after a fallback.
    void languageChanged(const QString &languageCode);
};

// The catalogue of interface texts for one language, addressed by key. The
// texts live in translations/talvion_<lang>.ts (Qt Linguist, ID-based: the
// message id is the key); they are compiled to .qm at build time and embedded.
// Each language is loaded on first use.
class AppLocalizations {
public:
    // de, en, es, fr, it, nl, pt, zh
    static const QStringList &supportedLanguages();
    // The message ids as one static list, built on the first call.
    static const QStringList &keys();
    // Subset of keys() whose accessors below fill placeholders with QString::arg.
    static const QStringList &keysWithArguments();

    // The catalogue of the current interface language.
    static AppLocalizations of();
    // Switches the current interface language (an unsupported one falls back to
    // "en"); installs the translator into the application, so qtTrId() follows,
    // and widgets receive QEvent::LanguageChange.
    static void setCurrentLocale(const QLocale &locale);
    // The code last chosen by setCurrentLocale, or "en" before any call; it is always one of
    // supportedLanguages().
    static QString currentLanguage();
    // A single instance whose lifetime is the program's, so connections made once never need
    // renewing.
    static AppLocalizationsNotifier *notifier();

    // Text of `key` in this catalogue's language; English when the language
    // lacks it; the key itself for an unknown key.
    QString text(const char *key) const;
    // Converts to UTF-8 and defers to the const char * overload, so both overloads give identical
    // results.
    QString text(const QString &key) const;
    // True when this language itself defines `key` (no fallback).
    bool defines(const QString &key) const;
    // Always one of supportedLanguages(), because only of() and lookupAppLocalizations construct
    // catalogues and both pass a checked code.
    const QString &languageCode() const { return m_lang; }

    // Each accessor passes a fixed key to text(), so the lookup and fallback run on every call;
    // only the loaded translator is cached, never the resulting string.
    QString about() const { return text("about"); }
    QString accesscontroltitle() const { return text("accesscontroltitle"); }
    QString accessibilitydesc() const { return text("accessibilitydesc"); }
    QString accessibilitylabel() const { return text("accessibilitylabel"); }
    QString accessibilitysubtitle() const { return text("accessibilitysubtitle"); }
    QString adddevice() const { return text("adddevice"); }
    QString addremoteconnectionlabel() const { return text("addremoteconnectionlabel"); }
    QString addressbook() const { return text("addressbook"); }
    QString addressbooklist() const { return text("addressbooklist"); }
    QString addressbookpassword() const { return text("addressbookpassword"); }
    // QString::arg replaces the lowest-numbered marker, normally %1. If the text came back as the
    // bare key, which has no marker, arg leaves it unchanged and Qt prints a warning.
    QString addtoaddressbook(const QString &name) const { return text("addtoaddressbook").arg(name); }
    QString administrationlabel() const { return text("administrationlabel"); }
    QString allowed() const { return text("allowed"); }
    QString allowonlyviewwing() const { return text("allowonlyviewwing"); }
    QString automationlabel() const { return text("automationlabel"); }
    QString automationsubtitle() const { return text("automationsubtitle"); }
    QString avoidclosing() const { return text("avoidclosing"); }
    QString cancellabel() const { return text("cancellabel"); }
    QString close() const { return text("close"); }
    QString closed() const { return text("closed"); }
    QString closesessionlabel() const { return text("closesessionlabel"); }
    QString companyname() const { return text("companyname"); }
    QString computerdesc() const { return text("computerdesc"); }
    QString confirmclose() const { return text("confirmclose"); }
    QString confirmdeleting(const QString &folder) const { return text("confirmdeleting").arg(folder); }
    QString confirmdialogbutton() const { return text("confirmdialogbutton"); }
    QString confirmlabel() const { return text("confirmlabel"); }
    QString connect() const { return text("connect"); }
    QString connectedfooter() const { return text("connectedfooter"); }
    QString connecting() const { return text("connecting"); }
    QString connectioninvite() const { return text("connectioninvite"); }
    QString connections() const { return text("connections"); }
    QString connectionto() const { return text("connectionto"); }
    QString continuebutton() const { return text("continuebutton"); }
    QString controlremotecomputer() const { return text("controlremotecomputer"); }
    QString copylabel() const { return text("copylabel"); }
    QString credentialsnotvalid() const { return text("credentialsnotvalid"); }
    QString custompasslabel() const { return text("custompasslabel"); }
    QString custompassword() const { return text("custompassword"); }
    QString custompasswordaddressbook() const { return text("custompasswordaddressbook"); }
    QString cutlabel() const { return text("cutlabel"); }
    QString datemodifiedlabel() const { return text("datemodifiedlabel"); }
    // Keys are matched exactly, so the capital L in "deletedfileLabel" must match the id in the
    // catalogue; "deletedfilelabel" would miss and fall through to returning the key.
    QString deletedfileLabel(const QString &name) const { return text("deletedfileLabel").arg(name); }
    QString descriptionlabel() const { return text("descriptionlabel"); }
    QString destinationlabel() const { return text("destinationlabel"); }
    QString disabletfalabel() const { return text("disabletfalabel"); }
    // The duration texts are whole messages; no number is substituted into them.
    QString duration10min() const { return text("duration10min"); }
    QString duration12h() const { return text("duration12h"); }
    QString duration15min() const { return text("duration15min"); }
    QString duration1h() const { return text("duration1h"); }
    QString duration24h() const { return text("duration24h"); }
    QString duration2d() const { return text("duration2d"); }
    QString duration2h() const { return text("duration2h"); }
    QString duration30min() const { return text("duration30min"); }
    QString duration4d() const { return text("duration4d"); }
    QString duration4h() const { return text("duration4h"); }
    QString duration7d() const { return text("duration7d"); }
    QString durationlabel() const { return text("durationlabel"); }
    QString enableaccess() const { return text("enableaccess"); }
    QString err() const { return text("err"); }
    // The two-argument arg fills %1 and %2 in a single pass, so a '%' inside first cannot be
    // mistaken for a marker when second is inserted, as chained arg calls would allow.
    QString errorfileLabel(const QString &first, const QString &second) const { return text("errorfileLabel").arg(first, second); }
    QString fileandfolderdesc() const { return text("fileandfolderdesc"); }
    QString fileandfolderlabel() const { return text("fileandfolderlabel"); }
    QString fileandfoldersubtitle() const { return text("fileandfoldersubtitle"); }
    QString filebrowser() const { return text("filebrowser"); }
    QString filedamagedlabel(const QString &name) const { return text("filedamagedlabel").arg(name); }
    QString fileexplorercloselabel() const { return text("fileexplorercloselabel"); }
    QString filelabel() const { return text("filelabel"); }
    QString filenotsavedlabel(const QString &name) const { return text("filenotsavedlabel").arg(name); }
    QString filerefusedlabel(const QString &name) const { return text("filerefusedlabel").arg(name); }
    QString filterdevices() const { return text("filterdevices"); }
    QString general() const { return text("general"); }
    QString hnotf() const { return text("hnotf"); }
    QString hostlabel() const { return text("hostlabel"); }
    QString idseparatedlabel() const { return text("idseparatedlabel"); }
    QString infoaboutremote() const { return text("infoaboutremote"); }
    QString insertdevicepw() const { return text("insertdevicepw"); }
    QString invitationsinbox() const { return text("invitationsinbox"); }
    QString inviteexpires() const { return text("inviteexpires"); }
    QString invitefrom() const { return text("invitefrom"); }
    QString language() const { return text("language"); }
    QString lastconnectionlabel() const { return text("lastconnectionlabel"); }
    QString lastsessionheader() const { return text("lastsessionheader"); }
    QString locallabel() const { return text("locallabel"); }
    QString lockaftersession() const { return text("lockaftersession"); }
    QString lockscreen() const { return text("lockscreen"); }
    QString loggedas() const { return text("loggedas"); }
    QString loginbutton() const { return text("loginbutton"); }
    QString logout() const { return text("logout"); }
    QString monitorlabel() const { return text("monitorlabel"); }
    QString namelabel() const { return text("namelabel"); }
    QString newversionlabel() const { return text("newversionlabel"); }
    QString nolabel() const { return text("nolabel"); }
    QString notallowaddaddress() const { return text("notallowaddaddress"); }
    QString notallowed() const { return text("notallowed"); }
    QString notconnected() const { return text("notconnected"); }
    QString noteslabel() const { return text("noteslabel"); }
    QString notlogged() const { return text("notlogged"); }
    QString oklabel() const { return text("oklabel"); }
    QString openchat() const { return text("openchat"); }
    QString openwinkey() const { return text("openwinkey"); }
    QString operationlabel() const { return text("operationlabel"); }
    QString operatorusername() const { return text("operatorusername"); }
    QString organizationlabel() const { return text("organizationlabel"); }
    QString passwordcheck() const { return text("passwordcheck"); }
    QString passwordText() const { return text("passwordText"); }
    QString passwordtooshort() const { return text("passwordtooshort"); }
    QString pastelabel() const { return text("pastelabel"); }
    QString pleasewaitlabel() const { return text("pleasewaitlabel"); }
    QString progresslabel() const { return text("progresslabel"); }
    QString quittraylabel() const { return text("quittraylabel"); }
    QString reboothost() const { return text("reboothost"); }
    QString remotecommands() const { return text("remotecommands"); }
    QString remoteIDText() const { return text("remoteIDText"); }
    QString remotelabel() const { return text("remotelabel"); }
    QString remove() const { return text("remove"); }
    QString removeddevicefromtheaddressbook() const { return text("removeddevicefromtheaddressbook"); }
    QString requestaccesslabel() const { return text("requestaccesslabel"); }
    QString retypecustompassword() const { return text("retypecustompassword"); }
    QString runatload() const { return text("runatload"); }
    QString runshell() const { return text("runshell"); }
    QString saveallbutton() const { return text("saveallbutton"); }
    QString screenrecordingdesc() const { return text("screenrecordingdesc"); }
    QString screenrecordinglabel() const { return text("screenrecordinglabel"); }
    QString screenrecordingsubtitle() const { return text("screenrecordingsubtitle"); }
    QString security() const { return text("security"); }
    QString selectalllabel() const { return text("selectalllabel"); }
    QString sendinvites() const { return text("sendinvites"); }
    QString sessioninvites() const { return text("sessioninvites"); }
    QString sessionlabel() const { return text("sessionlabel"); }
    QString setpasswordlabel() const { return text("setpasswordlabel"); }
    QString settingslabel() const { return text("settingslabel"); }
    QString settingssaved() const { return text("settingssaved"); }
    QString showdesktop() const { return text("showdesktop"); }
    QString showdownloadslabel() const { return text("showdownloadslabel"); }
    QString showsecurityscreen() const { return text("showsecurityscreen"); }
    QString showtraylabel() const { return text("showtraylabel"); }
    QString sizelabel() const { return text("sizelabel"); }
    QString skipinfo() const { return text("skipinfo"); }
    // The four splash texts are separate keys rather than one key with an index argument.
    QString splash1() const { return text("splash1"); }
    QString splash2() const { return text("splash2"); }
    QString splash3() const { return text("splash3"); }
    QString splash4() const { return text("splash4"); }
    QString systemaccessgranted() const { return text("systemaccessgranted"); }
    QString systemaccessnotgranted() const { return text("systemaccessnotgranted"); }
    QString taskview() const { return text("taskview"); }
    QString tfadialogtitle() const { return text("tfadialogtitle"); }
    QString tfadisabled() const { return text("tfadisabled"); }
    QString tfaenabled() const { return text("tfaenabled"); }
    QString tfainvalid() const { return text("tfainvalid"); }
    QString tfanotenabled() const { return text("tfanotenabled"); }
    QString tfatitle() const { return text("tfatitle"); }
    QString typeamessage() const { return text("typeamessage"); }
    QString undolabel() const { return text("undolabel"); }
    QString updatehost() const { return text("updatehost"); }
    QString version() const { return text("version"); }
    QString wakelock() const { return text("wakelock"); }
    QString wakelockdesc() const { return text("wakelockdesc"); }
    QString warninglabel() const { return text("warninglabel"); }
    QString yeslabel() const { return text("yeslabel"); }
    QString yourid() const { return text("yourid"); }

private:
    // Together with the private constructor, these friend declarations limit who can create
    // catalogues to of() and lookupAppLocalizations. Both pass a checked code, which keeps m_lang
    // a supported code.
    friend class AppLocalizationsDelegate;
    friend AppLocalizations lookupAppLocalizations(const QLocale &locale);
    explicit AppLocalizations(QString lang) : m_lang(std::move(lang)) {}
    // Holds only the language code and no translator pointer, so copies are cheap and always
    // resolve through the shared cache.
    QString m_lang;
};

// Which languages exist, and the catalogue for a locale.
class AppLocalizationsDelegate {
public:
    // True when the locale's language (country and script ignored) is one of the eight.
    static bool isSupported(const QLocale &locale);
    // Returns the same result and throws the same exception as lookupAppLocalizations.
    static AppLocalizations load(const QLocale &locale);
    // Constant false; catalogues that translatorFor has cached are never reloaded in this code.
    static bool shouldReload() { return false; }
};

// The catalogue for the locale's language. An unsupported language is a
// programming error: it throws std::invalid_argument with
// "AppLocalizations.delegate failed to load unsupported locale <locale>".
AppLocalizations lookupAppLocalizations(const QLocale &locale);

// The language code of a locale as the catalogue uses it ("pt_BR" -> "pt").
QString localeLanguageCode(const QLocale &locale);
