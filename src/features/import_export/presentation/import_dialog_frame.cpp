/*
 * Builds the shared shell of the import dialogs and shows them sized to their content.
 * importDialogFrame sets the dialog's title, modality and widths, then stacks a heading, a
 * frameless scrolling body and a button row, and hands back the body, its layout and the button
 * layout for the caller to fill. importDialogLine makes the wrapped labels used throughout.
 * showImportDialog must run after the content is filled, because it measures the body to choose
 * the height.
 */
#include "src/features/import_export/presentation/import_dialog_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/core/widgets/form_builders.h"

namespace {

// Room at each end of a wrapped line for Arabic letters whose ink reaches past their advance.
constexpr int kInkRoom = 6;

}  // namespace

ImportDialogFrame importDialogFrame(QDialog* dialog, const QString& objectName,
                                    const QString& title, int maxWidth) {
    ImportDialogFrame frame;
    frame.dialog = dialog;
    QWidget* parent = dialog->parentWidget();
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // The dialog deletes itself once closed, so pointers to it or its children must not be used
    // past that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With no parent there is no window to block, so the whole application is blocked instead.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setMaximumWidth(maxWidth);
    // Example: maxWidth 520 gives a minimum of 380, while a maxWidth of 300 makes both bounds 300.
    dialog->setMinimumWidth(std::min(maxWidth, 380));

    QLabel* heading = importDialogLine(objectName + QStringLiteral("Title"), title, dialog);
    setFontSize(heading, 20, QFont::DemiBold);

    auto* body = new QWidget;
    body->setObjectName(objectName + QStringLiteral("Body"));
    frame.body = body;
    frame.content = new QVBoxLayout(body);
    frame.content->setContentsMargins(0, 0, 4, 0);
    frame.content->setSpacing(8);
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(objectName + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With horizontal scrolling off, long lines must wrap to the column's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);

    frame.buttons = new QHBoxLayout;
    frame.buttons->setSpacing(8);
    // The stretch comes first, so every button added later gathers at the far end of the row.
    frame.buttons->addStretch();

    auto* layout = new QVBoxLayout(dialog);
    // The side margins shrink by kInkRoom because each line label adds that much back inside
    // itself, so text still sits 24 pixels in.
    layout->setContentsMargins(24 - kInkRoom, 20, 24 - kInkRoom, 16);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(frame.buttons);
    return frame;
}

QLabel* importDialogLine(const QString& objectName, const QString& text, QWidget* parent,
                         const char* tone) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(kArabicAlignment | Qt::AlignTop);
    label->setContentsMargins(kInkRoom, 0, kInkRoom, 0);
    // An empty tone sets no property, which leaves the stylesheet's default look.
    if (*tone) {
        label->setProperty("importTone", QString::fromLatin1(tone));
    }
    return label;
}

void showImportDialog(QDialog* dialog) {
    // The scrolling column asks for no height of its own: size the dialog from its content, up
    // to what the window leaves.
    dialog->adjustSize();
    if (auto* scroll = dialog->findChild<QScrollArea*>(); scroll && scroll->widget()) {
        const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        // With no parent window the height cap is a fixed 640.
        const int room = window ? window->height() - 40 : 640;
        const int extra = dialog->sizeHint().height() - scroll->sizeHint().height();
        // Example: in a 900-high window the cap is 860. If the chrome around the scroll area takes
        // 120 and the body wants 500, the dialog gets 628. A body wanting 1000 is held to 860, and
        // the height never drops below 200.
        const int wanted = scroll->widget()->sizeHint().height() + extra + 8;
        dialog->resize(dialog->width(), std::max(200, std::min(wanted, room)));
    }
    dialog->show();
}
