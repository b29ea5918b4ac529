/*
 * Owns the application's settings: a lazily created KeyValueStore over settings.json for plain
 * values, a SecureStorageService for secrets, the startup language and splash choice, and a device
 * description read from system files. init() creates the secure service, opens the plain store and
 * moves the legacy "me" and "skipsplash" entries from the plain store into secure storage. It then
 * opens the log file, makes it the process logger and gathers the device data. secureLogout needs
 * init() to have run first, because it uses the secure service it creates. The first instance
 * constructed is the one instance() returns until it is destroyed.
 */
#include "core/settings_service.h"

#include "core/app_paths.h"

#include <QFile>
#include <QHostInfo>
#include <QSysInfo>
#include <QUuid>
#include <cstdio>

namespace {
SettingsService *&current()
{
    // Holds only the first constructed instance; later instances do not replace it while it lives.
    static SettingsService *s = nullptr;
    return s;
}
QString readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // At most 64 KiB is read; a missing or unreadable file gives an empty string, which callers
    // treat as absent.
    return QString::fromUtf8(f.read(64 * 1024)).trimmed();
}
QString osReleaseField(const QString &text, const QString &key)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Appending "=" to the key keeps VERSION from matching VERSION_ID lines.
        if (!line.startsWith(key + QLatin1Char('=')))
            continue;
        QString v = line.mid(key.size() + 1).trimmed();
        // When the value opens with a quote, its first and last characters are dropped: NAME="Foo
        // OS" gives Foo OS.
        if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}
}

SettingsService::SettingsService(QObject *parent) : QObject(parent)
{
    if (!current())
        current() = this;
}

SettingsService::~SettingsService()
{
    // Writes any pending changes before the store is destroyed along with this object.
    if (m_store)
        m_store->flush();
    if (current() == this)
        current() = nullptr;
}

SettingsService *SettingsService::instance()
{
    return current();
}

KeyValueStore &SettingsService::store()
{
    // Created on first use, so get, setValue and the rest work even before init(); the open()
    // result is not checked here, and init() reads isOpen() to detect failure.
    if (!m_store) {
        m_store = std::make_unique<KeyValueStore>(AppPaths::dataDir() + QStringLiteral("/settings.json"));
        m_store->open();
    }
    return *m_store;
}

QVariant SettingsService::get(const QString &key) { return store().get(key); }
bool SettingsService::exists(const QString &key) { return store().exists(key); }
void SettingsService::setValue(const QString &key, const QVariant &value) { store().write(key, value); }
void SettingsService::removeValue(const QString &key) { store().remove(key); }

void SettingsService::set(const QVariantList &list)
{
    store().write(QStringLiteral("listConnections"), list);
    // write has already scheduled a flush, so while that timer runs this call does nothing more.
    store().requestFlush();
}

void SettingsService::erase()
{
    store().eraseAll();
}

bool SettingsService::flush()
{
    if (store().flush())
        return true;
    // The failure is logged at error level with the store's message; the unsaved data stays dirty
    // in memory.
    appLog().e(QStringLiteral("Settings could not be saved: %1").arg(store().lastError()));
    return false;
}

QCoro::Task<void> SettingsService::secureLogout()
{
    // Each removal is awaited in turn.
    co_await m_secure->remove(QStringLiteral("token"));
    co_await m_secure->remove(QStringLiteral("token_expires_at"));
    co_await m_secure->remove(QStringLiteral("userlogged"));
}

void SettingsService::updateLocale()
{
    // Always emits English, whatever language is stored.
    Q_EMIT localeChanged(QLocale(QLocale::English));
}

