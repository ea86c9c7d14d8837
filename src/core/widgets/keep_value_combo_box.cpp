#include "src/core/widgets/keep_value_combo_box.h"

#include <QSignalBlocker>

KeepValueComboBox::KeepValueComboBox(const QStringList& options, Unlisted unlisted, QWidget* parent)
    : QComboBox(parent), options_(options), unlisted_(unlisted) {
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    // The arrow sits inside the rounded outline, without a separating edge of its own.
    setStyleSheet(QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }"));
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
    }
    setCurrentIndex(value_.isEmpty() ? -1 : static_cast<int>(list.indexOf(value_)));
}

void KeepValueComboBox::onActivated(int index) {
    const QString chosen = index >= 0 ? itemText(index) : QString();
    value_ = chosen;
    rebuild();
    emit valueChosen(value_);
}
