#include <gmock/gmock.h>
#include <QApplication>
#include <QLabel>
#include <functional>
#include <memory>

#include "src/core/widgets/chip.h"
#include "src/core/widgets/elided_label.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/text_block.h"
#include "tests/core/widgets/app_theme_scope.h"
#include "tests/support/text_ink.h"

namespace {

const QString kName = QStringLiteral("فادي");

QFont boldName() {
    QFont font = QApplication::font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

struct LineCase {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> build;
};

// Each widget that draws a line of text by itself, at its own size, shows a bold name ending in ي
// whole: from the top of its alef to the two dots under its last letter, as the same text drawn
// without any box.
TEST(ShapedLine, ABoldNameEndingInYehKeepsItsDotsInEveryLineWidget) {
    const testsupport::AppThemeScope theme;
    const std::vector<LineCase> cases = {
        {"elided label",
         [] {
             auto label = std::make_unique<ElidedLabel>(QStringLiteral("line"));
             label->setText(kName);
             return label;
         }},
        {"text block",
         [] {
             auto block = std::make_unique<TextBlock>();
             block->setText(kName);
             return block;
         }},
        {"tag chip", [] { return std::make_unique<Chip>(kName, Chip::Style::Tag); }},
        {"outlined chip", [] { return std::make_unique<Chip>(kName, Chip::Style::Outlined); }},
        {"drop-down",
         [] {
             auto box = std::make_unique<KeepValueComboBox>(QStringList{kName});
             box->setValue(kName);
             return box;
         }},
    };
    for (const LineCase& c : cases) {
        std::unique_ptr<QWidget> widget = c.build();
        widget->setFont(boldName());
        widget->ensurePolished();
        widget->resize(std::max(widget->sizeHint().width(), 200), widget->sizeHint().height());
        const testsupport::InkRows whole = testsupport::referenceInk(kName, widget->font());
        const testsupport::InkRows drawn =
            testsupport::inkRows(testsupport::rendered(widget.get()), widget->rect().adjusted(1, 1, -1, -1));
        EXPECT_GE(drawn.height(), whole.height() - 1) << c.what;
    }
}

}  // namespace
