#pragma once

class QDialog;

// Lays a dimming barrier over the window of the dialog's parent for as long as the dialog is
// open: a press on it closes the dialog as Esc does (rejected), and the window under it takes no
// input. The dialog is then not modal to Qt, which would drop those presses before any widget
// saw them. Call before the dialog is shown; the dialog must have a parent.
void closeOnPressOutside(QDialog* dialog);
