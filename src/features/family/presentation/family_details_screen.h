#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/queries/family_details_queries.h"
#include "src/data/local/db/records.h"
#include "src/features/family/application/person_draft.h"
#include "src/features/family/application/person_health_codes.h"

class AppDatabase;
class FamilyRepository;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScreenActionRunner;

// One family: its information, its live members with their health-code counts and its live
// aid history; members are added, edited (with the full person editor) and deleted here, and
// the family is deleted. The family row is read again each time the screen is shown and after
// each of its own writes, so it shows the saved values on coming back from the edit form.
class FamilyDetailsScreen : public QWidget {
    Q_OBJECT
  public:
    enum class View { loading, failed, shown };

    FamilyDetailsScreen(vprov::ProviderContainer& container, qint64 familyId,
                        QWidget* parent = nullptr);
    ~FamilyDetailsScreen() override;

    qint64 familyId() const { return _familyId; }
    View view() const { return _view; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    static QString _safe(const std::optional<QString>& text,
                         const QString& empty = QStringLiteral("—"));
    vasync::Stream<QHash<qint64, PersonHealthCounts>> _watchHealthCounts() const;
    vasync::Stream<QVector<AidHistoryItem>> _watchAidHistory() const;
    void _openPersonDialog(std::optional<Person> editing = std::nullopt);
    void _openEditor(const std::optional<Person>& editing, const PersonHealthCodes& codes);
    void _savePerson(const PersonDraft& draft, std::optional<qint64> editingId);
    void _deletePerson(const Person& person);
    void _confirmDeleteFamily();
    void _deleteFamily();

    void _loadFamily();
    void _setView(View view);
    QWidget* _buildContent();
    void _updateInfo();
    void _updateMembers();
    void _updateAidHistory();
    void _updateTabOrder();
    QWidget* _memberCard(const Person& person, QWidget* parent);
    QWidget* _aidCard(const AidHistoryItem& item, int index, QWidget* parent);
    // Back to the page below, or to the family list when there is none.
    void _leave();

    vprov::ProviderContainer& _container;
    std::shared_ptr<FamilyRepository> _repo;
    std::shared_ptr<AppDatabase> _db;
    const qint64 _familyId;

    std::optional<Family> _family;
    QVector<Person> _members;
    QHash<qint64, PersonHealthCounts> _counts;
    QVector<AidHistoryItem> _aidHistory;
    vasync::Subscription _membersSubscription;
    vasync::Subscription _countsSubscription;
    vasync::Subscription _aidSubscription;

    View _view = View::loading;
    quint64 _readGeneration = 0;
    // The screen's handlers and a member's deletion.
    ScreenActionRunner* _actions = nullptr;
    // Busy from the click that opens the person editor until its draft is saved or dropped.
    ScreenActionRunner* _personActions = nullptr;
    // Busy from the deletion question until the family's deletion has finished.
    ScreenActionRunner* _familyDeletion = nullptr;

    QStackedWidget* _stack = nullptr;
    QWidget* _backButton = nullptr;
    QPushButton* _editButton = nullptr;
    QPushButton* _deleteButton = nullptr;
    QPushButton* _addMemberButton = nullptr;
    QLabel* _info = nullptr;
    QWidget* _membersBox = nullptr;
    QVBoxLayout* _membersLayout = nullptr;
    QWidget* _aidBox = nullptr;
    QVBoxLayout* _aidLayout = nullptr;
};
