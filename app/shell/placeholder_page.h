#pragma once
#include <QVariantMap>
#include <QWidget>

class QLabel;

// Stands in for a screen of a route until that screen exists: the logo and the
// screen's localized title, so navigation can be followed end to end.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString &route, const QVariantMap &args, QWidget *parent = nullptr);
    QString route() const { return m_route; }
    QVariantMap arguments() const { return m_args; }
    QString title() const;

private:
    void retranslate();
    QString m_route;
    QVariantMap m_args;
    QLabel *m_title;
};

// The application logo as drawn in assets/ (scaled to `width`).
QPixmap appLogo(int width);
