/*
 * Shows transient toasts over the main window. A NotificationHost covers its parent and lets mouse
 * events through. It follows the parent's size through an event filter and stacks the visible
 * toasts centred from the top. showMessage finds the latest host through a static QPointer. Each
 * Toast paints a white rounded card with an icon drawn for its kind and is removed after its
 * duration, after which the host restacks the rest.
 */
#include "shell/notifications.h"

#include "core/logger.h"
#include "shell/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
QPointer<NotificationHost> &currentHost()
{
    static QPointer<NotificationHost> h;
    return h;
}
}

NotificationStyle notificationStyleFor(int kind)
{
    // Kinds 1 to 3 give the info, warning and dangerous icons; any other value, including 0 or a
    // negative, gets the info shape in a dark translucent colour.
    switch (kind) {
    case 1:
        return {QStringLiteral("info"), QColor(0x4C, 0xAF, 0x50)};        // green
    case 2:
        return {QStringLiteral("warning"), QColor::fromRgba(0xFFFFD900)}; // amber
    case 3:
        return {QStringLiteral("dangerous"), QColor(0xF4, 0x43, 0x36)};   // red
    default:
        return {QStringLiteral("info"), QColor::fromRgba(0xDD000000)};    // plain icon colour
    }
}

QPixmap notificationIcon(const QString &name, const QColor &color, int size)
{
    // Drawn at twice the logical size with a matching device pixel ratio, so a size of 24 gives a
    // 48 by 48 pixel image that still lays out as 24.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A square inset by 8% on each side, used only by the circular info icon.
    const QRectF box(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (name == QLatin1String("warning")) {
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.08);
        tri.lineTo(s * 0.95, s * 0.88);
        tri.lineTo(s * 0.05, s * 0.88);
        tri.closeSubpath();
        p.drawPath(tri);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.455, s * 0.34, s * 0.09, s * 0.3), s * 0.04, s * 0.04);
        p.drawEllipse(QPointF(s * 0.5, s * 0.74), s * 0.055, s * 0.055);
    } else if (name == QLatin1String("dangerous")) {
        // An octagon with a cross.
        QPolygonF oct;
        // Vertices start at 22.5 degrees and step by 45, which gives flat top, bottom and sides;
        // radius 0.45 keeps the shape inside the square.
        for (int i = 0; i < 8; ++i) {
            const double a = (22.5 + 45.0 * i) * M_PI / 180.0;
            oct << QPointF(s * 0.5 + std::cos(a) * s * 0.45, s * 0.5 + std::sin(a) * s * 0.45);
        }
        p.drawPolygon(oct);
        QPen pen(Qt::white, s * 0.1, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(s * 0.36, s * 0.36), QPointF(s * 0.64, s * 0.64));
        p.drawLine(QPointF(s * 0.64, s * 0.36), QPointF(s * 0.36, s * 0.64));
    } else {
        p.drawEllipse(box);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.06, s * 0.06);
        p.drawRoundedRect(QRectF(s * 0.45, s * 0.42, s * 0.1, s * 0.32), s * 0.04, s * 0.04);
    }
    return pm;
}

// The duration is kept in milliseconds for the host's timer, e.g. 3 seconds becomes 3000.
Toast::Toast(const QString &text, int kind, int durationSeconds, QWidget *parent)
    : QFrame(parent), m_text(text), m_kind(kind), m_style(notificationStyleFor(kind)),
      m_durationMs(durationSeconds * 1000)
{
    setObjectName(QStringLiteral("toast"));
    // The widget background is left transparent so only the rounded card painted in paintEvent is
    // visible.
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 20, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("toastIcon"));
    icon->setPixmap(notificationIcon(m_style.iconName, m_style.iconColor, NotificationStyle::kIconSize));
    icon->setFixedSize(NotificationStyle::kIconSize, NotificationStyle::kIconSize);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("toastText"));
    label->setWordWrap(true);
    kbodyTextStyle.applyTo(label);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(label, 1);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    setMaximumWidth(520);
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The card is inset by one pixel so its antialiased edge is not clipped at the widget border.
    p.drawRoundedRect(rect().adjusted(1, 1, -1, -1), NotificationStyle::kCornerRadius, NotificationStyle::kCornerRadius);
}

NotificationHost::NotificationHost(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationHost"));
    // The host spans the whole parent but lets clicks reach the pages beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (parent) {
        // The filter on the parent keeps the host matching the parent's size; see eventFilter.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    currentHost() = this;
}

NotificationHost::~NotificationHost() = default;

NotificationHost *NotificationHost::current()
{
    return currentHost().data();
}

Toast *NotificationHost::show(const QString &text, int kind, int durationSeconds)
{
    // The toast is shown before relayout, which places only visible toasts.
    auto *t = new Toast(text, kind, durationSeconds, this);
    t->adjustSize();
    t->show();
    raise();
    QWidget::show();
    relayout();
    // The toast is the timer's context object, so if the toast is destroyed earlier the callback
    // never runs.
    QTimer::singleShot(t->durationMs(), t, [this, t]() {
        const QString text = t->text();
        t->hide();
        t->deleteLater();
        // Restacking is queued for a later pass of the event loop; the hidden toast is left out
        // there, since toasts() counts only visible children.
        QTimer::singleShot(0, this, [this]() { relayout(); });
        Q_EMIT toastHidden(text);
    });
    Q_EMIT toastShown(t);
    return t;
}

QList<Toast *> NotificationHost::toasts() const
{
    QList<Toast *> out;
    // Only direct, visible children count, so a toast already hidden and awaiting deletion takes
    // no space in the layout.
    for (Toast *t : findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly))
        if (t->isVisible())
            out.append(t);
    return out;
}

bool NotificationHost::eventFilter(QObject *watched, QEvent *event)
{
    // Show is handled as well as Resize so the host catches up with a parent sized before it was
    // shown, and is raised above its siblings again.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(static_cast<QWidget *>(watched)->rect());
        raise();
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void NotificationHost::relayout()
{
    // Toasts stack from 24 pixels down with 8-pixel gaps: a 50-pixel toast at y 24 puts the next
    // one at y 82.
    int y = 24;
    for (Toast *t : toasts()) {
        t->adjustSize();
        t->move((width() - t->width()) / 2, y);
        y += t->height() + 8;
    }
}

Toast *showMessage(const QString &text, int kind, int durationtime)
{
    NotificationHost *host = NotificationHost::current();
    // Without a host, e.g. before MyApp is built, the text is only logged and nullptr is returned,
    // so callers must check the result.
    if (!host) {
        appLog().w(QStringLiteral("Notification without a window: ") + text);
        return nullptr;
    }
    return host->show(text, kind, durationtime);
}
