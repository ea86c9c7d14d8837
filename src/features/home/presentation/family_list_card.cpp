/*
 * Lays out and paints one family row: a numbered badge and a trailing icon centred in a fixed top
 * band, the title and subtitle stacked between them, and a flowing set of tag chips under that
 * band. The static helpers work out the band height, the tag width and a whole row's height from a
 * font and a card width alone, using the same constants as the instance methods, so a list can
 * size rows before any card exists. bind copies an entry's values in and reuses or hides chips,
 * placeTags positions the chips on each bind and resize, and paintEvent draws everything else.
 */
#include "src/features/home/presentation/family_list_card.h"

#include <QPainter>

#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/text_line.h"

namespace {

// Horizontal budget shared by tagsWidth, placeTags and titleLine: padding, badge and a gap on the
// left, a gap, icon and padding on the right, 108 pixels in all.
constexpr int kPadding = 10;
constexpr int kBadge = 40;
constexpr int kGap = 12;
constexpr int kIcon = 24;
// The Arabic face's lines already hold room above and below their letters.
constexpr int kLineGap = 0;
constexpr int kTagsGap = 8;
constexpr int kTagSpacing = 6;

QFont titleFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont subtitleFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(13);
    return f;
}

void drawLine(QPainter& painter, const FamilyListCard::PaintedLine& line) {
    painter.setFont(line.font);
    drawTextLine(painter, line.box, line.text, kArabicAlignment);
}

// Sizes come from the chip's own sizing rule with the card font, so heightFor can size the tag
// block without building any chip.
QList<QSize> tagSizes(const QVector<FilterMatchPerson>& matches, const QFont& font) {
    QList<QSize> sizes;
    sizes.reserve(matches.size());
    for (const FilterMatchPerson& p : matches) {
        sizes.append(Chip::sizeFor(FamilyListCard::tagText(p), Chip::Style::Tag, font));
    }
    return sizes;
}

}  // namespace

FamilyListCard::FamilyListCard(QWidget* parent) : CardFrame(parent) {
    setObjectName(QStringLiteral("familyCard"));
    setInteractive(true);
}

QString FamilyListCard::tagText(const FilterMatchPerson& person) {
    QString text = isolateLatinRuns(person.name);
    // The id is shown only when it has non-space characters; the age only has to be set, so an age
    // of 0 still appears.
    if (!person.nationalId.trimmed().isEmpty()) {
        text += QStringLiteral(" (") + ltrIsolate(person.nationalId) + QLatin1Char(')');
    }
    if (person.age) {
        text += QStringLiteral(" • ") + ltrIsolate(QString::number(*person.age));
    }
    if (person.relationToHead && !person.relationToHead->trimmed().isEmpty()) {
        text += QStringLiteral(" • ") + isolateLatinRuns(*person.relationToHead);
    }
    return text;
}

int FamilyListCard::baseHeight(const QFont& font) {
    const int lines =
        shapedLineHeight(titleFont(font)) + kLineGap + shapedLineHeight(subtitleFont(font));
    // Padding above and below the taller of the badge and the two text lines; e.g. text lines of
    // 22 and 19 pixels give 2*10 + max(40, 41) = 61, while shorter lines leave the badge's 40 in
    // charge.
    return 2 * kPadding + std::max(kBadge, lines);
}

int FamilyListCard::tagsWidth(int cardWidth) {
    // Width between badge and icon; e.g. a 400-pixel card leaves 400 - 108 = 292, and cards under
    // 108 pixels give 0 rather than a negative width.
    return std::max(0, cardWidth - 2 * kPadding - kBadge - kIcon - 2 * kGap);
}

int FamilyListCard::heightFor(const FamilyWithFilterMatch& entry, int cardWidth,
                              const QFont& font) {
    const int base = baseHeight(font);
    if (entry.matches.isEmpty()) {
        return base;
    }
    // Tags add a gap of 8 plus the flow's height, at the same spacing placeTags uses between chips
    // and between rows.
    return base + kTagsGap +
           FlowLayout::heightFor(tagSizes(entry.matches, font), tagsWidth(cardWidth), kTagSpacing,
                                 kTagSpacing);
}

void FamilyListCard::bind(const FamilyWithFilterMatch& entry, int position, bool selected) {
    familyId_ = entry.family.id;
    position_ = position;
    selected_ = selected;
    title_ = entry.family.headName;
    subtitle_ = ltrIsolate(entry.family.headId) + QStringLiteral("  •  أفراد: ") +
                ltrIsolate(QString::number(entry.family.membersCount));
    setHighlighted(selected);
    setAccessibleName(title_);

    // The chip pool only grows: chips beyond the entry's matches are hidden, not deleted, so
    // rebinding to an entry with fewer tags allocates nothing.
    shownChips_ = static_cast<int>(entry.matches.size());
    while (chips_.size() < shownChips_) {
        auto* chip = new Chip(QString(), Chip::Style::Tag, this);
        chip->setObjectName(QStringLiteral("familyCardTag"));
        chips_.append(chip);
    }
    for (int i = 0; i < chips_.size(); ++i) {
        Chip* chip = chips_.at(i);
        if (i < shownChips_) {
            chip->setText(tagText(entry.matches.at(i)));
            chip->show();
        } else {
            chip->hide();
        }
    }
    // Chips are repositioned here because new texts change their sizes while the card's own size
    // may stay the same, so no resize event would follow.
    placeTags();
    update();
}

