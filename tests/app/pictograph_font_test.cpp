#include <gtest/gtest.h>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "src/core/theme/app_theme.h"

namespace {

// Counts the pixels whose hue is clearly a colour, not a grey: a monochrome fallback glyph (or
// the black blob of a missing colour font) has none.
int colouredPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 80 && c.value() > 60) {
                ++count;
            }
        }
    }
    return count;
}

TEST(PictographFont, TheCampHeadersTentIsDrawnInColourInTheAppFont) {
    const QString tent = QString::fromUcs4(U"\U0001F3D5\uFE0F");
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = AppTheme::light().font;
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, tent);
    painter.end();
    EXPECT_GT(colouredPixels(image), 50);
}

}  // namespace
