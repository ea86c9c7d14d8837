#include "src/core/widgets/keep_value_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "src/core/widgets/form_builders.h"

namespace {

// The open list's items read from the right, as the closed box does. The style's own popup draws
// its items as menu entries laid out left to right whatever the list's direction or the items'
// alignment, so the list gets an item delegate of its own: the style's item panel, the text
// drawn here from the right with room at both ends.
class ChoiceDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        return {item.fontMetrics.horizontalAdvance(item.text) + 2 * kTextInset,
                std::max(item.fontMetrics.height() + 8, kRowHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QRect room = item.rect.adjusted(kTextInset, 0, -kTextInset, 0);
        const QPalette::ColorGroup group =
            item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color(group, item.state & QStyle::State_Selected
                                                      ? QPalette::HighlightedText
                                                      : QPalette::Text));
        // The text's own direction: an Arabic text keeps its trailing marks at its left end.
        painter->setLayoutDirection(Qt::LayoutDirectionAuto);
        painter->drawText(room, kArabicLine,
                          item.fontMetrics.elidedText(text, Qt::ElideRight, room.width()));
        painter->restore();
    }

  private:
    static constexpr int kTextInset = 12;
    static constexpr int kRowHeight = 36;
};

}  // namespace

KeepValueComboBox::KeepValueComboBox(const QStringList& options, Unlisted unlisted, QWidget* parent)
    : QComboBox(parent), options_(options), unlisted_(unlisted) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    view()->setLayoutDirection(Qt::RightToLeft);
    setItemDelegate(new ChoiceDelegate(this));
    connect(this, &QComboBox::activated, this, &KeepValueComboBox::onActivated);
    rebuild();
}

void KeepValueComboBox::setValue(const QString& value) {
    value_ = unlisted_ == Unlisted::Offer ? value.trimmed() : value;
    rebuild();
}

QStringList KeepValueComboBox::choices() const {
    QStringList list = options_;
    const QString shown = value_.trimmed();
    if (unlisted_ == Unlisted::Offer && !shown.isEmpty() && !options_.contains(shown)) {
        list.append(shown);
    }
    return list;
}

void KeepValueComboBox::rebuild() {
    const QSignalBlocker blocker(this);
    const QStringList list = choices();
    bool same = count() == list.size();
    for (int i = 0; same && i < list.size(); ++i) {
        same = itemText(i) == list.at(i);
    }
    if (!same) {
        clear();
        addItems(list);
        // Absolute: in the right-to-left list a plain AlignRight would turn to its left side.
        for (int i = 0; i < count(); ++i) {
            setItemData(i, kArabicLine.toInt(), Qt::TextAlignmentRole);
        }
    }
    setCurrentIndex(value_.isEmpty() ? -1 : static_cast<int>(list.indexOf(value_)));
}

void KeepValueComboBox::onActivated(int index) {
    const QString chosen = index >= 0 ? itemText(index) : QString();
    value_ = chosen;
    rebuild();
    emit valueChosen(value_);
}

// The frame as the style draws it, but the arrow and the text drawn here: the arrow inside the
// rounded outline without an edge of its own, the text from the right.
void KeepValueComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    option.subControls &= ~QStyle::SC_ComboBoxArrow;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);

    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The stylesheet's colour holds for every state: a disabled value is faded here.
    QColor ink = palette().color(QPalette::Active, QPalette::Text);
    if (!isEnabled()) {
        ink.setAlphaF(0.38f);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF tip(width() - 20, height() / 2.0 + 2.5);
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({tip + QPointF(-5, -5), tip, tip + QPointF(5, -5)}));

    const QRect box(field.left() + 4, field.top(), width() - 36 - field.left() - 4, field.height());
    painter.setPen(text.isEmpty() ? palette().color(QPalette::PlaceholderText) : ink);
    const QString shown = text.isEmpty() ? placeholderText() : text;
    // The text's own direction, not the frame's: an Arabic text keeps its trailing marks at its
    // left end.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    painter.drawText(box, kArabicLine,
                     fontMetrics().elidedText(shown, Qt::ElideRight, box.width()));
}
