#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QString>

// A frameless scroll area showing `content` centred in its width, over the window's background.
// Its object names are `name` + "Scroll" and, for the centring widget, `name` + "Centring".
QScrollArea* centredScrollColumn(QWidget* content, const QString& name, const QMargins& margins,
                                 QWidget* parent);
