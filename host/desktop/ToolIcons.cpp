/*
 * Builds icons by painting them with QPainter at fixed coordinates. Apart from the program's icon,
 * which is painted at once, each public function only wraps its argument in a closure and hands it
 * to a lazy icon engine. The first request for a picture or its sizes runs that closure, and the
 * result is kept for later requests. The closures lead to the paint functions, which start from a
 * shared tile, draw their sign on it and close the painter before the icon is made.
 */
#include "desktop/ToolIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <functional>

namespace orvex::desktop {
namespace {

constexpr int kSize = 64;
const QColor kInk(40, 44, 52);
const QColor kTile(232, 236, 242);
const QColor kAccent(30, 120, 220);

// Leaves p active on the caller's pixmap with the tile already drawn, so every call needs a
// matching finish(). The pixmap gets its size before begin(), since a painter cannot start on a
// null one.
QPixmap canvas(QPainter& p, QPixmap& pixmap) {
    pixmap = QPixmap(kSize, kSize);
    // A new pixmap's content is undefined; clearing it keeps the area outside the rounded corners
    // see-through.
    pixmap.fill(Qt::transparent);
    p.begin(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 156, 166), 2));
    p.setBrush(kTile);
    // The inset of 3 leaves room for the 2 pixel outline, which covers 2 to 62 and so is not cut
    // at the edge.
    p.drawRoundedRect(QRectF(3, 3, kSize - 6, kSize - 6), 10, 10);
    return pixmap;
}

// The painter has to end here: callers declare it before the pixmap, so it would otherwise outlive
// the pixmap it draws on.
QIcon finish(QPainter& p, const QPixmap& pixmap) {
    p.end();
    return QIcon(pixmap);
}

// Painted when first shown, not when made: a window with many tool buttons maps sooner. The
// picture is the painted icon's own, asked through it.
class LazyIconEngine : public QIconEngine {
public:
    explicit LazyIconEngine(std::function<QIcon()> paint) : paint_(std::move(paint)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Answered without painting; asking the icon itself would run the closure too early.
    bool isNull() override { return false; }
    // Copies the closure and the icon as they stand, so a clone taken before the first painting
    // paints once for itself.
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    // The closure doubles as the mark that nothing is painted yet. Clearing it after the call
    // makes later calls return the kept icon and releases what it captured.
    const QIcon& icon() {
        if (paint_) {
            icon_ = paint_();
            paint_ = nullptr;
        }
        return icon_;
    }
    std::function<QIcon()> paint_;
    QIcon icon_;
};

// The QIcon takes ownership of the engine.
QIcon lazy(std::function<QIcon()> paint) { return QIcon(new LazyIconEngine(std::move(paint))); }

QIcon paintGlyphIcon(const QString& text) {
    QPainter p;
    QPixmap pixmap;
    canvas(p, pixmap);
    QFont font = p.font();
    font.setBold(true);
    // Longer texts get smaller letters to fit the tile: 34 pixels for one character, 26 for two,
    // 20 from three on. The size counts UTF-16 units, so a character outside the basic plane
    // counts as two.
    font.setPixelSize(text.size() > 2 ? 20 : text.size() > 1 ? 26 : 34);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, text);
    return finish(p, pixmap);
}

