#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QAbstractScrollArea;
class QApplication;
class QWidget;

// The application's look: Roboto, the accent orange, the light page background.
namespace Theme {
inline constexpr QRgb kAccent = 0xFFFF5F15;
inline constexpr QRgb kPageBackground = 0xFFEFEFEF;
inline constexpr QRgb kDotInactive = 0xFFD8D8D8;
inline const QString kFontFamily = QStringLiteral("Roboto");

// Palette, font and the style sheet of the common widgets; the same for light
// and dark system appearance. Highlight and hover colours stay transparent.
void apply(QApplication &app);
QString styleSheet();
// Lets the user scroll the area by dragging with the mouse or trackpad, as with touch.
void enableDragScrolling(QAbstractScrollArea *area);
}

// A text style: colour, point size, weight and decoration.
struct TextStyle {
    QColor color;
    int size = 14;
    bool bold = false;
    bool underline = false;

    QFont font() const;
    QString css() const;              // for style sheets ("color: ...; font-size: ...")
    void applyTo(QWidget *w) const;   // font and foreground colour
};

inline const TextStyle kFadeTextStyle{Qt::gray, 12};
inline const TextStyle kUnderlinetextStyle{Qt::black, 14, false, true};
inline const TextStyle kTitletextStyle{Qt::black, 14};
inline const TextStyle kbodyTextStyle{Qt::black, 13};
inline const TextStyle kbodyTextStyleBold{Qt::black, 13, true};
inline const TextStyle kHeaderTextStyleWhite{Qt::white, 14};
inline const TextStyle kHintTextStyle{Qt::gray, 14};
inline const TextStyle kBadgeTextStyle{Qt::white, 12};
// 14 on phones; this is a desktop application.
inline const TextStyle kMessagetextStyle{Qt::black, 16, true};
inline const TextStyle kLinkedtextStyle{QColor::fromRgba(Theme::kAccent), 16, true};
inline const TextStyle kLinkedFootertextStyle{QColor::fromRgba(Theme::kAccent), 12, true, true};
