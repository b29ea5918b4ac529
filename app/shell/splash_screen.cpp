/*
 * Implements the start-up information carousel: four stacked pages, each with the logo, a
 * localized text and an image, plus a row of animated page dots, a skip box and a continue button.
 * Dot clicks, horizontal drags and the arrow keys all go through setCurrentPage, which checks the
 * range and keeps the stack and the dots in step. Images are sized from the screen height at
 * construction and on every resize. Continue saves the skip choice, then emits finished and
 * replaces the screen with the connect route.
 */
#include "shell/splash_screen.h"

#include "core/logger.h"
#include "core/settings_service.h"
#include "l10n/app_localizations.h"
#include "shell/helpers.h"
#include "shell/navigator.h"
#include "shell/placeholder_page.h"
#include "shell/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "shell/assets.h"

PageDots::PageDots(int count, QWidget *parent) : QWidget(parent), m_count(count)
{
    setObjectName(QStringLiteral("pageDots"));
    for (int i = 0; i < count; ++i) {
        // Widths start at their targets, so the first paint needs no animation; dot 0 starts as
        // current.
        m_widths.append(targetWidth(i));
        // One animation per dot lets all widths move at once; each step writes that dot's width
        // and repaints.
        auto *a = new QVariantAnimation(this);
        a->setDuration(250);
        connect(a, &QVariantAnimation::valueChanged, this, [this, i](const QVariant &v) {
            m_widths[i] = v.toReal();
            update();
        });
        m_anims.append(a);
    }
    setFixedHeight(6);
    setCursor(Qt::PointingHandCursor);
}

QSize PageDots::sizeHint() const
{
    // Room for one wide dot, count−1 narrow dots and 5 px on each side of every dot; for 4 dots
    // this is 20 + 18 + 40 = 78.
    return QSize(20 + 6 * (m_count - 1) + 5 * 2 * m_count, 6);
}

void PageDots::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    for (int i = 0; i < m_count; ++i) {
        QVariantAnimation *a = m_anims[i];
        a->stop();
        // Each animation restarts from the width currently drawn, so a page change mid-animation
        // continues smoothly instead of jumping.
        a->setStartValue(m_widths[i]);
        a->setEndValue(qreal(targetWidth(i)));
        a->start();
    }
}

void PageDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    qreal total = 0;
    for (qreal w : m_widths)
        total += w + 10;
    // The row is centred, and the +5 places the first dot after half of its 10 px gap: with width
    // 100 and widths 20, 6, 6, 6 the total is 78 and x starts at 16.
    qreal x = (width() - total) / 2 + 5;
    for (int i = 0; i < m_count; ++i) {
        p.setBrush(QColor::fromRgba(i == m_current ? Theme::kAccent : Theme::kDotInactive));
        p.drawRoundedRect(QRectF(x, 0, m_widths[i], 6), 3, 3);
        x += m_widths[i] + 10;
    }
}

void PageDots::mousePressEvent(QMouseEvent *event)
{
    qreal total = 0;
    for (qreal w : m_widths)
        total += w + 10;
    // Hit zones are each dot plus 5 px on either side, laid edge to edge from the row's left end;
    // a click outside the row emits nothing.
    qreal x = (width() - total) / 2;
    for (int i = 0; i < m_count; ++i) {
        const qreal w = m_widths[i] + 10;
        if (event->position().x() >= x && event->position().x() < x + w) {
            Q_EMIT dotClicked(i);
            return;
        }
        x += w;
    }
}

const QStringList &SplashScreen::images()
{
    static const QStringList i{QStringLiteral(":/assets/images/remote-support-software.gif"),
                               QStringLiteral(":/assets/images/remote-work-from-home.jpg"),
                               QStringLiteral(":/assets/images/remote-file-transfer-sharing.gif"),
                               QStringLiteral(":/assets/images/unattended-remote-access.gif")};
    return i;
}

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent)
{
    initShellAssets();
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(32, 24, 32, 24);
    m_pages = new QStackedWidget(this);
    // Labels are appended in page order, so m_texts, m_images and images() share the same index.
    for (int i = 0; i < 4; ++i) {
        auto *page = new QWidget(m_pages);
        auto *pc = new QVBoxLayout(page);
        pc->setContentsMargins(0, 0, 0, 0);
        auto *logo = new QLabel(page);
        logo->setObjectName(QStringLiteral("talvionLogo"));
        logo->setPixmap(appLogo(250));
        logo->setAlignment(Qt::AlignCenter);
        pc->addWidget(logo);
        pc->addSpacing(12);
        auto *text = new QLabel(page);
        text->setObjectName(QStringLiteral("splashText"));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        kTitletextStyle.applyTo(text);
        pc->addWidget(text);
        pc->addStretch(1);
        auto *image = new QLabel(page);
        image->setObjectName(QStringLiteral("splashImage"));
        image->setAlignment(Qt::AlignCenter);
        pc->addWidget(image);
        pc->addStretch(1);
        m_texts.append(text);
        m_images.append(image);
        m_pages->addWidget(page);
    }
    col->addWidget(m_pages, 1);

    m_dots = new PageDots(4, this);
    col->addWidget(m_dots);
    col->addSpacing(12);
    auto *row = new QHBoxLayout;
    m_skip = new QCheckBox(this);
    m_skip->setObjectName(QStringLiteral("skipinfo"));
    m_skip->setChecked(false);
    row->addWidget(m_skip);
    row->addStretch(1);
    m_continue = new QPushButton(this);
    m_continue->setObjectName(QStringLiteral("accentButton"));
    m_continue->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_continue);
    col->addLayout(row);

    connect(m_dots, &PageDots::dotClicked, this, &SplashScreen::setCurrentPage);
    connect(m_continue, &QPushButton::clicked, this, [this]() { onContinue(); });
    connect(AppLocalizations::notifier(), &AppLocalizationsNotifier::languageChanged, this, [this]() { retranslate(); });
    retranslate();
    layoutImages();
}

