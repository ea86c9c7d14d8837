#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/records.h"
#include "src/features/family/application/person_health_codes.h"

class AppDatabase;
class FamilyRepository;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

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

    qint64 familyId() const { return familyId_; }
    View view() const { return view_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // One person's counts: chronic diseases, disabilities, war injuries.
    struct HealthCounts {
        qint64 chronic = 0;
        qint64 disability = 0;
        qint64 warInjury = 0;
    };
    struct AidHistoryItem {
        QString aidName;
        QString aidDate;
        bool received = false;
        bool paid = false;
    };

    static QString _safe(const std::optional<QString>& text,
                         const QString& empty = QStringLiteral("—"));
    vasync::Stream<QHash<qint64, HealthCounts>> _watchHealthCounts() const;
    vasync::Stream<QVector<AidHistoryItem>> _watchAidHistory() const;
    void _openPersonDialog(std::optional<Person> editing = std::nullopt);
    void openEditor(const std::optional<Person>& editing, const PersonHealthCodes& codes);
    void _deletePerson(const Person& person);
    void _confirmDeleteFamily();
    void deleteFamily();

    void loadFamily();
    void setView(View view);
    QWidget* buildContent();
    void updateInfo();
    void updateMembers();
    void updateAidHistory();
    void updateTabOrder();
    QWidget* memberCard(const Person& person, QWidget* parent);
    QWidget* aidCard(const AidHistoryItem& item, int index, QWidget* parent);
    // Back to the page below, or to the family list when there is none.
    void leave();
    void showDeleteFailure(const std::exception_ptr& error);

    vprov::ProviderContainer& container_;
    std::shared_ptr<FamilyRepository> _repo;
    std::shared_ptr<AppDatabase> _db;
    const qint64 familyId_;

    std::optional<Family> family_;
    QVector<Person> members_;
    QHash<qint64, HealthCounts> counts_;
    QVector<AidHistoryItem> aidHistory_;
    vasync::Subscription membersSubscription_;
    vasync::Subscription countsSubscription_;
    vasync::Subscription aidSubscription_;

    View view_ = View::loading;
    quint64 readGeneration_ = 0;
    bool personDialogBusy_ = false;
    bool deletingFamily_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* backButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* addMemberButton_ = nullptr;
    QLabel* info_ = nullptr;
    QWidget* membersBox_ = nullptr;
    QVBoxLayout* membersLayout_ = nullptr;
    QWidget* aidBox_ = nullptr;
    QVBoxLayout* aidLayout_ = nullptr;
};
