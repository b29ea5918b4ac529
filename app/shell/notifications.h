#pragma once
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>

// How a notification of a given kind looks.
struct NotificationStyle {
    QString iconName;   // "info", "warning", "dangerous"
    QColor iconColor;
    static constexpr int kIconSize = 28;
    static constexpr int kCornerRadius = 10;
};
// 1 information (green), 2 warning (amber 0xFFFFD900), 3 error ("dangerous",
// red); any other kind: the plain information icon.
NotificationStyle notificationStyleFor(int kind);

// One transient notification on screen.
class Toast : public QFrame {
    Q_OBJECT
public:
    Toast(const QString &text, int kind, int durationSeconds, QWidget *parent);
    QString text() const { return m_text; }
    int kind() const { return m_kind; }
    NotificationStyle style() const { return m_style; }
    int durationMs() const { return m_durationMs; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_kind;
    NotificationStyle m_style;
    int m_durationMs;
};

// The layer that shows transient notifications above the pages of a window.
class NotificationHost : public QWidget {
    Q_OBJECT
public:
    explicit NotificationHost(QWidget *parent);
    ~NotificationHost() override;
    // The host of the shell (the last one created that still exists).
    static NotificationHost *current();

    Toast *show(const QString &text, int kind, int durationSeconds);
    QList<Toast *> toasts() const;

Q_SIGNALS:
    void toastShown(Toast *toast);
    void toastHidden(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
};

// Shows `text` for `durationtime` seconds with the icon of `kind`. Returns the
// notification, or nullptr when no window is there to show it.
Toast *showMessage(const QString &text, int kind, int durationtime = 5);

// The small icons of this application drawn in `color` ("info", "warning", "dangerous").
QPixmap notificationIcon(const QString &name, const QColor &color, int size);
