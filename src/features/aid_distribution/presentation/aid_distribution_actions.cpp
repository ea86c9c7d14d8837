/*
 * Holds the aid screen's actions that write to storage. These are: adding an aid type, setting a
 * distribution's scope from the home filters or from a hand-over of family ids, bulk receive and
 * pay marks after a confirm dialog, and export of the selected rows. Async steps go through the
 * screen's action runner, mostly under a key (_addType, _applyScope, _bulkMark, _export), along
 * with a prefix string for failures. A hand-over is guarded by the shared PendingAidScopeClaim: a
 * ClaimRun holds it from the claim until the run settles, and lets it go on success, on failure,
 * or when dropped unsettled. Bulk marks read their candidates again when the dialog answers, so
 * the write uses the selection as it stands at that moment.
 */
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <utility>

#include "platform/async/when_finished.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/aid_distribution/application/aid_fees.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"
#include "src/features/aid_distribution/presentation/aid_export_columns_dialog.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/services/excel_export_service_provider.h"

namespace {

// A hand-over's claim for one run. Dropped before the run settles (the screen closed first, or
// the run never started), it lets the claim go without counting the attempt as failed, so the
// next screen takes the hand-over up instead of waiting for a claim no one holds.
class ClaimRun {
  public:
    // Shared ownership keeps the claim alive for as long as this run is held.
    explicit ClaimRun(std::shared_ptr<PendingAidScopeClaim> claim) : claim_(std::move(claim)) {}
    ClaimRun(const ClaimRun&) = delete;
    ClaimRun& operator=(const ClaimRun&) = delete;
    // When destroyed unsettled, it passes nullopt, so the claim leaves its in-flight state without
    // recording a failed attempt.
    ~ClaimRun() {
        if (!settled_) {
            claim_->failed(std::nullopt);
        }
    }
    // Each settle sets settled_, so the destructor does nothing more afterwards.
    void succeeded() {
        settled_ = true;
        claim_->succeeded();
    }
    void failed(std::optional<PendingAidScopeClaim::Attempt> attempt) {
        settled_ = true;
        claim_->failed(std::move(attempt));
    }

