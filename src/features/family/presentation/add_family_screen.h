#pragma once

#include <QFuture>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/records.h"
#include "src/features/family/application/family_draft.h"
#include "src/features/family/application/person_draft.h"
#include "src/features/family/presentation/add_family_person_dialog.h"

class AppBar;
class BusySpinner;
class Chip;
class FamilyRepository;
class GrowingTextEdit;
class KeepValueComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The form of one family. New-family mode (no id) creates the family at the head step, so that
// its members are saved against a real family before the form is; edit mode (an id) rewrites
// the family's own fields only. Every read and write goes through FamilyRepository; members are
// entered in the small person editor.
class AddFamilyScreen : public QWidget {
    Q_OBJECT
  public:
    // Opens the person editor; the draft, or none when cancelled. A seam for tests.
    using PersonEditor = std::function<QFuture<std::optional<PersonDraft>>(
        QWidget* parent, const AddFamilyPersonInput& input)>;

    AddFamilyScreen(vprov::ProviderContainer& container, std::optional<qint64> familyId,
                    QWidget* parent = nullptr);
    ~AddFamilyScreen() override;

    bool isEditMode() const { return editMode_; }
    std::optional<qint64> currentFamilyId() const { return _familyId; }
    bool isSaving() const { return _saving; }
    bool isAddingPerson() const { return _addingPerson; }
    const QVector<Person>& members() const { return _members; }
    bool membersHoldHead() const;

    void setPersonEditor(PersonEditor editor) { personEditor_ = std::move(editor); }

    // Every back request: the title bar's arrow, Escape, the Back key and the mouse's back
    // button.
    void _onBackPressed();

  protected:
    // Keys the fields leave unused reach the screen.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QWidget* buildForm();
    QWidget* buildMembersSection(QWidget* parent);
    QWidget* buildSaveBar();

    void _load();
    void _onAddPerson();
    void _headStep();
    void createFamilyForHead(const QString& name, const QString& nationalId);
    void openHeadEditor(const QString& name, const QString& nationalId, bool createdNow);
    void addMember();
    void _onEditPerson(const Person& member);
    void _onDeletePerson(const Person& member);
    void _save();
    void _deleteFamilyAndResetIfExists(bool closeAfter, std::function<void()> then = {});

    void savePerson(const PersonDraft& draft, std::optional<qint64> editingPersonId,
                    const QString& successMessage, std::function<void()> then);
    void setFamilyId(std::optional<qint64> id);
    void onMembers(const QVector<Person>& members);
    void finishAdding();
    void redraw();
    void redrawMembers();
    void onHeadIdChanged(const QString& text);
    void onWorkStatusChosen(const QString& value);
    void clearFields();
    void setSaving(bool saving);
    FamilyDraft headStepDraft() const;
    FamilyDraft saveDraft() const;
    void showMessage(const QString& text);
    void closeScreen(const std::optional<QString>& message = std::nullopt);
    QFuture<std::optional<PersonDraft>> openEditor(const AddFamilyPersonInput& input);

    vprov::ProviderContainer& container_;
    std::shared_ptr<FamilyRepository> repository_;
    const bool editMode_;
    PersonEditor personEditor_;

    std::optional<qint64> _familyId;
    // The loaded row's columns that the form does not show, carried into the save.
    std::optional<Family> loaded_;
    QVector<Person> _members;
    vasync::Subscription membersSub_;
    // The head the member list showed last: its id, name and national id.
    std::optional<std::tuple<qint64, QString, QString>> lastHead_;
    bool _saving = false;
    bool _addingPerson = false;
    bool askingBack_ = false;
    bool closing_ = false;

    AppBar* appBar_ = nullptr;
    QLineEdit* _headName = nullptr;
    QLineEdit* _headId = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _altPhone = nullptr;
    KeepValueComboBox* _housing = nullptr;
    KeepValueComboBox* _work = nullptr;
    QWidget* typeWorkRow_ = nullptr;
    QLineEdit* _typeWork = nullptr;
    KeepValueComboBox* _displacement = nullptr;
    QLineEdit* _preAddress = nullptr;
    QLineEdit* _postAddress = nullptr;
    GrowingTextEdit* _notes = nullptr;
    QWidget* membersSection_ = nullptr;
    QPushButton* addPersonButton_ = nullptr;
    Chip* headHint_ = nullptr;
    QVBoxLayout* membersList_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    BusySpinner* saveSpinner_ = nullptr;
};
