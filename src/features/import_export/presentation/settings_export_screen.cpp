/*
 * A settings screen that exports the register to an Excel workbook, passing a per-column mask that
 * the user sets with checkboxes and four presets. _mask holds one flag per family column and
 * starts all true. Each checkbox writes its own index, and the presets replace the whole mask
 * through _setMask, which rewrites the boxes with their signals blocked. The export button calls
 * saveExportWithPicker with the mask under the _exporting action of the screen's action runner.
 * _render runs on each busy change, disabling the controls and showing a spinner while the export
 * runs, and the outcome is reported on the message bar.
 */
#include "src/features/import_export/presentation/settings_export_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/utils/bidi_text.h"
#include "src/services/excel_export_service.h"
#include "src/services/excel_export_service_provider.h"

namespace {

// The last column of the family's own side; the head's relation starts the other side.
constexpr int kLastFamilyColumn = 18;

// Marks the button for the stylesheet through the familyExportCta property. Its height is fixed at
// 48 while it stretches across the foot.
void _settingsFamilyExportCtaStyle(QPushButton* button) {
    button->setProperty("familyExportCta", true);
    button->setFixedHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace

// _mask starts with kFamilyColumnCount flags, all true, and the boxes built below all start
// ticked, so the two agree at every index they share.
SettingsExportScreen::SettingsExportScreen(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _exporting(_actions->newAction()),
      _mask(ExcelExportService::kFamilyColumnCount, true) {
    setObjectName(QStringLiteral("settingsExportScreen"));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("exportColumnsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(12);
    QLabel* intro = textLabel(
        QStringLiteral("exportColumnsIntro"),
        QStringLiteral("حدّد الأعمدة الظاهرة في ملف Excel (صف واحد لكل عائلة). يمكنك «عائلة فقط» أو «أفراد فقط» ثم تعديل التفاصيل."),
        content);
    intro->setAlignment(kArabicLine);
    column->addWidget(intro);

    auto* presets = new QWidget(content);
    presets->setObjectName(QStringLiteral("exportColumnsPresets"));
    auto* flow = new FlowLayout(presets, 8, 8);
    flow->setFlowDirection(Qt::RightToLeft);
    flow->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, QString> presetButtons[] = {
        {"exportPresetAll", QStringLiteral("تحديد الكل")},
        {"exportPresetNone", QStringLiteral("إلغاء الكل")},
        {"exportPresetFamily", QStringLiteral("حقول العائلة فقط")},
        {"exportPresetMembers", QStringLiteral("رب الأسرة + الزوج/ة فقط")},
    };
    // The loop index selects the preset by its position in presetButtons: 0 all, 1 none, 2 family
    // side, 3 members side. The array and the switch must stay in the same order.
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = roleButton(QString::fromLatin1(presetButtons[i].first),
                                         presetButtons[i].second, ButtonRole::Outlined, presets);
        flow->addWidget(button);
        _presets << button;
        _actions->connectGuarded(button, &QPushButton::clicked, this, [this, i] {
            switch (i) {
                case 0:
                    _setAll(true);
                    break;
                case 1:
                    _setAll(false);
                    break;
                case 2:
                    _familyOnly();
                    break;
                default:
                    _membersOnly();
            }
        });
    }
    column->addWidget(presets);

    auto* list = new CardFrame(content);
    list->setObjectName(QStringLiteral("exportColumnsList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 8, 16, 8);
    rows->setSpacing(2);
    const QStringList& headers = ExcelExportService::familyColumnHeaders();
    // One box per header, named exportColumn_<index>; that index is the mask entry the box writes.
    for (int i = 0; i < headers.size(); ++i) {
        QCheckBox* row = tickBox(QStringLiteral("exportColumn_%1").arg(i), headers.at(i), list);
        row->setChecked(true);
        rows->addWidget(row, 0, kArabicAlignment);
        _rows << row;
        connect(row, &QCheckBox::toggled, this, [this, i](bool on) {
            // An index at or past the mask's end is ignored, so a box beyond kFamilyColumnCount
            // changes nothing in the mask.
            if (i < _mask.size()) {
                _mask[i] = on;
            }
        });
    }
    column->addWidget(list);
    column->addStretch();

    _exportButton = new QPushButton(QStringLiteral("تصدير واختيار مكان الحفظ"), this);
    _exportButton->setObjectName(QStringLiteral("exportColumnsExport"));
    _exportButton->setIcon(appIcon(AppIcon::ImportExport, palette().color(QPalette::Highlight)));
    _settingsFamilyExportCtaStyle(_exportButton);
    _exportButton->setProperty(MessageBar::kBottomBarProperty, true);
    _actions->connectGuarded(_exportButton, &QPushButton::clicked, this, [this] { _export(); });
    // The spinner is a child of the export button, so _render moves it in the button's
    // coordinates.
    _spinner = new BusySpinner(18, _exportButton);
    _spinner->hide();

    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("exportColumnsFoot"));
    auto* footLayout = new QHBoxLayout(foot);
    footLayout->setContentsMargins(16, 8, 16, 16);
    footLayout->addWidget(_exportButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* appBar = new AppBar(QStringLiteral("تصدير إلى Excel"), true, this);
    appBar->setObjectName(QStringLiteral("exportColumnsAppBar"));
    _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                             [this] { _container.read(appRouterProvider)->back(); });
    layout->addWidget(appBar);
    layout->addWidget(
        centredScrollColumn(content, QStringLiteral("exportColumns"), QMargins(16, 0, 16, 0), this),
        1);
    layout->addWidget(foot);
    _render();
    // Each change of _exporting's busy state, on or off, re-renders the screen. The flag passed in
    // is ignored because _render asks isBusy itself.
    _actions->onBusyChanged(_exporting, this, [this](bool) { _render(); });
}

// A fresh mask of the same length with every entry set to flag.
void SettingsExportScreen::_setAll(bool flag) {
    _setMask(QVector<bool>(_mask.size(), flag));
}

// Indices 0 through kLastFamilyColumn (18) are on and the rest are off. With a 31-long mask that
// gives 19 on and 12 off.
void SettingsExportScreen::_familyOnly() {
    QVector<bool> mask(_mask.size(), false);
    for (int i = 0; i < mask.size(); ++i) {
        mask[i] = i <= kLastFamilyColumn;
    }
    _setMask(std::move(mask));
}

// The exact complement of _familyOnly: only indices above 18 are on.
void SettingsExportScreen::_membersOnly() {
    QVector<bool> mask(_mask.size(), false);
    for (int i = 0; i < mask.size(); ++i) {
        mask[i] = i > kLastFamilyColumn;
    }
    _setMask(std::move(mask));
}

// The mask is replaced first. The boxes are then set under a QSignalBlocker so their toggled slots
// do not write each index back again. Boxes past the mask's length keep their state.
void SettingsExportScreen::_setMask(QVector<bool> mask) {
    _mask = std::move(mask);
    for (int i = 0; i < _rows.size() && i < _mask.size(); ++i) {
        const QSignalBlocker quiet(_rows.at(i));
        _rows.at(i)->setChecked(_mask.at(i));
    }
}

bool SettingsExportScreen::isBusy() const {
    return _actions->isBusy(_exporting);
}

void SettingsExportScreen::_export() {
    // A second tap while the export runs does nothing.
    if (isBusy()) {
        return;
    }
    _actions->run(
        _exporting, vasync::futureFrom([this] {
            return _container.read(excelExportServiceProvider)
                ->saveExportWithPicker(this, std::nullopt, _mask, std::nullopt);
        }),
        this, [this](const std::optional<QString>& path) {
            MessageBar::show(this, path ? QStringLiteral("تم حفظ الملف: ") + ltrIsolate(*path)
                                        : QStringLiteral("تم إلغاء التصدير."));
        });
}

// Every preset, box and the export button are disabled while the export runs, and the button swaps
// its text and icon for the busy form.
void SettingsExportScreen::_render() {
    const bool busy = isBusy();
    for (QPushButton* preset : _presets) {
        preset->setEnabled(!busy);
    }
    for (QCheckBox* row : _rows) {
        row->setEnabled(!busy);
    }
    _exportButton->setEnabled(!busy);
    _exportButton->setText(busy ? QStringLiteral("جاري التصدير...")
                                : QStringLiteral("تصدير واختيار مكان الحفظ"));
    _exportButton->setIcon(
        busy ? QIcon() : appIcon(AppIcon::ImportExport, palette().color(QPalette::Highlight)));
    _spinner->setVisible(busy);
    if (busy) {
        // Puts the spinner to the left of the centred busy text: half the button's width, less
        // half the text's advance, less 28 more. With a 300-wide button and 120-wide text, x is
        // 150 - 60 - 28 = 62. A narrow button holds the spinner at 8, and the spinner is centred
        // vertically as an 18-high square.
        const int x = _exportButton->width() / 2 - _exportButton->fontMetrics().horizontalAdvance(_exportButton->text()) / 2 - 28;
        _spinner->move(std::max(8, x), (_exportButton->height() - 18) / 2);
    }
}
