/*
 * Builds one settings row as a flat push button holding a tinted round icon badge, a title and
 * subtitle column, and a chevron. Every child label ignores the mouse, so a click anywhere on the
 * row reaches the button itself.
 */
#include "src/features/settings/presentation/settings_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/form_builders.h"

namespace {

// Lets mouse events pass through the label to the tile underneath, so pressing on the text or the
// icon still clicks the button.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

SettingsTile::SettingsTile(const QString& objectName, AppIcon icon, const QString& title,
                           const QString& subtitle, const QColor& color, bool tintTitle,
                           QWidget* parent)
    : QPushButton(parent), title_(title), subtitle_(subtitle) {
    setObjectName(objectName);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setProperty("settingsTile", true);

    auto* badge = passive(new QLabel(this));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    // An alpha of 30 out of 255 gives a faint wash of the icon colour behind the full-strength
    // glyph.
    QColor tint = color;
    tint.setAlpha(30);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                             .arg(tint.name(QColor::HexArgb)));
    badge->setPixmap(appIcon(icon, color).pixmap(22, 22));

    // The child object names are built from the tile's name, so a tile named "x" has children
    // "xTitle" and "xSubtitle".
    auto* titleLabel = passive(plainLabel(objectName + QStringLiteral("Title"), this));
    // Latin runs inside Arabic text go through isolateLatinRuns before being shown, and the raw
    // title is still kept in title_.
    titleLabel->setText(isolateLatinRuns(title));
    setFontSize(titleLabel, 15, QFont::DemiBold);
    // Only the title takes the accent colour when asked; the subtitle keeps its style from the
    // "tileSubtitle" property.
    if (tintTitle) {
        titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    auto* subtitleLabel = passive(plainLabel(objectName + QStringLiteral("Subtitle"), this));
    subtitleLabel->setText(isolateLatinRuns(subtitle));
    subtitleLabel->setProperty("tileSubtitle", true);
    setFontSize(subtitleLabel, 13);

    auto* arrow = passive(new QLabel(this));
    arrow->setPixmap(appIcon(AppIcon::ChevronLeft).pixmap(20, 20));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);

    // Read from the right: the icon at the right edge, the arrow pointing on at the left.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(arrow);
    row->addLayout(texts, 1);
    row->addWidget(badge);
}

QSize SettingsTile::sizeHint() const {
    // The layout's own hint is raised to at least 200 by 64, so short texts still give a row of
    // full height.
    return layout()->sizeHint().expandedTo(QSize(200, 64));
}
