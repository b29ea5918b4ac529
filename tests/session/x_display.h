/*
 * Helpers that paint and measure the X display named by DISPLAY. The painting helper fills the
 * root window with four coloured quadrants and returns each rectangle with its colour, and the
 * size helper reads the root window size; each opens and closes its own connection. near()
 * compares colours with a per-channel tolerance, since captured frames differ slightly from the
 * painted ones.
 */
#pragma once
// The test's X display: paint known colours on the root window and read its size.
#include <QColor>
#include <QList>
#include <QRect>
#include <QSize>

#include <X11/Xlib.h>
#undef None
#undef Bool

namespace xdisplay {

struct Quadrant {
    QRect rect;
    QColor color;
};

// Paints four coloured quadrants on the X root window.
inline QList<Quadrant> paintQuadrants(int w, int h)
{
    // The right and bottom quadrants take w - w/2 and h - h/2, so an odd size such as 1025 splits
    // into 512 and 513 and no pixel is left unpainted.
    QList<Quadrant> q{{QRect(0, 0, w / 2, h / 2), QColor(220, 30, 30)},
                      {QRect(w / 2, 0, w - w / 2, h / 2), QColor(30, 200, 40)},
                      {QRect(0, h / 2, w / 2, h - h / 2), QColor(30, 40, 220)},
                      {QRect(w / 2, h / 2, w - w / 2, h - h / 2), QColor(240, 240, 240)}};
    Display *d = XOpenDisplay(nullptr);
    // With no display the list is empty, and a caller checking for four quadrants fails.
    if (!d)
        return {};
    Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, nullptr);
    for (const Quadrant &x : q) {
        // The pixel value is built as 0xRRGGBB from the colour's components.
        XSetForeground(d, gc, (ulong(x.color.red()) << 16) | (ulong(x.color.green()) << 8) | ulong(x.color.blue()));
        XFillRectangle(d, root, gc, x.rect.x(), x.rect.y(), uint(x.rect.width()), uint(x.rect.height()));
    }
    XFreeGC(d, gc);
    // XSync makes the server finish drawing before the connection closes, so a capture taken
    // afterwards sees the colours.
    XSync(d, False);
    XCloseDisplay(d);
    return q;
}

inline QSize rootSize()
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return {};
    const int s = DefaultScreen(d);
    QSize out(DisplayWidth(d, s), DisplayHeight(d, s));
    XCloseDisplay(d);
    return out;
}

// Each of red, green and blue may differ by up to tol, 28 by default.
inline bool near(const QColor &a, const QColor &b, int tol = 28)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

}  // namespace xdisplay
