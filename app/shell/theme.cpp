/*
 * Turns the theme constants into Qt objects: text styles into fonts, style-sheet fragments and
 * palette colours, and the whole application into one fixed light palette, a 14 px default font
 * and the accent-coloured button and check-box rules.
 */
#include "shell/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScroller>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

QFont TextStyle::font() const
{
    QFont f(Theme::kFontFamily);
    // Sizes are set in pixels, not points.
    f.setPixelSize(size);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

QString TextStyle::css() const
{
    // For example, a bold black style of size 16 gives "color: #ff000000; font-size: 16px;
    // font-weight: bold; text-decoration: none;".
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; text-decoration: %4;")
        .arg(color.name(QColor::HexArgb), QString::number(size), bold ? QStringLiteral("bold") : QStringLiteral("normal"),
             underline ? QStringLiteral("underline") : QStringLiteral("none"));
}

void TextStyle::applyTo(QWidget *w) const
{
    w->setFont(font());
    // Starts from the widget's own palette, so only the three text roles change.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

namespace Theme {

QString styleSheet()
{
    // %1 is the accent as #RRGGBB with the alpha dropped; %2 is the accent darkened with factor
    // 115, used for a pressed accent button.
    const QString accent = QColor::fromRgba(kAccent).name();
    return QStringLiteral(
               "QPushButton#accentButton { background: %1; color: white; border: none; border-radius: 4px;"
               " padding: 8px 24px; font-weight: bold; }"
               "QPushButton#accentButton:pressed { background: %2; }"
               "QCheckBox::indicator:checked { background: %1; border: 1px solid %1; border-radius: 2px; }"
               "QCheckBox::indicator:unchecked { background: white; border: 1px solid #9e9e9e; border-radius: 2px; }")
        .arg(accent, QColor::fromRgba(kAccent).darker(115).name());
}

void enableDragScrolling(QAbstractScrollArea *area)
{
    // Gestures are grabbed on the viewport, where the content scrolls; a null area is ignored.
    if (!area)
        return;
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller::grabGesture(area->viewport(), QScroller::TouchGesture);
}

void apply(QApplication &app)
{
    QFont f(kFontFamily);
    f.setPixelSize(14);
    app.setFont(f);
    // Same palette whatever the system appearance: a light scheme seeded by the accent.
    QPalette p;
    const QColor accent = QColor::fromRgba(kAccent);
    p.setColor(QPalette::Window, QColor::fromRgba(kPageBackground));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(kPageBackground));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::ToolTipBase, Qt::white);
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, Qt::gray);
    app.setPalette(p);
    // The style sheet is set after the palette, and its rules override palette colours on the
    // widgets they match.
    app.setStyleSheet(styleSheet());
}

}
