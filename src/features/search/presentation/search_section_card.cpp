/*
 * Builds a card whose flat header button holds an optional arrow and a bold title, above a divider
 * and a body widget, and turns the arrow as the section opens or closes. A click on a collapsible
 * header only emits toggleRequested; nothing changes until the owner calls setOpen. setOpen shows
 * or hides the divider and body at once, then animates the arrow from its current angle to 180
 * (open) or 0 (closed). The constructor and every animation step go through paintArrow, which
 * redraws the chevron and records the angle that arrowAngle reports. A card built non-collapsible
 * starts open and ignores setOpen.
 */
#include "src/features/search/presentation/search_section_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

#include "src/core/theme/app_colors.h"
#include "src/core/widgets/form_builders.h"

namespace {

constexpr int kArrowSize = 20;

}  // namespace

SearchSectionCard::SearchSectionCard(const QString& objectName, const QString& title,
                                     bool collapsible, QWidget* parent)
    : CardFrame(parent), collapsible_(collapsible), open_(!collapsible) {
    setObjectName(objectName);

    header_ = new QPushButton(this);
    header_->setObjectName(objectName + QStringLiteral("Header"));
    header_->setFlat(true);
    header_->setProperty("sectionHeader", true);
    // Only a collapsible header takes keyboard focus and shows a hand cursor, since only its click
    // does anything.
    header_->setFocusPolicy(collapsible ? Qt::StrongFocus : Qt::NoFocus);
    header_->setCursor(collapsible ? Qt::PointingHandCursor : Qt::ArrowCursor);
    header_->setAccessibleName(title);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 10, 12, 10);
    arrow_ = new QLabel(header_);
    arrow_->setObjectName(objectName + QStringLiteral("Arrow"));
    arrow_->setFixedSize(kArrowSize, kArrowSize);
    arrow_->setVisible(collapsible);
    QLabel* titleLabel = plainLabel(objectName + QStringLiteral("Title"), header_);
    titleLabel->setText(title);
    setFontSize(titleLabel, 16, QFont::Bold);
    row->addWidget(arrow_);
    row->addWidget(titleLabel, 1);
    // The extra 20 matches the 10 + 10 vertical margins of the row, so the title is never clipped.
    header_->setMinimumHeight(titleLabel->sizeHint().height() + 20);
    if (collapsible) {
        // The click is only forwarded as a request; open_ stays as it is until the owner answers
        // with setOpen.
        connect(header_, &QPushButton::clicked, this, &SearchSectionCard::toggleRequested);
    }

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setProperty("divider", true);

    bodyWidget_ = new QWidget(this);
    bodyWidget_->setObjectName(objectName + QStringLiteral("Body"));
    bodyLayout_ = new QVBoxLayout(bodyWidget_);
    bodyLayout_->setContentsMargins(12, 8, 12, 12);
    bodyLayout_->setSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(divider_);
    layout->addWidget(bodyWidget_);

    turn_ = new QVariantAnimation(this);
    turn_->setDuration(kTurnMs);
    // Each animated value repaints the arrow, so angle_ follows the animation step by step.
    connect(turn_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { paintArrow(value.toReal()); });

    divider_->setVisible(open_);
    bodyWidget_->setVisible(open_);
    // The first arrow is drawn directly at its end angle, with no animation.
    paintArrow(open_ ? 180 : 0);
}

void SearchSectionCard::setOpen(bool open) {
    // Repeating the current state does nothing, so it neither restarts the turn nor flickers the
    // body.
    if (!collapsible_ || open == open_) {
        return;
    }
    open_ = open;
    divider_->setVisible(open);
    bodyWidget_->setVisible(open);
    turn_->stop();
    // Starting from the recorded angle rather than 0 or 180 lets a reversal mid-turn carry on from
    // where the arrow is; for example, closing at 90 degrees turns back from 90 to 0.
    turn_->setStartValue(angle_);
    turn_->setEndValue(open ? 180.0 : 0.0);
    turn_->start();
}

void SearchSectionCard::paintArrow(qreal angle) {
    angle_ = angle;
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and tagged with the ratio, so the 20-unit arrow stays
    // sharp on high-density screens.
    QPixmap pixmap(QSize(kArrowSize, kArrowSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rotation happens about the pixmap centre, so the chevron turns in place.
    painter.translate(kArrowSize / 2.0, kArrowSize / 2.0);
    painter.rotate(angle);
    // A chevron pointing down; half a turn points it up.
    QPainterPath chevron;
    chevron.moveTo(-5, -2.5);
    chevron.lineTo(0, 2.5);
    chevron.lineTo(5, -2.5);
    painter.setPen(
        QPen(appColors().onSurfaceVariant, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.end();
    arrow_->setPixmap(pixmap);
}
