/*
 * Maps each button role to the buttonRole property value that the application's stylesheet
 * matches, and sets it on a button.
 */
#include "src/core/theme/button_role.h"

#include <QAbstractButton>
#include <QStyle>

const char* buttonRoleName(ButtonRole role) {
    switch (role) {
        case ButtonRole::Filled:
            return "filled";
        case ButtonRole::Tonal:
            return "tonal";
        case ButtonRole::Outlined:
            return "outlined";
        case ButtonRole::Text:
            return "text";
        case ButtonRole::Danger:
            return "danger";
    }
    return "filled";
}

void setButtonRole(QAbstractButton* button, ButtonRole role) {
    button->setProperty("buttonRole", QString::fromLatin1(buttonRoleName(role)));
    // Property selectors are matched when a widget is polished, so an already polished button must
    // be polished again to show its new role.
    if (button->testAttribute(Qt::WA_WState_Polished)) {
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}