QString SplashScreen::pageText(int index) const
{
    // QList::value gives nullptr for an index out of range, so a bad index returns an empty
    // string.
    return m_texts.value(index) ? m_texts[index]->text() : QString();
}

void SplashScreen::retranslate()
{
    const AppLocalizations l = AppLocalizations::of();
    const QString texts[] = {l.splash1(), l.splash2(), l.splash3(), l.splash4()};
    for (int i = 0; i < 4; ++i)
        m_texts[i]->setText(texts[i]);
    m_skip->setText(l.skipinfo());
    m_continue->setText(l.continuebutton());
}

void SplashScreen::layoutImages()
{
    SizeConfig::init(this);
    // The image height is a fixed share of the screen height and never drops below 1 px.
    const int h = qMax(1, int(SizeConfig::screenHeight() * kImageHeightFactor));
    for (int i = 0; i < 4; ++i) {
        QLabel *label = m_images[i];
        const QString path = images()[i];
        const QSize natural = QImageReader(path).size();
        // Fits the image into a box 10h wide and h high: with h = 300, an 800×600 image becomes
        // 400×300; an unreadable size falls back to an h×h square.
        const QSize target = natural.isValid() ? natural.scaled(QSize(10 * h, h), Qt::KeepAspectRatio) : QSize(h, h);
        if (path.endsWith(QLatin1String(".gif"))) {
            // GIFs may be animated; a QMovie plays them (a still one shows its only frame).
            QMovie *movie = label->movie();
            // The movie is created once per label and reused on later layouts.
            if (!movie) {
                movie = new QMovie(path, QByteArray(), label);
                label->setMovie(movie);
            }
            movie->stop();
            movie->setScaledSize(target);
            movie->start();
        } else {
            QPixmap pm(path);
            // A pixmap that fails to load leaves the label's previous content in place.
            if (!pm.isNull())
                label->setPixmap(pm.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        label->setFixedHeight(h);
    }
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Re-runs the image sizing after every resize.
    layoutImages();
}

int SplashScreen::currentPage() const
{
    return m_pages->currentIndex();
}

void SplashScreen::setCurrentPage(int index)
{
    // Requests out of range are ignored, so swiping or pressing an arrow past the first or last
    // page does nothing.
    if (index < 0 || index >= pageCount())
        return;
    m_pages->setCurrentIndex(index);
    m_dots->setCurrent(index);
}

void SplashScreen::mousePressEvent(QMouseEvent *event)
{
    m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void SplashScreen::mouseReleaseEvent(QMouseEvent *event)
{
    // A horizontal drag turns the page.
    const int dx = event->position().toPoint().x() - m_pressAt.x();
    // Drags of 40 px or less count as clicks. A leftward drag goes forward: a press at 200 and a
    // release at 150 give dx = -50, so the next page.
    if (qAbs(dx) > 40)
        setCurrentPage(currentPage() + (dx < 0 ? 1 : -1));
    QWidget::mouseReleaseEvent(event);
}

void SplashScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        setCurrentPage(currentPage() + 1);
    else if (event->key() == Qt::Key_Left)
        setCurrentPage(currentPage() - 1);
    else
        QWidget::keyPressEvent(event);
}

QCoro::Task<void> SplashScreen::onContinue()
{
    // m_busy drops repeated presses while the setting is being saved.
    if (m_busy)
        co_return;
    m_busy = true;
    // The await may outlive the widget, so the guard tells whether it still exists before members
    // are touched again.
    QPointer<SplashScreen> self(this);
    const bool skip = m_skip->isChecked();
    // Without a settings service the choice is not stored, but navigation still happens.
    if (SettingsService *s = SettingsService::instance()) {
        try {
            co_await s->secure().set(QStringLiteral("skipsplash"), skip);
        } catch (const std::exception &e) {
            appLog().e(QStringLiteral("skipsplash not saved"), QString::fromUtf8(e.what()));
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT finished();
    if (Navigator *nav = Navigator::root())
        nav->pushReplacement(Routes::connect);
}
