#pragma once

class QAbstractButton;

// The looks a push button can take; the application's stylesheet draws each of them, so no
// screen writes a colour of its own.
enum class ButtonRole {
    Filled,    // the screen's main action
    Tonal,     // a secondary action in the secondary container tone
    Outlined,  // a secondary action with an outline
    Text,      // a quiet action, as a dialog's cancel
    Danger,    // an action that deletes
};

// Sets the role and restyles the button if it was already polished.
void setButtonRole(QAbstractButton* button, ButtonRole role);

// The stylesheet property value of a role ("filled", "tonal", …).
const char* buttonRoleName(ButtonRole role);