QCoro::Task<SettingsService *> SettingsService::init()
{
    m_secure = std::make_unique<SecureStorageService>();
    bool storesOk = true;
    QString storeProblem;
    KeyValueStore &kv = store();
    // isOpen() is false only when an existing file could not be read; a corrupt file still opens
    // empty and is reported below through recoveredProblem().
    if (!kv.isOpen()) {
        storesOk = false;
        storeProblem = kv.lastError();
    }
    // When the store could not be read, the language and splash choice keep their initial values.
    if (storesOk) {
        co_await _loadInitialLocale();
        co_await _loadShowSplash();
    }

    QString logError;
    std::unique_ptr<Logger> logger = Logger::create(AppPaths::logsDir(), &logError);
    // Until this point appLog() is the console logger. The store problems are logged only after
    // the switch, so they reach the file.
    if (logger) {
        setAppLogger(std::move(logger));
        appLog().i(QStringLiteral("******* Logger avviato su ") + AppPaths::supportDir());
    } else {
        // Without a file logger the reason is printed directly, and appLog() stays the console
        // logger.
        std::fprintf(stdout, "%s\n", qPrintable(logError));
        std::fflush(stdout);
    }
    if (!storeProblem.isEmpty())
        appLog().e(QStringLiteral("Settings store unavailable: ") + storeProblem);
    if (!kv.recoveredProblem().isEmpty())
        appLog().w(kv.recoveredProblem());

    // Missing device information is only reported on stdout and does not stop init().
    if (!initPlatformState()) {
        std::fprintf(stdout, "device information unavailable\n");
        std::fflush(stdout);
    }
    co_return this;
}

QCoro::Task<void> SettingsService::_loadInitialLocale()
{
    // Precedence: the "ENG" default, then a non-empty language in the legacy plain-store "me",
    // then a non-empty language in the secure "me", which overrides both.
    QString candidate = QStringLiteral("ENG");
    const QVariant legacy = store().get(QStringLiteral("me"));
    if (legacy.typeId() == QMetaType::QVariantMap) {
        const QVariantMap me = legacy.toMap();
        const QVariant lang = me.value(QStringLiteral("language"));
        if (lang.typeId() == QMetaType::QString && !lang.toString().isEmpty()) {
            candidate = lang.toString();
            m_secure->saveMe(me);   // started without waiting, as the move requires
            // The plain-store entry is removed at once, and its disk write is scheduled, without
            // waiting for the secure write.
            store().remove(QStringLiteral("me"));
            store().requestFlush();
        }
    }
    const std::optional<QVariant> stored = co_await m_secure->get(QStringLiteral("me"));
    if (stored && stored->typeId() == QMetaType::QVariantMap) {
        const QVariant lang = stored->toMap().value(QStringLiteral("language"));
        if (lang.typeId() == QMetaType::QString && !lang.toString().isEmpty())
            candidate = lang.toString();
    }
    // dBtolang turns the stored code into a locale name: "ITA" gives "it", and an unknown code
    // gives "en".
    m_initialLocale = QLocale(dBtolang(candidate));
}

QCoro::Task<void> SettingsService::_loadShowSplash()
{
    bool candidate = true;
    const QVariant legacy = store().get(QStringLiteral("skipsplash"));
    // Only a boolean legacy value is moved; any other type stays in the plain store.
    if (legacy.typeId() == QMetaType::Bool) {
        candidate = legacy.toBool();
        m_secure->set(QStringLiteral("skipsplash"), candidate);
        store().remove(QStringLiteral("skipsplash"));
        // Unlike the language migration, this writes the plain store to disk at once.
        store().flush();
    }
    const std::optional<QVariant> stored = co_await m_secure->get(QStringLiteral("skipsplash"));
    // A boolean in secure storage wins, and decode returns one because encode stored it as "true"
    // or "false".
    if (stored && stored->typeId() == QMetaType::Bool)
        candidate = stored->toBool();
    m_skipSplash = candidate;
}

QString SettingsService::dBtolang(const QString &code)
{
    static const QMap<QString, QString> table{
        {QStringLiteral("ENG"), QStringLiteral("en")}, {QStringLiteral("ITA"), QStringLiteral("it")},
        {QStringLiteral("ESP"), QStringLiteral("es")}, {QStringLiteral("DEU"), QStringLiteral("de")},
        {QStringLiteral("DUT"), QStringLiteral("nl")}, {QStringLiteral("CHS"), QStringLiteral("zh")},
        {QStringLiteral("BRP"), QStringLiteral("pt")}, {QStringLiteral("it_IT"), QStringLiteral("it")},
        {QStringLiteral("FRA"), QStringLiteral("fr")}};
    // "FRA" gives "fr", and "it_IT" is accepted alongside "ITA"; any other code, the empty one
    // included, gives "en".
    return table.value(code, QStringLiteral("en"));
}

