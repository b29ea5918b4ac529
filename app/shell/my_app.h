#pragma once
#include <QList>
#include <QLocale>
#include <QWidget>

class Navigator;
class NotificationHost;

// The root of the interface: title, theme, languages, routes with their
// transitions, the route observer and middleware, and the notification layer.
// The first screen is "/connect" when the splash is skipped, else "/splash".
class MyApp : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Talvion Remote Desktop");

    MyApp(const QLocale &initialLocale, bool skipSplash, QWidget *parent = nullptr);
    ~MyApp() override;
    static MyApp *instance();

    Navigator *navigator() const { return m_navigator; }
    NotificationHost *notifications() const { return m_notifications; }
    QString firstRoute() const { return m_firstRoute; }
    QLocale locale() const;
    // False when the system's light/dark changes are not followed (macOS 10.14).
    bool followsSystemAppearance() const { return m_followAppearance; }

    // Switches the interface language (languages outside the eight fall back to "en").
    static void setLocale(const QLocale &locale);
    // The locale the interface starts with: the first preferred locale when
    // there is one; else the language of "me" in the key-value store ("ENG"
    // when it has none); else "en", after switching the application to "en".
    static QLocale localeResolution(const QList<QLocale> &preferred);

private:
    Navigator *m_navigator;
    NotificationHost *m_notifications;
    QString m_firstRoute;
    bool m_followAppearance = true;
};