  private:
    std::shared_ptr<PendingAidScopeClaim> claim_;
    bool settled_ = false;
};

// Keeps the first of each id in its place: [3, 1, 3, 2] gives [3, 1, 2].
QVector<qint64> distinctIds(const QVector<qint64>& ids) {
    QVector<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

QVector<qint64> idsOf(const QVector<Family>& families) {
    QVector<qint64> ids;
    ids.reserve(families.size());
    for (const Family& family : families) {
        ids.append(family.id);
    }
    return ids;
}

// A small right-aligned note at size 12, shown under a field.
QLabel* noteLabel(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(kArabicAlignment);
    setFontSize(label, 12);
    return label;
}

}  // namespace

void AidDistributionScreen::_openAddAidTypeDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("aidAddTypeDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("إضافة مساعدة جديدة"));
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    QLabel* title = plainLabel(QStringLiteral("aidAddTypeTitle"), dialog);
    title->setText(QStringLiteral("إضافة مساعدة جديدة"));
    setFontSize(title, 17, QFont::Bold);
    column->addWidget(title);

    QLineEdit* name = lineField(QStringLiteral("aidTypeNameField"), dialog);
    name->setPlaceholderText(QStringLiteral("اسم المساعدة"));
    name->setAlignment(kArabicAlignment);
    column->addWidget(name);
    column->addWidget(noteLabel(QStringLiteral("aidTypeNameNote"),
                                QStringLiteral("اكتب اسمًا واضحًا (مثال: طرود غذائية مرحلة 3)"),
                                dialog));
    // The date is shown for information only. _addAidType reads the clock again when it saves, so
    // if midnight passes while the dialog is open, the new day is saved.
    const QString today =
        _container.read(aidClockProvider)().date().toString(QStringLiteral("yyyy-MM-dd"));
    column->addWidget(noteLabel(QStringLiteral("aidTypeDateLine"),
                                labelledValue(QStringLiteral("يُستخدم تاريخ اليوم: "), today),
                                dialog));
    QCheckBox* hasFee = tickBox(QStringLiteral("aidTypeHasFee"),
                                QStringLiteral("هل تحتوي على رسوم توصيل؟"), dialog);
    column->addWidget(hasFee);

    auto* feeBox = new QWidget(dialog);
    feeBox->setObjectName(QStringLiteral("aidTypeFeeBox"));
    auto* feeColumn = new QVBoxLayout(feeBox);
    feeColumn->setContentsMargins(0, 0, 0, 0);
    auto* feeRow = new QHBoxLayout;
    QLineEdit* fee = lineField(QStringLiteral("aidTypeFeeField"), feeBox);
    fee->setPlaceholderText(QStringLiteral("قيمة الرسوم (شيكل)"));
    // Starts at 0, which parseFee accepts.
    fee->setText(QStringLiteral("0"));
    fee->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fee->setAlignment(kArabicAlignment);
    QLabel* suffix = plainLabel(QStringLiteral("aidTypeFeeSuffix"), feeBox);
    suffix->setText(QStringLiteral("₪"));
    feeRow->addWidget(suffix);
    feeRow->addWidget(fee, 1);
    feeColumn->addLayout(feeRow);
    feeColumn->addWidget(noteLabel(QStringLiteral("aidTypeFeeNote"),
                                   QStringLiteral("أدخل رقمًا مثل 10 أو 10.5"), feeBox));
    // Hidden until the box is ticked; adjustSize lets the dialog grow and shrink with the fee box.
    feeBox->setVisible(false);
    column->addWidget(feeBox);
    connect(hasFee, &QCheckBox::toggled, feeBox, [dialog, feeBox](bool on) {
        feeBox->setVisible(on);
        dialog->adjustSize();
    });

    const DialogButtonRow buttons =
        dialogButtonRow(dialog, {QStringLiteral("aidAddTypeCancel"), QStringLiteral("إلغاء")},
                        {QStringLiteral("aidAddTypeConfirm"), QStringLiteral("إضافة")});
    column->addLayout(buttons.layout);
    connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The fields are read when the dialog finishes. On accept the fee text is always passed, and
    // _addAidType ignores it when the box is not ticked.
    _actions->connectGuarded(dialog, &QDialog::finished, this,
                             [this, name, hasFee, fee](int result) {
                                 if (result == QDialog::Accepted) {
                                     _addAidType(name->text(), hasFee->isChecked(), fee->text());
                                 }
                             });
    dialog->show();
}

void AidDistributionScreen::_addAidType(const QString& typedName, bool hasFee,
                                        const QString& feeText) {
    // The date is the first ten characters of the clock's ISO text, with the digits made ASCII,
    // then passed through clampDate10.
    const QString name = typedName.trimmed();
    const QString date = AidTargetDao::clampDate10(
        toAsciiDigits(_container.read(aidClockProvider)().toString(Qt::ISODate).left(10)));
    // The name is checked before the fee; a name that is empty after trimming is refused.
    if (name.isEmpty()) {
        _show(QStringLiteral("يرجى إدخال اسم المساعدة."));
        return;
    }
    double fee = 0;
    if (hasFee) {
        // The digits go through toAsciiDigits before parseFee, which only matches ASCII digits
        // with a dot as the decimal separator.
        const QString text = toAsciiDigits(feeText.trimmed());
        if (text.isEmpty()) {
            _show(QStringLiteral("يرجى إدخال قيمة الرسوم."));
            return;
        }
        const std::optional<double> parsed = parseFee(text);
        if (!parsed) {
            _show(QStringLiteral("قيمة الرسوم غير صالحة."));
            return;
        }
        fee = *parsed;
    }
    const QString prefix = QStringLiteral("تعذّرت إضافة نوع المساعدة: ");
    // Read now, so both branches below use the same claim object.
    auto claim = _container.read(pendingAidScopeClaimProvider);
    // First the type is upserted, and the answer is its id. A type without a fee is saved with a
    // fee of 0, whatever was typed.
    _actions->run(
        _addType,
        _container.read(aidDaoProvider)
            ->upsertAidType(AidTypesCompanion::insert(name, date, hasFee, hasFee ? fee : 0.0)),
        this,
        [this, date, prefix, claim](qint64 id) {
            // The pending ids are read when the upsert answers, not when the button was pressed.
            const std::optional<QVector<qint64>> pending =
                _container.read(pendingAidScopeFamilyIdsProvider);
            // This runs only after a scope write succeeds, and both branches end here. It selects
            // the new type and date with the all filter.
            const auto finish = [this, id, date] {
                _container.setState(selectedAidTypeIdProvider, std::optional<qint64>(id));
                _container.setState(selectedAidDateProvider, std::optional<QString>(date));
                _container.setState(selectedAidScopeFilterProvider, AidScopeFilter::all);
                _show(QStringLiteral("تمت إضافة نوع المساعدة وضبط نطاقه."));
            };
            auto targets = _container.read(aidTargetDaoProvider);
            // A non-empty hand-over goes to the new type when the claim is free; claimForNewType
            // ignores any recorded failure. Otherwise, including when another claim is running,
            // every family is put in scope.
            if (pending && !pending->isEmpty() && claim->claimForNewType()) {
                auto held = std::make_shared<ClaimRun>(claim);
                _actions->run(
                    _addType, vasync::futureFrom([&] {
                        // distinctIds removes repeated ids from the hand-over before the write.
                        return targets->setScope(id, date, distinctIds(*pending));
                    }),
                    this,
                    [this, held, finish](int) {
                        held->succeeded();
                        // The hand-over is cleared only on success. On failure it stays, and
                        // failed(nullopt) records no attempt, so another screen can still take it.
                        _container.setState(pendingAidScopeFamilyIdsProvider,
                                            std::optional<QVector<qint64>>());
                        finish();
                    },
                    prefix, [held] { held->failed(std::nullopt); });
                return;
            }
            // With no hand-over, all families are fetched first, then the scope is set to all
            // their ids, in two runs under the same key.
            auto families = _container.read(familyDaoProvider)->getAllFamilies();
            _actions->run(
                _addType, families, this,
                [this, targets, id, date, prefix, finish](const QVector<Family>& all) {
                    _actions->run(
                        _addType, targets->setScope(id, date, idsOf(all)), this,
                        [finish](int) { finish(); }, prefix);
                },
                prefix);
        },
        prefix);
}

void AidDistributionScreen::_applyScopeFromFilters() {
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    if (!typeId || !date) {
        _show(QStringLiteral("اختر نوع المساعدة أولاً"));
        return;
    }
    const QString prefix = QStringLiteral("فشل تحديث النطاق: ");
    // The filter as it stands at this press, not as it stood at the first one.
    const FilterStateModelPtr model = _container.read(filterStateProvider);
    // Two steps: first the filtered families are fetched, then the selected type and date get
    // their ids as scope. The count shown is what setScope answered.
    _actions->run(
        _applyScope, _container.read(filterQueriesProvider)->runFilteredFamilies(*model), this,
        [this, typeId, date, prefix](const QVector<Family>& families) {
            _actions->run(
                _applyScope,
                _container.read(aidTargetDaoProvider)->setScope(*typeId, *date, idsOf(families)),
                this,
                [this](int count) {
                    _show(QStringLiteral("تم تحديث نطاق الدفعة على ") + QString::number(count) +
                          QStringLiteral(" عائلة."));
                },
                prefix);
        },
        prefix);
}

void AidDistributionScreen::_tryApplyPendingScope(
    const std::optional<QString>& date, const std::optional<qint64>& typeId,
    const std::optional<QVector<qint64>>& pendingIds) {
    // A date of only spaces counts as no date.
    if (!pendingIds || pendingIds->isEmpty() || !typeId || !date || date->trimmed().isEmpty()) {
        return;
    }
    auto claim = _container.read(pendingAidScopeClaimProvider);
    // The clamped date is part of the attempt, so the same ids, type and day compare equal to a
    // recorded failure.
    const PendingAidScopeClaim::Attempt attempt{*typeId, AidTargetDao::clampDate10(*date),
                                                *pendingIds};
    // Refused while another claim runs, or when this exact attempt failed before; screenOpened
    // clears that record.
    if (!claim->claim(attempt)) {
        return;
    }
    // The claim, held from here until the run settles, keeps a second attempt out.
    auto held = std::make_shared<ClaimRun>(claim);
    // The call is queued, so the write starts after the current call returns. If the screen is
    // destroyed first, the queued call is dropped and `held` goes with it unsettled, which lets
    // the claim go.
    QMetaObject::invokeMethod(
        this,
        _actions->guarded(this, [this, held, attempt] {
            // On failure the attempt is recorded, so the same type, date and ids are not tried
            // again until an aid screen is opened.
            _actions->run(
                vasync::futureFrom([&] {
                    return _container.read(aidTargetDaoProvider)
                        ->setScope(attempt.typeId, attempt.date, attempt.ids);
                }),
                this,
                [this, held](int count) {
                    held->succeeded();
                    _container.setState(pendingAidScopeFamilyIdsProvider,
                                        std::optional<QVector<qint64>>());
                    _show(QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: ") +
                          QString::number(count) + QStringLiteral(" عائلة."));
                },
                QStringLiteral("فشل استقبال نطاق الشاشة الرئيسية: "),
                [held, attempt] { held->failed(attempt); });
        }),
        Qt::QueuedConnection);
}

void AidDistributionScreen::_bulkReceive() {
    const std::optional<AidType> aidType = _currentAidType();
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    // Nothing happens while a bulk mark is running, so two marks never overlap.
    if (!aidType || !typeId || !date || _actions->isBusy(_bulkMark)) {
        return;
    }
    const bool hasFee = aidType->hasFee;
    // The candidates of this moment; they are taken again when the answer comes.
    const auto candidates = [this, hasFee] {
        // With a fee, only paid families can be received; without one, any family not yet received
        // can be.
        return _list.selectedWhere(_listedRows(), [hasFee](const ScopedFamilyAidStatus& row) {
            return !row.received && (!hasFee || row.paid);
        });
    };
    // This first list only feeds the empty check and the count in the question. The mark takes the
    // candidates again after the answer.
    const QVector<qint64> first = candidates();
    if (first.isEmpty()) {
        _show(hasFee ? QStringLiteral("لا يوجد في المحدد من يمكن استلامه (يتطلب الدفع أولاً إن "
                                      "وُجدت رسوم).")
                     : QStringLiteral("لا يوجد في المحدد من لم يستلم بعد."));
        return;
    }
    // The day is clamped to ten characters, for both the question and the write.
    const QString day = AidTargetDao::clampDate10(*date);
    _confirmBulkMark(QStringLiteral("تأكيد استلام جماعي"),
                     QStringLiteral("تأكيد استلام المساعدة لـ ") + QString::number(first.size()) +
                         QStringLiteral(" عائلة بتاريخ ") + ltrIsolate(day) +
                         QStringLiteral("؟"),
                     QStringLiteral("نعم"), day, *typeId,
                     [this, candidates, day, typeId = *typeId, hasFee] {
                         // Runs once the answer is yes. candidates() reads the selection and the
                         // listed rows as they are then, so a family marked in the meantime is
                         // left out.
                         return _container.read(aidScopeDaoProvider)
                             ->markReceivedForAll(day, typeId, candidates(), hasFee);
                     },
                     QStringLiteral("تم تسجيل الاستلام لـ "),
                     QStringLiteral("فشل الاستلام الجماعي: "));
}

void AidDistributionScreen::_bulkPay() {
    const std::optional<AidType> aidType = _currentAidType();
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    // Paying needs a type with a fee; without one, nothing happens and no message is shown.
    if (!aidType || !aidType->hasFee || !typeId || !date || _actions->isBusy(_bulkMark)) {
        return;
    }
    const auto candidates = [this] {
        // The candidates are the selected, listed families that have not paid yet.
        return _list.selectedWhere(_listedRows(),
                                   [](const ScopedFamilyAidStatus& row) { return !row.paid; });
    };
    const QVector<qint64> first = candidates();
    if (first.isEmpty()) {
        _show(QStringLiteral("لا يوجد في المحدد من لم يدفع بعد."));
        return;
    }
    const QString day = AidTargetDao::clampDate10(*date);
    _confirmBulkMark(QStringLiteral("تسجيل دفع جماعي"),
                     QStringLiteral("تسجيل دفع لـ ") + QString::number(first.size()) +
                         QStringLiteral(" عائلة؟"),
                     QStringLiteral("تأكيد"), day, *typeId,
                     [this, candidates, day, typeId = *typeId] {
                         return _container.read(aidScopeDaoProvider)
                             ->markPaidForAll(day, typeId, candidates());
                     },
                     QStringLiteral("تم تسجيل الدفع لـ "), QStringLiteral("فشل الدفع الجماعي: "));
}

// A bulk mark after its dialog: `mark` takes the candidates again once the answer is yes and
// marks them in one unit of work; the list re-runs whether it succeeded or not, and the bulk
// buttons come back on every path, also when the mark fails before it starts.
void AidDistributionScreen::_confirmBulkMark(const QString& title, const QString& text,
                                             const QString& confirm, const QString& day,
                                             qint64 typeId, std::function<QFuture<int>()> mark,
                                             const QString& donePrefix,
                                             const QString& failurePrefix) {
    vasync::whenFinished(
        ConfirmDialog::askAsync(this, title, text, confirm, QStringLiteral("إلغاء")), this,
        _actions->guarded(this, [this, day, typeId, mark = std::move(mark), donePrefix,
                                 failurePrefix](const QFuture<bool>& answer) {
            // Checked again after the dialog, since another mark may have started while it was
            // open.
            if (!answer.result() || _actions->isBusy(_bulkMark)) {
                return;
            }
            _actions->run(
                _bulkMark, vasync::futureFrom(mark), this,
                [this, day, typeId, donePrefix](int marked) {
                    // Both success and failure call _onMarksChanged, so the list re-reads the
                    // marks either way.
                    _onMarksChanged(day, typeId);
                    _show(donePrefix + QString::number(marked) + QStringLiteral(" عائلة."));
                },
                failurePrefix, [this, day, typeId] { _onMarksChanged(day, typeId); });
        }));
}

void AidDistributionScreen::_exportSelected() {
    // Only selected rows among those listed, in list order; selected families hidden by the search
    // are left out.
    _exportVisibleFamilies(_list.selectedRows(_listedRows()));
}

void AidDistributionScreen::_exportVisibleFamilies(const QVector<ScopedFamilyAidStatus>& rows) {
    // Checked first, so an empty export never opens the dialog.
    if (rows.isEmpty()) {
        _show(QStringLiteral("لا توجد بيانات لتصديرها."));
        return;
    }
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    if (!typeId || !date) {
        _show(QStringLiteral("اختر نوع المساعدة والتاريخ أولاً."));
        return;
    }
    const std::optional<AidType> aidType = _currentAidType();
    if (!aidType) {
        _show(QStringLiteral("تعذر تحميل نوع المساعدة."));
        return;
    }
    auto* dialog = new AidExportColumnsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    _actions->connectGuarded(
        dialog, &QDialog::finished, this,
        [this, dialog, rows, day = *date, type = *aidType](int result) {
            if (result != QDialog::Accepted) {
                return;
            }
            _actions->run(
                _export,
                _container.read(excelExportServiceProvider)
                    ->saveAidExportWithPicker(day, type, dialog->mask(), this, rows),
                this,
                [this](const std::optional<QString>& path) {
                    // An empty path means the file picker was cancelled, which shows as a cancel
                    // rather than a failure.
                    _show(path ? QStringLiteral("تم حفظ ملف التصدير.")
                               : QStringLiteral("تم إلغاء التصدير."));
                },
                QStringLiteral("فشل التصدير: "));
        });
    dialog->show();
}
