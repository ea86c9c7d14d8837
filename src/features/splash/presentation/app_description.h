#pragma once

#include <QString>

class TextBlock;
class QWidget;

// What the app helps with and how to go on, as the first screens tell it: one line a
// paragraph, read from the right.
TextBlock* appDescription(const QString& objectName, QWidget* parent);
