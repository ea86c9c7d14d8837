/*
 * Shows one scoped family row: a serial badge, the head's name and id, a live member count,
 * receive and pay buttons, and a selection box. setRow stores the row together with its
 * distribution (date and aid type id) and sets the button states from the received and paid marks
 * and whether the type has a fee. The member count follows a per-family live provider; park drops
 * it while the card waits for reuse. Receiving and paying go through a confirmation where needed
 * and then a DAO write, whose outcome `_markFailed` judges. After that, every path, failed or not,
 * emits marksChanged so the list reads the marks again, and a success offers an undo.
 */
#include "src/features/aid_distribution/presentation/family_aid_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <type_traits>

#include "platform/async/when_finished.h"
#include "src/core/errors/failure_explanation.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/elided_label.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"

namespace {

// The done marks' check, in the green the delegates know from paper lists.
QIcon doneIcon() {
    return appIcon(AppIcon::CheckCircle, appColors().success);
}

// Shared by the pay button on a received row, the undo of a payment, and the outcome of a cancel
// request, whenever the DAO refuses because the aid was already received.
const QString kCannotCancel = QStringLiteral("لا يمكن إلغاء الدفع بعد تأكيد الاستلام.");

}  // namespace

// Whether the mark failed. A single mark says nothing of its failure (the list shows the marks
// as stored), except of one the user can act on, a full disk or a database that is read-only
// or held by another copy: its sentence is shown, so the mark is not taken as done.
template <class T>
bool FamilyAidCard::_markFailed(QFuture<T>& done) {
    if (!_actions) {
        // The runner goes with the list: nothing is left to tell or to show.
        return true;
    }
    bool failed = false;
    // The body waits on the future and, when it has a value, reads it, so a failure carried by the
    // future surfaces inside the body and reaches the handler below.
    _actions->quietly(
        [&done] {
            done.waitForFinished();
            if constexpr (!std::is_void_v<T>) {
                (void)done.result();
            }
        },
        [this, &failed](const std::exception_ptr& failure) {
            failed = true;
            // `_actions` is checked again because it is a QPointer that can turn null; only
            // failures that failureKindOf recognises produce a message, while any other failure
            // still counts as failed.
            if (_actions && failureKindOf(failure)) {
                emit messageRequested(_actions->failureLineOf(QString(), failure));
            }
        });
    // Read right after quietly returns, so it reflects the handler only if quietly has run both
    // parts by then.
    return failed;
}

