/*
 * Draws the app's line icons with QPainter instead of image files. drawGlyph strokes one icon in a
 * 24 by 24 unit space with a round-capped 2-unit pen; GlyphEngine, a QIconEngine, centres and
 * scales that space into the square an icon is asked for and dims it when disabled; appIcon wraps
 * an engine in a QIcon. The engine keeps no pixmaps of its own: each one is painted fresh at the
 * requested size and device pixel ratio.
 */
#include "src/core/widgets/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include "src/core/theme/app_colors.h"

namespace {

void drawGlyph(QPainter& p, AppIcon icon, const QColor& color) {
    // Coordinates below are in units of the 24-unit box and the pen scales with it: at 48 pixels
    // the stroke is 4 pixels wide.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (icon) {
        case AppIcon::Add:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case AppIcon::ArrowBack:
            // The shaft ends at (5.5, 12), where the two head strokes meet, so the round caps join
            // into one point.
            p.drawLine(QPointF(19, 12), QPointF(5.5, 12));
            p.drawPolyline(QPolygonF({QPointF(11.5, 6), QPointF(5.5, 12), QPointF(11.5, 18)}));
            break;
        case AppIcon::Search:
            p.drawEllipse(QPointF(10.5, 10.5), 5.5, 5.5);
            p.drawLine(QPointF(14.5, 14.5), QPointF(19.5, 19.5));
            break;
        case AppIcon::Clear:
            p.drawLine(QPointF(7, 7), QPointF(17, 17));
            p.drawLine(QPointF(17, 7), QPointF(7, 17));
            break;
        case AppIcon::CheckCircle: {
            // A filled disc with no outline, then the tick on top; the tick is drawn in white
            // whatever colour or mode is given.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
            QPen white(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(white);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(7.5, 12.5), QPointF(10.5, 15.5), QPointF(16.5, 9)}));
            break;
        }
        case AppIcon::ChevronLeft:
            p.drawPolyline(QPolygonF({QPointF(14.5, 6), QPointF(8.5, 12), QPointF(14.5, 18)}));
            break;
        case AppIcon::ChevronRight:
            p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
            break;
        case AppIcon::Edit: {
            // A closed five-point outline from the tip at (5, 19) along the shaft to its far
            // corners and back; the extra line parallel to the far end marks off a band of the
            // shaft.
            QPainterPath pencil;
            pencil.moveTo(5, 19);
            pencil.lineTo(5.8, 15.2);
            pencil.lineTo(15.5, 5.5);
            pencil.lineTo(18.5, 8.5);
            pencil.lineTo(8.8, 18.2);
            pencil.closeSubpath();
            p.drawPath(pencil);
            p.drawLine(QPointF(13.5, 7.5), QPointF(16.5, 10.5));
            break;
        }
        case AppIcon::Delete:
            p.drawLine(QPointF(5, 7), QPointF(19, 7));
            p.drawLine(QPointF(10, 4.5), QPointF(14, 4.5));
            p.drawRoundedRect(QRectF(7, 7, 10, 12.5), 1.5, 1.5);
            p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 16));
            p.drawLine(QPointF(13.5, 10.5), QPointF(13.5, 16));
            break;
        case AppIcon::Tune:
            // Three sliders, each a line from x 4 to 20 at height y with a filled knob at x; the
            // brush is set for the knob alone and cleared after it, so no later stroke is filled.
            for (const auto& [y, knob] : {std::pair{7.0, 15.0}, {12.0, 9.0}, {17.0, 13.0}}) {
                p.drawLine(QPointF(4, y), QPointF(20, y));
                p.setBrush(color);
                p.drawEllipse(QPointF(knob, y), 1.8, 1.8);
                p.setBrush(Qt::NoBrush);
            }
            break;
        case AppIcon::Sms: {
            QPainterPath bubble;
            // The bubble spans y 5 to 16.5 and its tail hangs from the bottom edge; the three dots
            // sit at y 10.75, the bubble's middle (5 + 11.5 / 2).
            bubble.addRoundedRect(QRectF(4, 5, 16, 11.5), 2.5, 2.5);
            p.drawPath(bubble);
            p.drawPolyline(QPolygonF({QPointF(8, 16.5), QPointF(8, 20), QPointF(12, 16.5)}));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            for (qreal x : {8.5, 12.0, 15.5}) {
                p.drawEllipse(QPointF(x, 10.75), 1.1, 1.1);
            }
            break;
        }
        case AppIcon::Dashboard:
            p.drawRoundedRect(QRectF(4, 4, 7, 9), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13, 4, 7, 5), 1.5, 1.5);
            p.drawRoundedRect(QRectF(4, 15, 7, 5), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13, 11, 7, 9), 1.5, 1.5);
            break;
        case AppIcon::Aid:
            p.drawRoundedRect(QRectF(4, 9, 16, 11), 1.5, 1.5);
            p.drawLine(QPointF(4, 13), QPointF(20, 13));
            p.drawLine(QPointF(12, 9), QPointF(12, 20));
            // Arc angles are in sixteenths of a degree, so 270 * 16 is three quarters of a turn.
            // The two 5-unit loops sit side by side above the box's top at y 9; the second starts
            // at -90 degrees, so each leaves open the lower quarter facing x 12.
            p.drawArc(QRectF(7, 4, 5, 5), 0, 270 * 16);
            p.drawArc(QRectF(12, 4, 5, 5), -90 * 16, 270 * 16);
            break;
        case AppIcon::Filter:
            p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(20, 5), QPointF(14, 12.5),
                                     QPointF(14, 19), QPointF(10, 17), QPointF(10, 12.5)}));
            break;
        case AppIcon::Settings: {
            p.drawEllipse(QPointF(12, 12), 3, 3);
            for (int i = 0; i < 8; ++i) {
                // Eight teeth every 45 degrees, each a radial stroke from the ring at radius 5.5
                // out to 8: at a = 0 it runs from (17.5, 12) to (20, 12).
                const qreal a = qDegreesToRadians(45.0 * i);
                p.drawLine(QPointF(12 + 5.5 * qCos(a), 12 + 5.5 * qSin(a)),
                           QPointF(12 + 8 * qCos(a), 12 + 8 * qSin(a)));
            }
            p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
            break;
        }
        case AppIcon::Table:
            p.drawRoundedRect(QRectF(4, 5, 16, 14), 1.5, 1.5);
            p.drawLine(QPointF(4, 9.5), QPointF(20, 9.5));
            p.drawLine(QPointF(4, 14), QPointF(20, 14));
            p.drawLine(QPointF(10, 5), QPointF(10, 19));
            break;
        case AppIcon::Download:
            p.drawLine(QPointF(12, 4), QPointF(12, 15));
            p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
            p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 19.5), QPointF(19, 19.5),
                                      QPointF(19, 16)}));
            break;
        case AppIcon::Upload:
            p.drawLine(QPointF(12, 15), QPointF(12, 4));
            p.drawPolyline(QPolygonF({QPointF(7.5, 8.5), QPointF(12, 4), QPointF(16.5, 8.5)}));
            p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 19.5), QPointF(19, 19.5),
                                      QPointF(19, 16)}));
            break;
        case AppIcon::ImportExport:
            p.drawLine(QPointF(8, 19), QPointF(8, 5));
            p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(8, 5), QPointF(11.5, 8.5)}));
            p.drawLine(QPointF(16, 5), QPointF(16, 19));
            p.drawPolyline(QPolygonF({QPointF(12.5, 15.5), QPointF(16, 19), QPointF(19.5, 15.5)}));
            break;
        case AppIcon::Support: {
            // The upper half circle of radius 7 around (12, 11.5) ends at x 5 and 19, over the two
            // side pads; the curve starts at (18.25, 16.5), the middle of the right pad's bottom,
            // and bends down to (13, 20).
            p.drawArc(QRectF(5, 4.5, 14, 14), 0, 180 * 16);
            p.drawRoundedRect(QRectF(4, 11, 3.5, 5.5), 1.2, 1.2);
            p.drawRoundedRect(QRectF(16.5, 11, 3.5, 5.5), 1.2, 1.2);
            QPainterPath mic;
            mic.moveTo(18.25, 16.5);
            mic.quadTo(18.25, 20, 13, 20);
            p.drawPath(mic);
            break;
        }
    }
}

class GlyphEngine : public QIconEngine {
  public:
    GlyphEngine(AppIcon icon, QColor color) : icon_(icon), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor c = color_;
        // Disabled icons draw at 38% opacity; every other mode and either state looks like Normal.
        if (mode == QIcon::Disabled) {
            c.setAlphaF(0.38f);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The largest centred square: in a 32 by 24 rect the side is 24, the offset 4 across and
        // the scale 1, so the box maps unit for unit.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0,
                           rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        drawGlyph(*painter, icon_, c);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // `size` is logical; the pixmap holds size * scale device pixels, 48 by 48 for 24 at scale
        // 2, and with the device pixel ratio set, painting in logical coordinates fills it all.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // A clone keeps the icon and colour, so a copied QIcon draws the same glyph.
    QIconEngine* clone() const override { return new GlyphEngine(icon_, color_); }

  private:
    AppIcon icon_;
    QColor color_;
};

}  // namespace

QIcon appIcon(AppIcon icon, const QColor& color) {
    // An invalid colour, such as the default QColor(), falls back to the theme's onSurfaceVariant;
    // the returned QIcon owns the engine.
    return QIcon(new GlyphEngine(icon, color.isValid() ? color : AppColors().onSurfaceVariant));
}
