// The reference for the start-up benchmark: a Qt Widgets program that shows a window of the
// application's size with one Arabic label and one Arabic placeholder in a line field, in the
// application's font (its families and pixel size), so that it loads the fonts and shapes Arabic
// text before its first frame as any screen of velmora must. With VELMORA_FIRST_FRAME_PROBE=exit
// it reports its first frame on screen the way velmora does, and quits.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "bench/support/reference_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    QApplication::setFont(font);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("اسم المخيم"), &window));
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText(QStringLiteral("اكتب اسم المخيم"));
    layout->addWidget(field);
    layout->addStretch();
    benchsupport::showLikeVelmora(window);
    return QApplication::exec();
}
