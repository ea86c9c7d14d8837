#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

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

QString _toAsciiDigits(const QString& text) {
    return toAsciiDigits(text);
}

QString _date10(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.size() >= 10 ? trimmed.left(10) : trimmed;
}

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
    connect(dialog, &QDialog::finished, this, [this, dialog, name, hasFee, fee](int result) {
        if (result != QDialog::Accepted) {
            return;
        }
        const QString typed = name->text();
        const bool withFee = hasFee->isChecked();
        const QString feeText = fee->text();
        Q_UNUSED(dialog);
        _actions->guard(this, [&] { _addAidType(typed, withFee, feeText); });
    });
    dialog->show();
}

void AidDistributionScreen::_addAidType(const QString& typedName, bool hasFee,
                                        const QString& feeText) {
    const QString name = typedName.trimmed();
    const QString date = _date10(_toAsciiDigits(
        _container.read(aidClockProvider)().toString(Qt::ISODate).left(10)));
    if (name.isEmpty()) {
        _show(QStringLiteral("يرجى إدخال اسم المساعدة."));
        return;
    }
    double fee = 0;
    if (hasFee) {
        const QString text = _toAsciiDigits(feeText.trimmed());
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
    _addingAidType = true;
    _refreshBusy();
    const QString prefix = QStringLiteral("تعذّرت إضافة نوع المساعدة: ");
    const auto done = [self = QPointer<AidDistributionScreen>(this)] {
        if (self) {
            self->_addingAidType = false;
            self->_refreshBusy();
        }
    };
    auto claim = _container.read(pendingAidScopeClaimProvider);
    _actions->run(
        _container.read(aidDaoProvider)
            ->upsertAidType(AidTypesCompanion::insert(name, date, hasFee, hasFee ? fee : 0.0)),
        this,
        [this, date, prefix, done, claim](qint64 id) {
            const std::optional<QVector<qint64>> pending =
                _container.read(pendingAidScopeFamilyIdsProvider);
            const auto finish = [this, id, date, done] {
                _container.setState(selectedAidTypeIdProvider, std::optional<qint64>(id));
                _container.setState(selectedAidDateProvider, std::optional<QString>(date));
                _container.setState(selectedAidScopeFilterProvider, AidScopeFilter::all);
                _show(QStringLiteral("تمت إضافة نوع المساعدة وضبط نطاقه."));
                done();
            };
            auto targets = _container.read(aidTargetDaoProvider);
            if (pending && !pending->isEmpty() && claim->claimForNewType()) {
                const auto released = [claim, done] {
                    claim->failed(std::nullopt);
                    done();
                };
                _actions->run(
                    targets->setScope(id, date, distinctIds(*pending)), this,
                    [this, claim, finish](int) {
                        claim->succeeded();
                        _container.setState(pendingAidScopeFamilyIdsProvider,
                                            std::optional<QVector<qint64>>());
                        finish();
                    },
                    prefix, released);
                return;
            }
            auto families = _container.read(familyDaoProvider)->getAllFamilies();
            _actions->run(
                families, this,
                [this, targets, id, date, prefix, finish, done](const QVector<Family>& all) {
                    _actions->run(targets->setScope(id, date, idsOf(all)), this,
                                  [finish](int) { finish(); }, prefix, done);
                },
                prefix, done);
        },
        prefix, done);
}

void AidDistributionScreen::_applyScopeFromFilters() {
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    if (!typeId || !date) {
        _show(QStringLiteral("اختر نوع المساعدة أولاً"));
        return;
    }
    _applyingScope = true;
    _refreshBusy();
    const QString prefix = QStringLiteral("فشل تحديث النطاق: ");
    const auto done = [self = QPointer<AidDistributionScreen>(this)] {
        if (self) {
            self->_applyingScope = false;
            self->_refreshBusy();
        }
    };
    // The filter as it stands at this press, not as it stood at the first one.
    const FilterStateModelPtr model = _container.read(filterStateProvider);
    _actions->run(
        _container.read(filterQueriesProvider)->runFilteredFamilies(*model), this,
        [this, typeId, date, prefix, done](const QVector<Family>& families) {
            _actions->run(
                _container.read(aidTargetDaoProvider)->setScope(*typeId, *date, idsOf(families)),
                this,
                [this, done](int count) {
                    _show(QStringLiteral("تم تحديث نطاق الدفعة على ") + QString::number(count) +
                          QStringLiteral(" عائلة."));
                    done();
                },
                prefix, done);
        },
        prefix, done);
}

void AidDistributionScreen::_tryApplyPendingScope(
    const std::optional<QString>& date, const std::optional<qint64>& typeId,
    const std::optional<QVector<qint64>>& pendingIds) {
    if (_applyingPendingScope || !pendingIds || pendingIds->isEmpty() || !typeId || !date ||
        date->trimmed().isEmpty()) {
        return;
    }
    auto claim = _container.read(pendingAidScopeClaimProvider);
    const PendingAidScopeClaim::Attempt attempt{*typeId, _date10(*date), *pendingIds};
    if (!claim->claim(attempt)) {
        return;
    }
    _applyingPendingScope = true;
    QMetaObject::invokeMethod(
        this,
        [this, claim, attempt] {
            const auto released = [self = QPointer<AidDistributionScreen>(this), claim,
                                   attempt](bool ok) {
                if (ok) {
                    claim->succeeded();
                } else {
                    claim->failed(attempt);
                }
                if (self) {
                    self->_applyingPendingScope = false;
                }
            };
            _actions->run(
                _container.read(aidTargetDaoProvider)
                    ->setScope(attempt.typeId, attempt.date, attempt.ids),
                this,
                [this, released](int count) {
                    released(true);
                    _container.setState(pendingAidScopeFamilyIdsProvider,
                                        std::optional<QVector<qint64>>());
                    _show(QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: ") +
                          QString::number(count) + QStringLiteral(" عائلة."));
                },
                QStringLiteral("فشل استقبال نطاق الشاشة الرئيسية: "),
                [released] { released(false); });
        },
        Qt::QueuedConnection);
}

void AidDistributionScreen::_bulkReceive() {
    const std::optional<AidType> aidType = _currentAidType();
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    if (!aidType || !typeId || !date || _bulkRunning) {
        return;
    }
    const bool hasFee = aidType->hasFee;
    // The candidates of this moment; they are taken again when the answer comes.
    const auto candidates = [this, hasFee] {
        return _list.selectedWhere(_listedRows(), [hasFee](const ScopedFamilyAidStatus& row) {
            return !row.received && (!hasFee || row.paid);
        });
    };
    const QVector<qint64> first = candidates();
    if (first.isEmpty()) {
        _show(hasFee ? QStringLiteral("لا يوجد في المحدد من يمكن استلامه (يتطلب الدفع أولاً إن "
                                      "وُجدت رسوم).")
                     : QStringLiteral("لا يوجد في المحدد من لم يستلم بعد."));
        return;
    }
    const QString day = _date10(*date);
    _confirmBulkMark(QStringLiteral("تأكيد استلام جماعي"),
                     QStringLiteral("تأكيد استلام المساعدة لـ ") + QString::number(first.size()) +
                         QStringLiteral(" عائلة بتاريخ ") + ltrIsolate(day) +
                         QStringLiteral("؟"),
                     QStringLiteral("نعم"), day, *typeId,
                     [this, candidates, day, typeId = *typeId, hasFee] {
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
    if (!aidType || !aidType->hasFee || !typeId || !date || _bulkRunning) {
        return;
    }
    const auto candidates = [this] {
        return _list.selectedWhere(_listedRows(),
                                   [](const ScopedFamilyAidStatus& row) { return !row.paid; });
    };
    const QVector<qint64> first = candidates();
    if (first.isEmpty()) {
        _show(QStringLiteral("لا يوجد في المحدد من لم يدفع بعد."));
        return;
    }
    const QString day = _date10(*date);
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
        [this, day, typeId, mark = std::move(mark), donePrefix,
         failurePrefix](QFuture<bool> answer) {
            if (!answer.result() || _bulkRunning) {
                return;
            }
            _actions->guard(this, [&] {
                _bulkRunning = true;
                _refreshBusy();
                const auto done = [self = QPointer<AidDistributionScreen>(this), day, typeId] {
                    if (self) {
                        self->_bulkRunning = false;
                        self->_refreshBusy();
                        self->_onMarksChanged(day, typeId);
                    }
                };
                _actions->run(
                    vasync::futureFrom(mark), this,
                    [this, done, donePrefix](int marked) {
                        done();
                        _show(donePrefix + QString::number(marked) + QStringLiteral(" عائلة."));
                    },
                    failurePrefix, done);
            });
        });
}

void AidDistributionScreen::_exportSelected() {
    _exportVisibleFamilies(_list.selectedRows(_listedRows()));
}

void AidDistributionScreen::_exportVisibleFamilies(const QVector<ScopedFamilyAidStatus>& given) {
    const QVector<ScopedFamilyAidStatus> rows = _list.searched(given);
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
    connect(dialog, &QDialog::finished, this,
            [this, dialog, rows, day = *date, type = *aidType](int result) {
                if (result != QDialog::Accepted) {
                    return;
                }
                const QVector<bool> mask = dialog->mask();
                _actions->guard(this, [&] {
                    _exporting = true;
                    _refreshBusy();
                    const auto done = [self = QPointer<AidDistributionScreen>(this)] {
                        if (self) {
                            self->_exporting = false;
                            self->_refreshBusy();
                        }
                    };
                    _actions->run(
                        _container.read(excelExportServiceProvider)
                            ->saveAidExportWithPicker(day, type, mask, this, rows),
                        this,
                        [this, done](const std::optional<QString>& path) {
                            done();
                            _show(path ? QStringLiteral("تم حفظ ملف التصدير.")
                                       : QStringLiteral("تم إلغاء التصدير."));
                        },
                        QStringLiteral("فشل التصدير: "), done);
                });
            });
    dialog->show();
}