void FamilyListCard::setSelected(bool selected) {
    selected_ = selected;
    setHighlighted(selected);
    update();
}

QStringList FamilyListCard::tagTexts() const {
    QStringList texts;
    for (int i = 0; i < shownChips_; ++i) {
        texts.append(chips_.at(i)->text());
    }
    return texts;
}

void FamilyListCard::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    placeTags();
}

// Tags flow from the right under the texts, between the badge and the trailing icon.
void FamilyListCard::placeTags() {
    if (shownChips_ == 0) {
        return;
    }
    const int width = tagsWidth(this->width());
    // x counts leftward from this edge, so each row's first chip sits against the icon side; the
    // row's left limit, right - width, falls 62 pixels in, just past the badge and its gap.
    const int right = this->width() - kPadding - kIcon - kGap;
    int x = 0;
    // Rows start kTagsGap below the text band, that is, the band height without its bottom
    // padding.
    int y = baseHeight(font()) - kPadding + kTagsGap;
    int lineHeight = 0;
    bool lineEmpty = true;
    for (int i = 0; i < shownChips_; ++i) {
        Chip* chip = chips_.at(i);
        QSize size = chip->sizeHint();
        // A chip wider than the whole tag width is cut to it, so it still fits a row on its own.
        size.setWidth(std::min(size.width(), width));
        // A row's first chip is never wrapped, so a wide chip cannot cause an endless break; later
        // chips wrap when the spacing plus their width would pass the limit.
        if (!lineEmpty && x + kTagSpacing + size.width() > width) {
            y += lineHeight + kTagSpacing;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            x += kTagSpacing;
        }
        chip->setGeometry(right - x - size.width(), y, size.width(), size.height());
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
        lineEmpty = false;
    }
}

void FamilyListCard::paintEvent(QPaintEvent* event) {
    CardFrame::paintEvent(event);
    const AppColors& colors = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const int base = baseHeight(font());
    // The badge and the icon are centred in the top band, not the whole card, so the tags below do
    // not move them.
    const QRect badge(kPadding, (base - kBadge) / 2, kBadge, kBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primaryContainer);
    painter.drawEllipse(badge);
    QFont badgeFont = font();
    // Positions of four digits and more get a smaller face so that '#' and the number fit the
    // 40-pixel badge.
    badgeFont.setPixelSize(position_ >= 1000 ? 10 : 12);
    badgeFont.setWeight(QFont::DemiBold);
    painter.setFont(badgeFont);
    painter.setPen(colors.onPrimaryContainer);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("#") + QString::number(position_));

    const QRect icon(width() - kPadding - kIcon, (base - kIcon) / 2, kIcon, kIcon);
    if (selected_) {
        appIcon(AppIcon::CheckCircle, colors.primary).paint(&painter, icon);
    } else {
        appIcon(AppIcon::ChevronRight, colors.onSurfaceVariant).paint(&painter, icon);
    }

    painter.setPen(colors.onSurface);
    drawLine(painter, titleLine());
    painter.setPen(colors.onSurfaceVariant);
    drawLine(painter, subtitleLine());
}

FamilyListCard::PaintedLine FamilyListCard::titleLine() const {
    const QFont title = titleFont(font());
    const int titleHeight = shapedLineHeight(title);
    const int textLeft = kPadding + kBadge + kGap;
    const int textWidth = std::max(0, width() - kPadding - kIcon - kGap - textLeft);
    // The two lines are centred as one block in the band; e.g. a band of 61 with lines of 22 and
    // 19 gives top (61 - 41) / 2 = 10.
    const int top = (baseHeight(font()) -
                     (titleHeight + kLineGap + shapedLineHeight(subtitleFont(font())))) /
                    2;
    PaintedLine line;
    line.box = QRect(textLeft, top, textWidth, titleHeight);
    line.font = title;
    line.direction = readingDirection(title_);
    line.text = elidedAtEnd(title_, title, textWidth);
    return line;
}

FamilyListCard::PaintedLine FamilyListCard::subtitleLine() const {
    const PaintedLine title = titleLine();
    PaintedLine line;
    line.font = subtitleFont(font());
    // QRect::bottom() is the box's last row, so + 1 starts the subtitle directly under the title;
    // it shares the title's left and width, so both are cut at the same width.
    line.box = QRect(title.box.left(), title.box.bottom() + 1 + kLineGap, title.box.width(),
                     shapedLineHeight(line.font));
    line.direction = readingDirection(subtitle_);
    line.text = elidedAtEnd(subtitle_, line.font, title.box.width());
    return line;
}
