#pragma once

#include <QString>

class QBoxLayout;
class QLineEdit;
class QWidget;

// The delegate's profile as a form asks for it: the camp's name, the delegate's name and the
// mobile number, each under its caption, one below the other. The splash asks for it first; a
// screen that edits the profile later builds the same fields.
struct ProfileFields {
    QLineEdit* camp = nullptr;
    QLineEdit* delegate = nullptr;
    QLineEdit* mobile = nullptr;
};

// Adds the three captioned fields to `layout`, named `namePrefix` + "CampField",
// "DelegateField" and "MobileField".
ProfileFields addProfileFields(QBoxLayout* layout, const QString& namePrefix, QWidget* parent);
