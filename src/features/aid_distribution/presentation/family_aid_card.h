#pragma once

#include <QString>
#include <functional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/core/widgets/card_frame.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/scoped_family_aid_status.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"

class QCheckBox;
class QLabel;
class QPushButton;

// One family of the aid list with its two marks. Cards are kept and shown again for the rows of
// another page; the live member count follows the family shown.
class AidDistributionScreen::FamilyAidCard : public CardFrame {
  public:
    FamilyAidCard(vprov::ProviderContainer& container, AidDistributionScreen* screen,
                  QWidget* parent);

    void setRow(int serial, const ScopedFamilyAidStatus& row, const AidType& aidType,
                qint64 aidTypeId, const QString& date, bool selectionMode, bool selected);
    // Stops watching the member count while the card waits to be shown again.
    void park();
    qint64 familyId() const { return _row.family.id; }

  private:
    void _watchCount(qint64 familyId);
    void _showCount();
    void _confirmReceive();
    void _onPayPressed();
    void _markReceived(bool value);
    void _markPaid();
    void _cancelPayment();
    void _onChanged();

    vprov::ProviderContainer& _container;
    AidDistributionScreen* _screen;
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
