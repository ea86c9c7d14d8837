#pragma once

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "src/core/widgets/keep_value_combo_box.h"
#include "tests/support/async_wait.h"
#include "tests/support/widget_driver.h"

// What these tests drive beyond tests/support/widget_driver.h.
namespace detailstest {

// A check box is clicked on its box: a stretched one does not take clicks past its text.
inline void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    if (qobject_cast<QCheckBox*>(button)) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// Chooses an entry of a drop-down as the user does.
inline void choose(KeepValueComboBox* combo, const QString& text) {
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    emit combo->activated(index);
}

// The shown child dialog of that name (a closed one may linger until its deferred deletion).
template <class D = QDialog>
D* shownDialog(QObject* parent, const QString& objectName = {}) {
    D* found = nullptr;
    testsupport::waitUntil([&] {
        for (D* d : parent->findChildren<D*>(objectName)) {
            if (d->isVisible()) {
                found = d;
                return true;
            }
        }
        return false;
    });
    return found;
}

inline QString shownText(const QLabel* label) {
    return label && label->isVisible() ? label->text() : QString();
}

}  // namespace detailstest
