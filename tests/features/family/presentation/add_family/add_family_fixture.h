#pragma once

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QTest>
#include <QWidget>
#include <algorithm>

#include "platform/async/action_runner.h"
#include "src/features/family/presentation/add_family_person_dialog.h"
#include "src/features/family/presentation/add_family_screen.h"
#include "tests/app/app_harness.h"
#include "tests/support/async_wait.h"

namespace testsupport {

// The app in a window over a fresh register, with the add/edit family form pushed over the
// family list as the list's add button does, and short ways to reach the form's widgets.
class AddFamilyFixture : public ::testing::Test {
  protected:
    // Starts the app on the family list; keyboard and wheel tests want its window active, some
    // at a given size first.
    void startOnList(bool active, QSize size = QSize()) {
        app_.start();
        if (size.isValid()) {
            app_.root()->resize(size);
        }
        if (active) {
            app_.root()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
        }
        app_.go(QStringLiteral("/home"));
    }
    void pushForm(const QString& location = QStringLiteral("/family/new")) {
        (void)app_.router()->push(location);
        AppHarness::settle();
        ASSERT_NE(screen(), nullptr);
    }

    AddFamilyScreen* screen() { return qobject_cast<AddFamilyScreen*>(app_.page()); }
    template <class W = QWidget>
    W* find(const char* name) {
        return screen() ? screen()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    AddFamilyPersonDialog* dialog() {
        return screen() ? screen()->findChild<AddFamilyPersonDialog*>() : nullptr;
    }
    // Waits until none of the screen's actions is in flight.
    bool waitUntilScreenIdle() {
        return waitUntil([&] {
            if (!screen()) {
                return true;
            }
            const auto runners =
                screen()->findChildren<vasync::ActionRunner*>(Qt::FindDirectChildrenOnly);
            return std::none_of(runners.begin(), runners.end(),
                                [](const vasync::ActionRunner* r) { return r->isBusy(); });
        });
    }

    AppHarness app_;
};

}  // namespace testsupport