QIcon paintRingIcon(int sides) {
    QPainter p;
    QPixmap pixmap;
    canvas(p, pixmap);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Fewer than 3 sides make no polygon, so a hexagon stands in and is struck out below.
    const int n = sides < 3 ? 6 : sides;
    QPolygonF polygon;
    for (int i = 0; i < n; ++i) {
        // Starting at -90 degrees puts a corner at the top, as y runs down: i = 0 gives (32, 14).
        // The others follow clockwise, 60 degrees apart for a hexagon.
        const double a = -M_PI / 2 + 2 * M_PI * i / n;
        polygon << QPointF(kSize / 2 + 20 * std::cos(a), kSize / 2 + 2 + 20 * std::sin(a));
    }
    p.drawPolygon(polygon);
    if (sides < 3) {
        p.setPen(QPen(QColor(200, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(14, 50, 50, 14);
    }
    return finish(p, pixmap);
}

QIcon paintLinkIcon(int order) {
    QPainter p;
    QPixmap pixmap;
    canvas(p, pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 124, 132));
    p.drawEllipse(QPointF(14, 32), 7, 7);
    p.drawEllipse(QPointF(50, 32), 7, 7);
    p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < order; ++i) {
        // Spaces the strokes 9 apart, centred on y = 32: one lies at 32, two at 27.5 and 36.5,
        // three at 23, 32 and 41.
        const double y = 32 + (i - (order - 1) / 2.0) * 9;
        p.drawLine(QPointF(22, y), QPointF(42, y));
    }
    // The loop draws nothing for order 0; a dotted line takes the strokes' place.
    if (order == 0) {
        p.setPen(QPen(kInk, 3, Qt::DotLine, Qt::RoundCap));
        p.drawLine(22, 32, 42, 32);
    }
    return finish(p, pixmap);
}

QIcon paintStyleIcon(int style) {
    QPainter p;
    QPixmap pixmap;
    canvas(p, pixmap);
    const QPointF a(22, 38), b(44, 26);
    // Shades a disc as a sphere by moving the gradient's centre up and left by a third of the
    // radius. It leaves the painter without a pen, so a line drawn afterwards must set its own.
    auto ball = [&](QPointF c, double r, QColor colour) {
        QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.3);
        g.setColorAt(0, colour.lighter(170));
        g.setColorAt(1, colour.darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    };
    const QColor grey(110, 110, 118), red(220, 40, 40);
    switch (style) {
        case 0:
            p.setPen(QPen(grey, 4, Qt::SolidLine, Qt::RoundCap));
            // The stick changes colour at its midpoint, (33, 32), each half taking the colour of
            // its end.
            p.drawLine(a, (a + b) / 2);
            p.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine((a + b) / 2, b);
            break;
        case 1:
            p.setPen(QPen(QColor(150, 150, 150), 5, Qt::SolidLine, Qt::RoundCap));
            // Drawn before the balls, which then cover its ends.
            p.drawLine(a, b);
            ball(a, 9, grey);
            ball(b, 8, red);
            break;
        case 2:
            ball(a, 16, grey);
            ball(b, 14, red);
            break;
        // Also catches numbers outside 0 to 5, which get the plain blue cloud, 14 in half-height,
        // without lobes or arrow.
        default: {
            const QColor cloud = style == 5 ? QColor(255, 140, 60, 150) : QColor(80, 150, 255, 140);
            p.setPen(QPen(cloud.darker(150), 1.5));
            p.setBrush(cloud);
            p.drawEllipse(QPointF(33, 32), 22, style == 4 ? 9 : 14);
            if (style == 3) {
                p.drawEllipse(QPointF(33, 14), 6, 9);
                p.drawEllipse(QPointF(33, 50), 6, 9);
            }
            p.setPen(QPen(kInk, 3));
            p.drawLine(a, b);
            if (style == 5) {
                p.setPen(QPen(kAccent, 3));
                p.drawLine(QPointF(16, 52), QPointF(46, 52));
                p.drawLine(QPointF(46, 52), QPointF(40, 47));
                p.drawLine(QPointF(46, 52), QPointF(40, 57));
            }
        }
    }
    return finish(p, pixmap);
}

QIcon paintHistoryIcon(bool forward) {
    QPainter p;
    QPixmap pixmap;
    canvas(p, pixmap);
    if (forward) {
        // Together these map x to 64 - x, so the arrow's tip moves from 10 to 54.
        p.translate(kSize, 0);
        p.scale(-1, 1);
    }
    QPainterPath hook;
    hook.moveTo(22, 24);
    hook.lineTo(36, 24);
    // Half a circle of radius 12 about (36, 36), clockwise from the top, where the line above
    // ended, to (36, 48).
    hook.arcTo(QRectF(24, 24, 24, 24), 90, -180);
    hook.lineTo(24, 48);
    p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({QPointF(10, 24), QPointF(24, 14), QPointF(24, 34)}));
    return finish(p, pixmap);
}

}  // namespace

// The text is captured by value, because the closure may run long after the caller's string is
// gone.
QIcon glyphIcon(const QString& text) {
    return lazy([text] { return paintGlyphIcon(text); });
}
QIcon ringIcon(int sides) {
    return lazy([sides] { return paintRingIcon(sides); });
}
QIcon linkIcon(int order) {
    return lazy([order] { return paintLinkIcon(order); });
}
QIcon styleIcon(int style) {
    return lazy([style] { return paintStyleIcon(style); });
}
QIcon historyIcon(bool forward) {
    return lazy([forward] { return paintHistoryIcon(forward); });
}

QIcon appIcon() {
    // The same drawing as the installed orvex.svg.
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x22, 0x26));
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 24, 24);
    p.setPen(QPen(QColor(0xb8, 0xbc, 0xc4), 8, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre(58, 66);
    // The sticks go first so that the balls hide their inner and outer ends.
    for (QPointF end : {QPointF(96, 40), QPointF(30, 40), QPointF(62, 104)}) p.drawLine(centre, end);
    auto ball = [&](QPointF c, double r, QColor light, QColor dark) {
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
        g.setColorAt(0, light);
        g.setColorAt(1, dark);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    };
    ball(QPointF(96, 40), 17, QColor(0xff, 0x8a, 0x80), QColor(0xa0, 0, 0));
    ball(QPointF(30, 40), 11, Qt::white, QColor(0x9a, 0xa0, 0xa8));
    ball(QPointF(62, 104), 11, Qt::white, QColor(0x9a, 0xa0, 0xa8));
    ball(centre, 21, QColor(0xd8, 0xd8, 0xdc), QColor(0x55, 0x57, 0x5c));
    p.end();
    return QIcon(pixmap);
}

}  // namespace orvex::desktop