QString SettingsService::langToDB(const QString &locale)
{
    static const QMap<QString, QString> table{
        {QStringLiteral("en"), QStringLiteral("ENG")}, {QStringLiteral("it_IT"), QStringLiteral("ITA")},
        {QStringLiteral("it"), QStringLiteral("ITA")}, {QStringLiteral("fr"), QStringLiteral("FRA")},
        {QStringLiteral("es"), QStringLiteral("ESP")}, {QStringLiteral("de"), QStringLiteral("DEU")},
        {QStringLiteral("nl"), QStringLiteral("DUT")}, {QStringLiteral("zh"), QStringLiteral("CHS")},
        {QStringLiteral("pt"), QStringLiteral("BRP")}};
    // Unlike dBtolang, an unknown locale gives an empty string rather than a default; both "it"
    // and "it_IT" give "ITA".
    return table.value(locale);
}

QString SettingsService::getMacOSname(const QString &v)
{
    static const std::pair<const char *, const char *> names[] = {
        {"10.13", "High Sierra"}, {"10.14", "Mojave"}, {"10.15", "Catalina"}, {"11.", "Big Sur"},
        {"12.", "Monterey"},      {"13.", "Ventura"},  {"14.", "Sonoma"},     {"15.", "Sequoia"}};
    // A substring match in table order where the first hit wins: "10.15.7" gives Catalina, and a
    // version matching no entry gives an empty string.
    for (const auto &[needle, name] : names)
        if (v.contains(QLatin1String(needle)))
            return QLatin1String(name);
    return {};
}

QMap<QString, QString> SettingsService::readDeviceData(const QString &osRelease, const QString &hostName,
                                                       const QString &machineId, const QString &model,
                                                       const QString &arch)
{
    // Without a NAME line the kernel type is used as the product; VERSION is preferred over
    // VERSION_ID.
    QString product = osReleaseField(osRelease, QStringLiteral("NAME"));
    if (product.isEmpty())
        product = QSysInfo::kernelType();
    QString version = osReleaseField(osRelease, QStringLiteral("VERSION"));
    if (version.isEmpty())
        version = osReleaseField(osRelease, QStringLiteral("VERSION_ID"));
    QString guid = machineId;
    // A 32-character machine id is split 8-4-4-4-12 into UUID form and uppercased; an id of any
    // other length passes through unchanged.
    if (guid.size() == 32)
        guid = QUuid::fromString(QStringLiteral("%1-%2-%3-%4-%5")
                                     .arg(guid.mid(0, 8), guid.mid(8, 4), guid.mid(12, 4), guid.mid(16, 4), guid.mid(20)))
                   .toString(QUuid::WithoutBraces)
                   .toUpper();
    QMap<QString, QString> d;
    d.insert(QStringLiteral("name"), hostName);
    d.insert(QStringLiteral("systemName"), hostName);
    d.insert(QStringLiteral("systemVersion"), version);
    d.insert(QStringLiteral("model"), model);
    d.insert(QStringLiteral("arch"), arch);
    d.insert(QStringLiteral("device"), QStringLiteral("MAC"));
    d.insert(QStringLiteral("systemGUID"), guid);
    d.insert(QStringLiteral("isPhysicalDevice"), QStringLiteral("true"));
    // When getMacOSname finds nothing, the value ends in a trailing blank, as in "Foo OS ".
    d.insert(QStringLiteral("operatingSystem"), product + QLatin1Char(' ') + getMacOSname(version));
    return d;
}

bool SettingsService::initPlatformState()
{
    const QString osRelease = readSmallFile(QStringLiteral("/etc/os-release"));
    // When the DMI product name is unreadable, the CPU architecture stands in as the model.
    QString model = readSmallFile(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (model.isEmpty())
        model = QSysInfo::currentCpuArchitecture();
    QString machineId = readSmallFile(QStringLiteral("/etc/machine-id"));
    // Without /etc/machine-id, Qt's machineUniqueId bytes are taken as Latin-1 text.
    if (machineId.isEmpty())
        machineId = QString::fromLatin1(QSysInfo::machineUniqueId());
    m_deviceData = readDeviceData(osRelease, QSysInfo::machineHostName(), machineId, model,
                                  QSysInfo::currentCpuArchitecture());
    return !m_deviceData.isEmpty();
}
