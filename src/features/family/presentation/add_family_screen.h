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
class ScreenActionRunner;

namespace vasync {
class ActionRunner;
}

// The form of one family. New-family mode (no id) creates the family at the head step, so that
// its members are saved against a real family before the form is; edit mode (an id) rewrites
// the family's own fields only. Every read and write goes through FamilyRepository; members are
// entered in the small person editor.
class AddFamilyScreen : public QWidget {
    Q_OBJECT
  public:
    // Opens the person editor; the draft, or none when cancelled. A seam for tests: the
    // input's save stores the draft, as the real editor calls it before it closes.
    using PersonEditor = std::function<QFuture<std::optional<PersonDraft>>(
        QWidget* parent, const AddFamilyPersonInput& input)>;

    AddFamilyScreen(vprov::ProviderContainer& container, std::optional<qint64> familyId,
                    QWidget* parent = nullptr);
    ~AddFamilyScreen() override;

    bool isEditMode() const { return _editMode; }
    std::optional<qint64> currentFamilyId() const { return _familyId; }
    bool isSaving() const;
    bool isAddingPerson() const;
    const QVector<Person>& members() const { return _members; }
    bool membersHoldHead() const;

    void setPersonEditor(PersonEditor editor) { _personEditor = std::move(editor); }

  protected:
    // Keys the fields leave unused reach the screen.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // Every back request: the title bar's arrow, Escape, the Back key and the mouse's back
    // button.
    void _onBackPressed();

    QWidget* _buildForm();
    QWidget* _buildMembersSection(QWidget* parent);
    QWidget* _buildSaveBar();

    void _load();
    void _onAddPerson();
    void _headStep();
    void _createFamilyForHead(const QString& name, const QString& nationalId);
    void _openHeadEditor(const QString& name, const QString& nationalId, bool createdNow);
    void _addMember();
    void _onEditPerson(const Person& member);
    void _onDeletePerson(const Person& member);
    void _save();
    void _deleteFamilyAndResetIfExists(vasync::ActionRunner& runner, bool closeAfter);

    std::function<QFuture<void>(const PersonDraft&)> _personSaver(
        std::optional<qint64> editingPersonId);
    void _onPersonSaved(const PersonDraft& draft, const QString& successMessage);
    void _setFamilyId(std::optional<qint64> id);
    void _onMembers(const QVector<Person>& members);
    void _redraw();
    void _redrawMembers();
    void _onHeadIdChanged(const QString& text);
    void _onWorkStatusChosen(const QString& value);
    void _clearFields();
    void _setSaving(bool saving);
    FamilyDraft _headStepDraft() const;
    FamilyDraft _saveDraft() const;
    void _showMessage(const QString& text);
    void _closeScreen(const std::optional<QString>& message = std::nullopt);
    QFuture<std::optional<PersonDraft>> _openEditor(const AddFamilyPersonInput& input);

    vprov::ProviderContainer& _container;
    std::shared_ptr<FamilyRepository> _repository;
    const bool _editMode;
    PersonEditor _personEditor;
    // Busy while the form is saved.
    ScreenActionRunner* _saveActions = nullptr;
    // Busy from "+ إضافة فرد" until its head step or editor, and the save or roll-back that
    // follows, are done.
    ScreenActionRunner* _addPersonActions = nullptr;
    // Everything else: the load, a member's edit and deletion, the roll-back on back.
    ScreenActionRunner* _actions = nullptr;

    std::optional<qint64> _familyId;
    // The loaded row's columns that the form does not show, carried into the save.
    std::optional<Family> _loaded;
    QVector<Person> _members;
    vasync::Subscription _membersSub;
    // The head the member list showed last: its id, name and national id.
    std::optional<std::tuple<qint64, QString, QString>> _lastHead;
    bool _askingBack = false;
    bool _closing = false;

    AppBar* _appBar = nullptr;
    QLineEdit* _headName = nullptr;
    QLineEdit* _headId = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _altPhone = nullptr;
    KeepValueComboBox* _housing = nullptr;
    KeepValueComboBox* _work = nullptr;
    QWidget* _typeWorkRow = nullptr;
    QLineEdit* _typeWork = nullptr;
    KeepValueComboBox* _displacement = nullptr;
    QLineEdit* _preAddress = nullptr;
    QLineEdit* _postAddress = nullptr;
    GrowingTextEdit* _notes = nullptr;
    QWidget* _membersSection = nullptr;
    QPushButton* _addPersonButton = nullptr;
    Chip* _headHint = nullptr;
    QVBoxLayout* _membersList = nullptr;
    QPushButton* _saveButton = nullptr;
    BusySpinner* _saveSpinner = nullptr;
};
