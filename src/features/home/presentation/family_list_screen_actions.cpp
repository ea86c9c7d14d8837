// The family list's actions on groups of families: the bulk SMS button and its dialogs, the SMS
// progress card, and the action row's hand-over to the aid screen and export.

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/sms_batch/providers/sms_batch_providers.h"
#include "src/services/excel_export_service_provider.h"

namespace {

// Shared by the aid hand-over when it has no target ids and by the SMS start when no target family
// remains.
const QString kNoFamilies = QStringLiteral("لا توجد عائلات لإرسالها.");

// Maps the snapshot's status text to the card's line. A running batch with no total yet gets the
// preparing line; once it has a total it shows sent / total, isolated left to right so "12 / 40"
// keeps its order inside right-to-left text. A failed batch shows its own error when that error is
// non-empty. Any unlisted status falls back to the preparing line.
QString _smsStatusLine(const SmsBatchSnapshot& snapshot) {
    const QString& status = snapshot.status;
    if (status == QLatin1String("running")) {
        return snapshot.total < 1 ? QStringLiteral("جاري تجهيز الإرسال...")
                                  : QStringLiteral("إرسال الرسائل: ") +
                                        ltrIsolate(QString::number(snapshot.sent) +
                                                   QStringLiteral(" / ") +
                                                   QString::number(snapshot.total));
    }
    if (status == QLatin1String("succeeded")) {
        return QStringLiteral("تم انتهاء الإرسال.");
    }
    if (status == QLatin1String("cancelled")) {
        return QStringLiteral("تم إلغاء الإرسال.");
    }
    if (status == QLatin1String("failed")) {
        return snapshot.error && !snapshot.error->isEmpty()
                   ? *snapshot.error
                   : QStringLiteral("انتهى الإرسال مع أخطاء.");
    }
    return QStringLiteral("جاري تجهيز الإرسال...");
}

// The share of the progress bar: whole percent, the remainder dropped.
std::optional<double> _smsProgressValue(const SmsBatchSnapshot& snapshot) {
    // With no positive total there is no share to give, so none is returned rather than dividing
    // by zero.
    if (snapshot.total <= 0) {
        return std::nullopt;
    }
    // Integer division drops the remainder before scaling: 7 sent of 30 gives 700 / 30 = 23, so
    // 0.23. The clamp holds a sent count past the total at 100 and a negative one at 0.
    const qint64 percent = std::clamp<qint64>(snapshot.sent * 100 / snapshot.total, 0, 100);
    return static_cast<double>(percent) / 100.0;
}

// Asks for the message to send, without a nested event loop: the answer is the text trimmed, or
// none when the dialog was closed another way.
void _askSmsMessage(QWidget* parent, std::function<void(std::optional<QString>)> onAnswer) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("familyListSmsMessageDialog"));
    dialog->setWindowTitle(QStringLiteral("أدخل الرسالة"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    // The dialog deletes itself when closed, so nothing may keep its pointer past finished.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);

    QLabel* title = plainLabel(QStringLiteral("familyListSmsMessageTitle"), dialog);
    title->setText(QStringLiteral("أدخل الرسالة"));
    setFontSize(title, 17, QFont::DemiBold);
    auto* field = new GrowingTextEdit(3, 5, dialog);
    field->setObjectName(QStringLiteral("familyListSmsMessageField"));
    field->setHint(QStringLiteral("اكتب الرسالة هنا"));
    const DialogButtonRow buttons = dialogButtonRow(
        dialog, {QStringLiteral("familyListSmsMessageCancel"), QStringLiteral("إلغاء")},
        {QStringLiteral("familyListSmsMessageSend"), QStringLiteral("إرسال")});
    // Send is the only button connected here to accept. Any close that ends rejected answers none.
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(field);
    layout->addLayout(buttons.layout);
    dialog->setMinimumWidth(380);

    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, field, answered, onAnswer](int result) {
                         *answered = true;
                         // The text is read while the field still exists and is trimmed, so a
                         // message of only spaces becomes empty and the caller refuses it. The
                         // answer is posted to the parent when there is one, so it still runs
                         // after the dialog has deleted itself.
                         const std::optional<QString> text =
                             result == QDialog::Accepted
                                 ? std::optional<QString>(field->text().trimmed())
                                 : std::nullopt;
                         // The dialog closes before the answer is acted on.
                         QMetaObject::invokeMethod(
                             dialog->parentWidget() ? dialog->parentWidget() : dialog,
                             [onAnswer, text] { onAnswer(text); }, Qt::QueuedConnection);
                     });
    dialog->open();
    field->setFocus();
}

}  // namespace