FamilyAidCard::FamilyAidCard(vprov::ProviderContainer& container, ScreenActionRunner* actions,
                             QWidget* parent)
    : CardFrame(parent), _container(container), _actions(actions) {
    setObjectName(QStringLiteral("aidFamilyCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    _receive = roleButton(QStringLiteral("aidReceiveButton"), QString(), ButtonRole::Filled, this);
    _pay = roleButton(QStringLiteral("aidPayButton"), QString(), ButtonRole::Outlined, this);
    buttons->addWidget(_receive);
    buttons->addWidget(_pay);
    buttons->addStretch();
    row->addLayout(buttons);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    _badge = plainLabel(QStringLiteral("aidCardBadge"), this);
    setFontSize(_badge, 13, QFont::Bold);
    // One line each, cut at its end: a long name never widens the card past the screen.
    _name = new ElidedLabel(QStringLiteral("aidCardName"), this);
    setFontSize(_name, 15, QFont::DemiBold);
    _headId = new ElidedLabel(QStringLiteral("aidCardHeadId"), this);
    _members = new ElidedLabel(QStringLiteral("aidCardMembers"), this);
    texts->addWidget(_badge);
    texts->addWidget(_name);
    texts->addWidget(_headId);
    texts->addWidget(_members);
    row->addLayout(texts, 1);

    _check = new QCheckBox(this);
    _check->setObjectName(QStringLiteral("aidCardCheck"));
    row->addWidget(_check, 0, Qt::AlignTop);

    // Bound to clicked rather than toggled, so the setChecked call in setRow never emits
    // selectionToggled; only the user's press does.
    connect(_check, &QCheckBox::clicked, this, [this] { emit selectionToggled(familyId()); });
    connect(_receive, &QPushButton::clicked, this, [this] { _confirmReceive(); });
    connect(_pay, &QPushButton::clicked, this, [this] { _onPayPressed(); });
}

void FamilyAidCard::setRow(int serial, const ScopedFamilyAidStatus& row, const AidType& aidType,
                           qint64 aidTypeId, const QString& date, bool selectionMode,
                           bool selected) {
    _serial = serial;
    _row = row;
    _aidType = aidType;
    _aidTypeId = aidTypeId;
    _date = date;
    _selectionMode = selectionMode;
    _selected = selected;
    // Runs before the texts are set, so _showCount below already uses this family's live count or
    // its stored fallback.
    _watchCount(row.family.id);

    _badge->setText(QStringLiteral("#") + QString::number(serial));
    _name->setText(labelledValue(QStringLiteral("الاسم: "), row.family.headName));
    _name->setToolTip(row.family.headName);
    const QString idLine =
        labelledValue(QStringLiteral("رقم الهوية: "), row.family.headId);
    _headId->setText(idLine);
    _headId->setToolTip(row.family.headId);
    _showCount();

    const bool hasFee = aidType.hasFee;
    // The fee case shows the order of steps: for a fee type that is unpaid and not received,
    // receive is disabled until payment; a received row stays disabled with the check; a type
    // without a fee allows receiving whatever its paid mark says.
    if (row.received) {
        _receive->setText(QStringLiteral("تم الاستلام"));
        _receive->setIcon(doneIcon());
        _receive->setEnabled(false);
    } else if (hasFee && !row.paid) {
        _receive->setText(QStringLiteral("ادفع أولاً"));
        _receive->setIcon(QIcon());
        _receive->setEnabled(false);
    } else {
        _receive->setText(QStringLiteral("استلم"));
        _receive->setIcon(QIcon());
        _receive->setEnabled(true);
    }
    // The pay button exists only for fee types; for paid rows it turns into a cancel button, and
    // its press is sent to _onPayPressed.
    _pay->setVisible(hasFee);
    _pay->setText(row.paid ? QStringLiteral("إلغاء الدفع") : QStringLiteral("دفع"));
    _pay->setIcon(row.paid ? doneIcon() : QIcon());

    // The box shows only in selection mode, while the highlight follows `selected` in either mode.
    _check->setVisible(selectionMode);
    _check->setChecked(selected);
    setHighlighted(selected);
}

// Clearing the watched family as well makes the next setRow subscribe afresh, even when the card
// is reused for the same family id.
void FamilyAidCard::park() {
    _countSub.cancel();
    _watchedFamily.reset();
    _liveCount.reset();
}

void FamilyAidCard::_watchCount(qint64 familyId) {
    // For the same family the subscription and its last count are kept, so refreshing a page does
    // not make the count fall back for a moment.
    if (_watchedFamily == familyId) {
        return;
    }
    _countSub.cancel();
    // Cleared so the previous family's count is never shown for the new one; until data arrives,
    // the stored members count is shown.
    _liveCount.reset();
    _watchedFamily = familyId;
    _countSub = _container.listen(
        familyLivePersonCountProvider(familyId),
        [this](const vasync::AsyncValue<qint64>&, const vasync::AsyncValue<qint64>& next) {
            // A loading or error value clears the live count, and the display falls back to the
            // stored count instead of keeping a stale one.
            _liveCount = next.isData() ? std::optional<qint64>(next.value()) : std::nullopt;
            _showCount();
        },
        true);
}

void FamilyAidCard::_showCount() {
    // With no live count and a stored count of 5, the card shows 5; once the provider emits 6, it
    // shows 6.
    const qint64 count = _liveCount.value_or(_row.family.membersCount);
    _members->setText(QStringLiteral("عدد الأفراد: ") + QString::number(count));
}

void FamilyAidCard::_onChanged() {
    emit marksChanged(_date, _aidTypeId);
}

void FamilyAidCard::_confirmReceive() {
    const QString text = QStringLiteral("هل تريد تأكيد استلام ") +
                         isolateLatinRuns(_row.family.headName) +
                         QStringLiteral(" للمساعدة بتاريخ ") + ltrIsolate(_date) +
                         QStringLiteral("؟");
    // The guard and the id let an answer that comes back after the card was destroyed, or after
    // setRow gave it another family, be dropped without marking anyone.
    QPointer<FamilyAidCard> self(this);
    const qint64 familyId = this->familyId();
    vasync::whenFinished(
        ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الاستلام"), text,
                                QStringLiteral("نعم"), QStringLiteral("إلغاء")),
        this, [self, familyId](QFuture<bool> answer) {
            if (!answer.result() || !self || self->familyId() != familyId) {
                return;
            }
            self->_markReceived(true);
        });
}

// Single marks fail silently: the list shows the marks as stored.
void FamilyAidCard::_markReceived(bool value) {
    // Date, type and family are copied now, so the write, the failure check and the undo all act
    // on the distribution pressed, even if setRow reuses the card meanwhile.
    auto dao = _container.read(aidScopeDaoProvider);
    const QString date = _date;
    const qint64 typeId = _aidTypeId;
    const qint64 familyId = this->familyId();
    vasync::whenFinished(
        dao->markReceived(date, typeId, familyId, value), this,
        [this, dao, date, typeId, familyId](QFuture<void> done) {
            const bool failed = _markFailed(done);
            // Emitted before the failure check, so the list is read again after a failed write as
            // well as a successful one.
            _onChanged();
            if (failed) {
                return;
            }
            QPointer<FamilyAidCard> self(this);
            // An undo that fails leaves the mark as it is, and says nothing.
            emit undoOffered(QStringLiteral("تم تأكيد الاستلام"), [self, dao, date, typeId,
                                                                   familyId] {
                // The undo may run long after the write, when the card or its runner may be gone;
                // in that case it does nothing.
                if (!self || !self->_actions) {
                    return;
                }
                self->_actions->runQuietly(
                    vasync::futureFrom(
                        [&] { return dao->markReceived(date, typeId, familyId, false); }),
                    self.data(), [self, date, typeId] { emit self->marksChanged(date, typeId); });
            });
        });
}

void FamilyAidCard::_onPayPressed() {
    // Marking a payment needs no confirmation, and it offers an undo once written.
    if (!_row.paid) {
        _markPaid();
        return;
    }
    // A payment on a row already received is refused here, before any dialog or write.
    if (_row.received) {
        emit messageRequested(kCannotCancel);
        return;
    }
    QPointer<FamilyAidCard> self(this);
    const qint64 familyId = this->familyId();
    vasync::whenFinished(
        ConfirmDialog::askAsync(
            this, QStringLiteral("إلغاء الدفع"),
            QStringLiteral("هل تريد إلغاء الدفع لهذه العائلة؟ سيتم طرح المبلغ من الإجمالي."),
            QStringLiteral("نعم"), QStringLiteral("إلغاء")),
        this, [self, familyId](QFuture<bool> answer) {
            if (!answer.result() || !self || self->familyId() != familyId) {
                return;
            }
            self->_cancelPayment();
        });
}

void FamilyAidCard::_markPaid() {
    auto dao = _container.read(aidScopeDaoProvider);
    const QString date = _date;
    const qint64 typeId = _aidTypeId;
    const qint64 familyId = this->familyId();
    vasync::whenFinished(
        dao->markPaid(date, typeId, familyId, true), this,
        [this, dao, date, typeId, familyId](QFuture<void> done) {
            const bool failed = _markFailed(done);
            _onChanged();
            if (failed) {
                return;
            }
            QPointer<FamilyAidCard> self(this);
            // The undo of a payment goes through cancelPaymentUnlessReceived, so if the family was
            // marked received in the meantime, it reports the refusal instead of cancelling.
            emit undoOffered(QStringLiteral("تم تسجيل الدفع"), [self, dao, date, typeId, familyId] {
                if (!self || !self->_actions) {
                    return;
                }
                self->_actions->runQuietly(
                    vasync::futureFrom(
                        [&] { return dao->cancelPaymentUnlessReceived(date, typeId, familyId); }),
                    self.data(), [self, date, typeId](bool cancelled) {
                        emit self->marksChanged(date, typeId);
                        if (!cancelled) {
                            emit self->messageRequested(kCannotCancel);
                        }
                    });
            });
        });
}

void FamilyAidCard::_cancelPayment() {
    auto dao = _container.read(aidScopeDaoProvider);
    // Unlike the other writes, this one reads the card's current date, type and family when it is
    // called rather than copies.
    vasync::whenFinished(dao->cancelPaymentUnlessReceived(_date, _aidTypeId, familyId()), this,
                         [this](QFuture<bool> cancelled) {
                             const bool failed = _markFailed(cancelled);
                             _onChanged();
                             if (failed) {
                                 return;
                             }
                             // A true result means the payment was removed; false means the DAO
                             // found the aid received and refused.
                             emit messageRequested(cancelled.result()
                                                       ? QStringLiteral("تم إلغاء الدفع")
                                                       : kCannotCancel);
                         });
}
