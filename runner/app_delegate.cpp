/*
 * Sets up the native side of the runner's two method channels and routes the URLs the desktop
 * opens. handleUrl accepts only URLs of the application's scheme and brings the window to the
 * front. It then either forwards the URL as an "onUrlOpened" call or, when
 * applicationDidFinishLaunching has not yet created the channels, keeps it in pendingDeepLinkUrl.
 * The deep-link "getInitialUrl" handler hands that stored URL out once, so start-up URLs must go
 * through openUrls before applicationDidFinishLaunching.
 */
#include "app_delegate.h"

#include "core/method_channel.h"
#include "keyboard_layout.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {
// Flushes after each line so the log appears at once even when standard output is piped and
// block-buffered.
void out(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
}

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    m_keyboardChannel = std::make_unique<MethodChannel>(kKeyboardChannel, MethodChannel::Side::Native);
    m_deepLinkChannel = std::make_unique<MethodChannel>(kDeepLinkChannel, MethodChannel::Side::Native);

    m_keyboardChannel->setMethodCallHandler([](const QString &method, const QVariant &, const MethodResponder &result) {
        if (method == QLatin1String("getLayout"))
            result.success(KeyboardLayout::getLayout());
        else
            result.notImplemented();
    });

    // The handler is owned by the channel and holds a guarded pointer to the delegate; once the
    // delegate is gone, a call answers success with no value, the same as when no URL is pending.
    QPointer<AppDelegate> weak(this);
    m_deepLinkChannel->setMethodCallHandler([weak](const QString &method, const QVariant &, const MethodResponder &result) {
        if (method != QLatin1String("getInitialUrl")) {
            result.notImplemented();
            return;
        }
        if (!weak || !weak->pendingDeepLinkUrl) {
            result.success();
            return;
        }
        // Copied and then reset, so only the first getInitialUrl call gets the URL and later calls
        // get an empty success.
        const QString url = *weak->pendingDeepLinkUrl;
        weak->pendingDeepLinkUrl.reset();
        result.success(url);
    });
}

void AppDelegate::openUrls(const QStringList &urls)
{
    for (const QString &u : urls)
        handleUrl(u);
}

bool AppDelegate::handleUrl(const QString &text)
{
    const QString absolute = text.trimmed();
    const QUrl url(absolute);
    if (!url.isValid() || url.scheme().isEmpty() || url.scheme().toLower() != kScheme)
        return false;
    out(QStringLiteral("[DeepLink][macOS] received URL => ") + absolute);
    activate();
    // Without a channel only the latest URL survives, because each one overwrites
    // pendingDeepLinkUrl.
    if (!m_deepLinkChannel) {
        out(QStringLiteral("[DeepLink][macOS] channel not ready, store pending URL"));
        pendingDeepLinkUrl = absolute;
        return true;
    }
    out(QStringLiteral("[DeepLink][macOS] forwarding URL to the application channel"));
    m_deepLinkChannel->invokeMethod(QStringLiteral("onUrlOpened"), QVariantMap{{QStringLiteral("url"), absolute}});
    return true;
}

void AppDelegate::activate()
{
    if (!m_window)
        return;
    m_window->show();
    // Clears only the minimized bit and keeps the others, such as maximized, then adds active, so
    // a minimized window is restored rather than only shown.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_window->raise();
    m_window->activateWindow();
}