// The stored batch's status, with its cancel button while it runs and the link to the
// recipients left out.
class FamilyListScreen::SmsProgressCard : public CardFrame {
  public:
    // Each callback is moved into its button's connection, which lives as long as the card.
    SmsProgressCard(QWidget* parent, std::function<void()> onCancel,
                    std::function<void()> onShowLeftOut)
        : CardFrame(parent) {
        setObjectName(QStringLiteral("familyListSmsProgressCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(8);
        auto* top = new QHBoxLayout();
        _cancel = roleButton(QStringLiteral("familyListSmsCancel"), QStringLiteral("إلغاء"),
                             ButtonRole::Outlined, this);
        _status = plainLabel(QStringLiteral("familyListSmsStatus"), this);
        _status->setWordWrap(true);
        top->addWidget(_cancel);
        top->addWidget(_status, 1);
        column->addLayout(top);
        _bar = new ProgressLine(this);
        _bar->setObjectName(QStringLiteral("familyListSmsProgressBar"));
        column->addWidget(_bar);
        _leftOut = roleButton(QStringLiteral("familyListSmsShowLeftOut"),
                              QStringLiteral("انقر لعرض المستبعدين"), ButtonRole::Text, this);
        setFontSize(_leftOut, 12);
        column->addWidget(_leftOut, 0, Qt::AlignRight);
        QObject::connect(_cancel, &QPushButton::clicked, this, std::move(onCancel));
        QObject::connect(_leftOut, &QPushButton::clicked, this, std::move(onShowLeftOut));
    }

    // Redraws everything from the given snapshot on each call. Cancel shows only while the batch
    // runs, the bar gets none when there is no total, and the left-out link follows the caller's
    // flag.
    void show(const SmsBatchSnapshot& snapshot, bool hasLeftOut) {
        _status->setText(isolateLatinRunsOf(_smsStatusLine(snapshot)));
        _cancel->setVisible(snapshot.isRunning());
        _bar->setValue(_smsProgressValue(snapshot));
        _leftOut->setVisible(hasLeftOut);
    }

  private:
    static QString isolateLatinRunsOf(const QString& line) { return labelledValue(QString(), line); }

    QLabel* _status = nullptr;
    QPushButton* _cancel = nullptr;
    ProgressLine* _bar = nullptr;
    QPushButton* _leftOut = nullptr;
};

// Families of the current result in _result's stored order. The list is not taken through _order
// and is not cut to the visible rows, and it is empty until a result is kept. Every group action
// starts from it.
QVector<Family> FamilyListScreen::_shownFamilies() const {
    QVector<Family> families;
    if (!_hasResult) {
        return families;
    }
    families.reserve(_result.size());
    for (const FamilyWithFilterMatch& entry : _result) {
        families.append(entry.family);
    }
    return families;
}

// In selection mode this returns the selected ids that are among the given families, in
// _selectedIds order. Otherwise, or when none of the selected ids is shown, it returns every given
// family in its order. Example: with 1, 2, 3 shown, a selection of 3 and 9 gives 3, while a
// selection of 9 alone gives 1, 2, 3.
QList<qint64> FamilyListScreen::_targetFamilyIds(const QVector<Family>& families) const {
    QSet<qint64> shown;
    shown.reserve(families.size());
    for (const Family& family : families) {
        shown.insert(family.id);
    }
    if (_selectionMode) {
        QList<qint64> selected;
        for (const qint64 id : _selectedIds) {
            if (shown.contains(id)) {
                selected.append(id);
            }
        }
        if (!selected.isEmpty()) {
            return selected;
        }
    }
    QList<qint64> all;
    all.reserve(families.size());
    for (const Family& family : families) {
        all.append(family.id);
    }
    return all;
}

// The snapshot and the shown families are read at click time, not at build time, so a click acts
// on the result in force then.
QWidget* FamilyListScreen::_buildSmsButton(QWidget* parent) {
    _smsButton = roleButton(QStringLiteral("familyListSmsButton"),
                            QStringLiteral("إرسال رسالة للجميع"), ButtonRole::Filled, parent);
    _smsButton->setIcon(appIcon(AppIcon::Sms, appColors().onPrimary));
    _actions->connectGuarded(_smsButton, &QPushButton::clicked, this,
                             [this] { _openSmsDialog(_smsSnapshot, _shownFamilies()); });
    return _smsButton;
}

// Needs actionRow to already have a QHBoxLayout and _clearButton to already exist; the clear
// button is placed here, between the stretch and export.
void FamilyListScreen::_buildGroupActions(QWidget* actionRow) {
    auto* layout = static_cast<QHBoxLayout*>(actionRow->layout());
    _sendToAidButton =
        roleButton(QStringLiteral("familyListSendToAidButton"),
                   QStringLiteral("إرسالهم لتلقي المساعدة"), ButtonRole::Outlined, actionRow);
    _exportButton = roleButton(QStringLiteral("familyListExportButton"), QString(),
                               ButtonRole::Outlined, actionRow);
    _actions->connectGuarded(_sendToAidButton, &QPushButton::clicked, this,
                             [this] { _sendScopeToAid(_shownFamilies()); });
    _actions->connectGuarded(_exportButton, &QPushButton::clicked, this,
                             [this] { _exportVisible(_shownFamilies()); });
    layout->addWidget(_sendToAidButton, 1);
    layout->addStretch();
    layout->addWidget(_clearButton);
    layout->addWidget(_exportButton);
    // Either action turning busy or idle refreshes the row, and that is how the SMS and export
    // buttons get disabled and enabled again.
    for (const vasync::ActionRunner::Action action : {_export, _smsStart}) {
        _actions->onBusyChanged(action, this, [this](bool) { _updateActionRow(); });
    }
}

bool FamilyListScreen::exporting() const {
    return _actions->isBusy(_export);
}

bool FamilyListScreen::smsStarting() const {
    return _actions->isBusy(_smsStart);
}

// k is the selected count given by the caller and n is the whole result's size. In the SMS label a
// selection wins over a filter, and the plain label for everyone appears only when neither
// applies.
void FamilyListScreen::_updateGroupActions(bool filtered, bool selected, int k) {
    if (!_smsButton || !_sendToAidButton || !_exportButton) {
        return;
    }
    const int n = _hasResult ? static_cast<int>(_result.size()) : 0;
    if (selected) {
        _smsButton->setText(QStringLiteral("إرسال للمحدَّدين (") + QString::number(k) +
                            QStringLiteral(")"));
    } else if (filtered) {
        _smsButton->setText(QStringLiteral("إرسال رسالة للنتائج (") + QString::number(n) +
                            QStringLiteral(")"));
    } else {
        _smsButton->setText(QStringLiteral("إرسال رسالة للجميع"));
    }
    _smsButton->setEnabled(!smsStarting());

    // Aid and export show for a selection, or for a filter with at least one result. Example: a
    // filter with 0 results and nothing selected hides both, while the SMS button stays.
    const bool groupShown = (filtered && n > 0) || selected;
    _sendToAidButton->setVisible(groupShown);
    _exportButton->setVisible(groupShown);
    // The count is k with a selection and n otherwise, so an unselected export label counts the
    // whole result, not only the visible rows.
    _exportButton->setText(selected ? QStringLiteral("تصدير المحدَّدين (") + QString::number(k) +
                                          QStringLiteral(")")
                                    : QStringLiteral("تصدير (") + QString::number(n) +
                                          QStringLiteral(")"));
    _exportButton->setEnabled(!exporting());
}

// --- the SMS progress card ------------------------------------------------------------------

void FamilyListScreen::_listenToSmsSnapshot() {
    // Without a batch to follow there is no card, and nothing to say about it.
    _actions->quietly(
        [this] {
            _smsSnapshotSub = _container.listen(
                smsBatchSnapshotProvider,
                [this](const auto&, const vasync::AsyncValue<SmsBatchSnapshot>& next) {
                    // Any non-data value, whether loading or error, clears the snapshot, so the
                    // card hides until data arrives again.
                    _smsSnapshot = next.isData() ? next.valueOrNull() : std::nullopt;
                    _showSmsProgress();
                },
                true);
        },
        [this] {
            // When listening cannot be set up, the screen acts as if no batch existed.
            _smsSnapshot.reset();
            _showSmsProgress();
        });
}

// The card shows while a batch runs, or afterwards while something is left to list: the last
// start's excluded recipients or the snapshot's failed numbers. Example: a finished batch with
// neither hides the slot.
void FamilyListScreen::_showSmsProgress() {
    const bool hasLeftOut =
        _smsSnapshot && (!_lastExcluded.isEmpty() || !_smsSnapshot->failedNumbers.isEmpty());
    const bool shown = _smsSnapshot && (_smsSnapshot->isRunning() || hasLeftOut);
    if (!shown) {
        _smsProgressSlot->hide();
        return;
    }
    // Made once. Its left-out callback reads _smsSnapshot at click time, so the dialog uses the
    // latest snapshot rather than the one current when the card was made.
    if (!_smsProgressCard) {
        _smsProgressCard = new SmsProgressCard(
            _smsProgressSlot, _actions->guarded(this, [this] { _cancelSmsBatch(); }),
            _actions->guarded(this, [this] {
                if (_smsSnapshot) {
                    _showExcludedSmsItemsDialog(*_smsSnapshot);
                }
            }));
        _smsProgressSlot->layout()->addWidget(_smsProgressCard);
    }
    _smsProgressCard->show(*_smsSnapshot, hasLeftOut);
    _smsProgressSlot->show();
}

void FamilyListScreen::_cancelSmsBatch() {
    // Not awaited, and a request that cannot be made (this platform has no scheduler) is not
    // shown: the request's message follows either way.
    _actions->quietly([this] { (void)_container.read(smsBatchControllerProvider)->cancelBatch(); });
    MessageBar::show(this, QStringLiteral("تم طلب إلغاء الإرسال."));
}

// Lists the last start's exclusions first and the snapshot's failed numbers after them, one line
// each, and opens nothing when both are empty. Names and phones are isolated so they keep their
// order inside right-to-left text, and an empty name or phone shows a dash.
void FamilyListScreen::_showExcludedSmsItemsDialog(const SmsBatchSnapshot& snapshot) {
    if (_lastExcluded.isEmpty() && snapshot.failedNumbers.isEmpty()) {
        return;
    }
    QStringList lines;
    const QString dash = QStringLiteral("—");
    for (const SmsExcludedRecipient& entry : _lastExcluded) {
        lines << QStringLiteral("- ") +
                     (entry.headName.isEmpty() ? dash : isolateLatinRuns(entry.headName)) +
                     QStringLiteral(" | ") + (entry.phone.isEmpty() ? dash : ltrIsolate(entry.phone)) +
                     QStringLiteral(" | السبب: ") + entry.reason;
    }
    for (const QString& number : snapshot.failedNumbers) {
        lines << QStringLiteral("- ") + ltrIsolate(number) + QStringLiteral(" | السبب: فشل الإرسال");
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("familyListSmsLeftOutDialog"));
    dialog->setWindowTitle(QStringLiteral("العناصر المستبعدة"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QLabel* title = plainLabel(QStringLiteral("familyListSmsLeftOutTitle"), dialog);
    title->setText(QStringLiteral("العناصر المستبعدة"));
    setFontSize(title, 17, QFont::DemiBold);
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("familyListSmsLeftOutText"));
    text->setReadOnly(true);
    // Alignment and direction are set on the document, so every line of the list lays out right to
    // left.
    QTextOption option = text->document()->defaultTextOption();
    option.setAlignment(kArabicAlignment);
    option.setTextDirection(Qt::RightToLeft);
    text->document()->setDefaultTextOption(option);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    QPushButton* ok = roleButton(QStringLiteral("familyListSmsLeftOutOk"), QStringLiteral("موافق"),
                                 ButtonRole::Text, dialog);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(title);
    layout->addWidget(text, 1);
    auto* foot = new QHBoxLayout();
    foot->addStretch();
    foot->addWidget(ok);
    layout->addLayout(foot);
    dialog->resize(440, 360);
    dialog->open();
}

// --- the SMS batch --------------------------------------------------------------------------

void FamilyListScreen::_openSmsDialog(const std::optional<SmsBatchSnapshot>& snapshot,
                                      const QVector<Family>& families) {
    // A running batch refuses a new one; the check uses the snapshot as it was at click time.
    if (snapshot && snapshot->isRunning()) {
        MessageBar::show(this, QStringLiteral("يوجد إرسال جارٍ الآن. انتظر انتهاءه أو ألغِه."));
        return;
    }
    // The families are captured when the dialog opens, so the batch goes to the families shown
    // then, even if the result changes while the message is typed.
    _askSmsMessage(this,
                   _actions->guarded(this, [this, families](const std::optional<QString>& text) {
                       // None means the dialog closed without sending, and nothing is said. An
                       // empty trimmed text is refused with a message.
                       if (!text) {
                           return;
                       }
                       if (text->isEmpty()) {
                           MessageBar::show(this, QStringLiteral("الرسالة فارغة!"));
                           return;
                       }
                       _confirmAndStartBulkSms(*text, families);
                   }));
}

// Keeps the captured families in their order, filtered to the target ids, and gives each one its
// head name, phone and alternate phone. Choosing numbers from these is left to the controller's
// plan.
void FamilyListScreen::_confirmAndStartBulkSms(const QString& message,
                                               const QVector<Family>& families) {
    const QList<qint64> targetIds = _targetFamilyIds(families);
    const QSet<qint64> target(targetIds.begin(), targetIds.end());
    QList<SmsRecipientInput> inputs;
    for (const Family& family : families) {
        if (target.contains(family.id)) {
            inputs.append({family.id, family.headName, family.phone, family.altPhone});
        }
    }
    if (inputs.isEmpty()) {
        MessageBar::show(this, kNoFamilies);
        return;
    }
    const auto controller = _container.read(smsBatchControllerProvider);
    // chosen counts families, not numbers; the confirmation shows both.
    const qsizetype chosen = inputs.size();
    // A plan that cannot be made is not reported here.
    _actions->runQuietly(controller->buildPlan(inputs), this,
                         [this, controller, message, chosen](const SmsBatchPlan& plan) {
                             _confirmSmsPlan(controller, message, chosen, plan);
                         });
}

void FamilyListScreen::_confirmSmsPlan(const std::shared_ptr<SmsBatchController>& controller,
                                       const QString& message, qsizetype chosen,
                                       const SmsBatchPlan& plan) {
    // No valid number stops here, before any confirmation is asked.
    if (plan.numbers.isEmpty()) {
        MessageBar::show(this, QStringLiteral("لا يوجد أرقام صالحة."));
        return;
    }
    // Example: 3 families chosen, with a plan of 4 numbers and 1 excluded, reads as sending to 4,
    // chosen 3, excluded 1.
    const QString text = QStringLiteral("سيتم الإرسال إلى ") + QString::number(plan.numbers.size()) +
                         QStringLiteral(" رقم.\nالعناصر المحددة: ") + QString::number(chosen) +
                         QStringLiteral("\nالمستبعدون: ") + QString::number(plan.excluded.size()) +
                         QStringLiteral("\n\nهل تريد المتابعة؟");
    // Asked without blocking. Only a true answer starts the batch, and the start runs guarded so
    // whatever it throws is shown.
    vasync::whenFinished(
        ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الإرسال"), text, QStringLiteral("تأكيد"),
                                QStringLiteral("إلغاء")),
        this, [this, controller, message, plan](const QFuture<bool>& answer) {
            if (answer.result()) {
                _actions->guard(this, [&] { _startSmsBatch(controller, message, plan); });
            }
        });
}

void FamilyListScreen::_startSmsBatch(const std::shared_ptr<SmsBatchController>& controller,
                                      const QString& message, const SmsBatchPlan& plan) {
    // Runs under _smsStart, so the SMS button stays disabled until the start returns.
    _actions->run(
        _smsStart,
        vasync::futureFrom([&] { return controller->startBatch(2500, message, plan.numbers); }),
        this,
        [this, plan](const SmsStartResult& result) {
            _actions->guard(
                this,
                [&] {
                    // Only a started batch records the plan's exclusions and shows the card at
                    // once, ahead of the next snapshot. The controller's message is shown either
                    // way, and the selection is cleared only after a start.
                    if (result.started) {
                        _lastExcluded = plan.excluded;
                        _showSmsProgress();
                    }
                    MessageBar::show(this, result.message);
                    if (result.started && _selectionMode) {
                        _clearSelection();
                    }
                },
                QStringLiteral("تعذّر البدء: "));
        },
        QStringLiteral("تعذّر البدء: "));
}

// --- export and the aid hand-over -----------------------------------------------------------

void FamilyListScreen::_exportVisible(const QVector<Family>& families) {
    // Uses the same targets as the other actions: the shown selection, or else every shown family.
    const QList<qint64> ids = _targetFamilyIds(families);
    if (ids.isEmpty()) {
        MessageBar::show(this, QStringLiteral("لا توجد بيانات لتصديرها."));
        return;
    }
    // The same prefix goes to every step, so a failure in the fetch, the save or the message reads
    // the same way.
    const QString failurePrefix = QStringLiteral("فشل التصدير: ");
    const QVector<qint64> familyIds(ids.begin(), ids.end());
    // Two steps run under the same _export key. First, only when the filter state has person
    // filters, the matching persons per family are fetched; otherwise none is passed on. The
    // export service then saves with a picker and receives those matches.
    _actions->run(
        _export, vasync::futureFrom([&] {
            const FilterStateModelPtr model = _container.read(filterStateProvider);
            return model && model->hasPersonFilters()
                       ? _container.read(filterQueriesProvider)
                             ->fetchMatchingPersonsPerFamily(familyIds, *model)
                             .then([](const FilterMatchesByFamily& found) {
                                 return std::optional<FilterMatchesByFamily>(found);
                             })
                       : QtFuture::makeReadyFuture(std::optional<FilterMatchesByFamily>());
        }),
        this,
        [this, familyIds, failurePrefix](const std::optional<FilterMatchesByFamily>& found) {
            _actions->run(
                _export, vasync::futureFrom([&] {
                    return _container.read(excelExportServiceProvider)
                        ->saveExportWithPicker(this, familyIds, std::nullopt, found);
                }),
                this,
                [this, failurePrefix](const std::optional<QString>& saved) {
                    _actions->guard(
                        this,
                        [&] {
                            // A saved value means the file was written; an empty one is reported
                            // as a cancelled export.
                            MessageBar::show(this, saved
                                                       ? QStringLiteral("تم حفظ ملف التصدير بنجاح.")
                                                       : QStringLiteral("تم إلغاء التصدير."));
                        },
                        failurePrefix);
                },
                failurePrefix);
        },
        failurePrefix);
}

// The ids go into the pending aid scope state before the route is pushed, so they are already in
// place when navigation starts. Example: 2 selected of 10 shown hands over those 2 ids and clears
// the selection.
void FamilyListScreen::_sendScopeToAid(const QVector<Family>& families) {
    const QList<qint64> ids = _targetFamilyIds(families);
    if (ids.isEmpty()) {
        MessageBar::show(this, kNoFamilies);
        return;
    }
    _container.setState(pendingAidScopeFamilyIdsProvider,
                        std::optional<QVector<qint64>>(QVector<qint64>(ids.begin(), ids.end())));
    if (_selectionMode) {
        _clearSelection();
    }
    MessageBar::show(this, QStringLiteral("تم تجهيز نطاق ") + QString::number(ids.size()) +
                               QStringLiteral(" عائلة لشاشة المساعدات."));
    _push(QStringLiteral("/aid-distribution"));
}
