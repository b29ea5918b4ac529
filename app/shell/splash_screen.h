#pragma once
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVariantAnimation;

// The row of page dots: the current one 20 wide in the accent colour, the
// others 6 wide in 0xFFD8D8D8, all 6 high with radius 3; widths animate over 250 ms.
class PageDots : public QWidget {
    Q_OBJECT
public:
    explicit PageDots(int count, QWidget *parent = nullptr);
    void setCurrent(int index);
    int current() const { return m_current; }
    // The width a dot is heading to.
    int targetWidth(int index) const { return index == m_current ? 20 : 6; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void dotClicked(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int m_count;
    int m_current = 0;
    QList<qreal> m_widths;
    QList<QVariantAnimation *> m_anims;
};

// The four information pages shown at start until the user ticks `skipinfo`.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    static constexpr double kImageHeightFactor = 0.3448275862068966;   // 10/29 of the screen height
    static const QStringList &images();

    int currentPage() const;
    void setCurrentPage(int index);
    int pageCount() const { return 4; }
    QCheckBox *skipBox() const { return m_skip; }
    QPushButton *continueButton() const { return m_continue; }
    PageDots *dots() const { return m_dots; }
    QString pageText(int index) const;

    // Stores the box in "skipsplash" and replaces this screen with "/connect".
    QCoro::Task<void> onContinue();

Q_SIGNALS:
    void finished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void retranslate();
    void layoutImages();
    QStackedWidget *m_pages;
    QList<QLabel *> m_texts;
    QList<QLabel *> m_images;
    PageDots *m_dots;
    QCheckBox *m_skip;
    QPushButton *m_continue;
    QPoint m_pressAt;
    bool m_busy = false;
};
