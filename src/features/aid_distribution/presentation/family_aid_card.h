#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/core/widgets/card_frame.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/scoped_family_aid_status.h"

class QCheckBox;
class QLabel;
class QPushButton;
class ScreenActionRunner;

// One family of the aid list with its two marks. Cards are kept and shown again for the rows of
// another page; the live member count follows the family shown. A card marks its family itself
// and tells its list what came of it.
class FamilyAidCard : public CardFrame {
    Q_OBJECT
  public:
    // `actions` is the list's runner: a mark's failure is worded by it.
    FamilyAidCard(vprov::ProviderContainer& container, ScreenActionRunner* actions,
                  QWidget* parent);

    void setRow(int serial, const ScopedFamilyAidStatus& row, const AidType& aidType,
                qint64 aidTypeId, const QString& date, bool selectionMode, bool selected);
    // Stops watching the member count while the card waits to be shown again.
    void park();
    qint64 familyId() const { return _row.family.id; }

  signals:
    // The selection box was pressed.
    void selectionToggled(qint64 familyId);
    // A mark of the distribution was written, taken back, or failed: the list is read again.
    void marksChanged(const QString& date, qint64 aidTypeId);
    void messageRequested(const QString& message);
    // A mark was written; `undo` takes it back.
    void undoOffered(const QString& message, const std::function<void()>& undo);

  private:
    void _watchCount(qint64 familyId);
    void _showCount();
    void _confirmReceive();
    void _onPayPressed();
    void _markReceived(bool value);
    void _markPaid();
    void _cancelPayment();
    void _onChanged();
    template <class T>
    bool _markFailed(QFuture<T>& done);

    vprov::ProviderContainer& _container;
    QPointer<ScreenActionRunner> _actions;
    int _serial = 0;
    ScopedFamilyAidStatus _row;
    AidType _aidType;
    qint64 _aidTypeId = 0;
    QString _date;
    bool _selectionMode = false;
    bool _selected = false;
    std::optional<qint64> _liveCount;
    std::optional<qint64> _watchedFamily;
    vasync::Subscription _countSub;

    QCheckBox* _check = nullptr;
    QLabel* _badge = nullptr;
    QLabel* _name = nullptr;
    QLabel* _headId = nullptr;
    QLabel* _members = nullptr;
    QPushButton* _receive = nullptr;
    QPushButton* _pay = nullptr;
};
