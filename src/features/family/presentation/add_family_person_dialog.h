#pragma once

#include <QDateTime>
#include <QDialog>
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

#include "src/data/local/db/records.h"
#include "src/features/family/application/person_draft.h"

class GrowingTextEdit;
class KeepValueComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ScreenActionRunner;

// What the add/edit family screen hands its small person editor.
struct AddFamilyPersonInput {
    QString title;
    std::optional<Person> person;
    std::optional<QString> initialName;
    std::optional<QString> initialNationalId;
    // The member is the head and the dialog cannot change that.
    bool headForced = false;
    // Saves the checked draft before the editor closes: a refusal keeps the editor open with
    // its message and everything typed. Without it the editor closes with the draft unsaved.
    std::function<QFuture<void>(const PersonDraft&)> save = {};
};

// The add/edit family screen's small person editor: name, national id, birth date with its
// age line, gender, relation, marital status, the head, pregnant and lactating ticks and
// notes; no health codes (its drafts carry three empty code lists). It only collects and
// checks; the caller saves the draft. Not the family details screen's full editor. Opened
// window-modal without a nested event loop.
class AddFamilyPersonDialog : public QDialog {
    Q_OBJECT
  public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kColumnWidth = 560;

    explicit AddFamilyPersonDialog(const AddFamilyPersonInput& input, QWidget* parent = nullptr,
                                   Clock clock = {});
    ~AddFamilyPersonDialog() override;

    // Opens an editor over `parent` (deleted when it closes): the draft on "حفظ" (once saved,
    // when the input saves), none when it is cancelled or goes any other way.
    static QFuture<std::optional<PersonDraft>> edit(QWidget* parent,
                                                    const AddFamilyPersonInput& input,
                                                    Clock clock = {});

    QFuture<std::optional<PersonDraft>> result() const { return _promise->future(); }

    // The draft the fields give now, or the message that refuses them.
    struct Outcome {
        std::optional<PersonDraft> draft;
        QString error;
    };
    Outcome check() const;

    // Not while the draft is being saved: the editor waits for the answer.
    void reject() override;

  private:
    QWidget* _buildColumn();
    void _save();
    void _updateAgeLine();
    void _finishWith(std::optional<PersonDraft> draft);

    bool _headForced;
    std::function<QFuture<void>(const PersonDraft&)> _saveDraft;
    Clock _clock;
    std::shared_ptr<QPromise<std::optional<PersonDraft>>> _promise;
    ScreenActionRunner* _actions = nullptr;
    // Busy while the draft is saved; its refusal shows over the editor.
    ScreenActionRunner* _saveActions = nullptr;

    QLineEdit* _name = nullptr;
    QLineEdit* _nationalId = nullptr;
    QLineEdit* _birthDate = nullptr;
    QLabel* _ageLine = nullptr;
    KeepValueComboBox* _gender = nullptr;
    KeepValueComboBox* _relation = nullptr;
    KeepValueComboBox* _marital = nullptr;
    QCheckBox* _head = nullptr;
    QCheckBox* _pregnant = nullptr;
    QCheckBox* _lactating = nullptr;
    GrowingTextEdit* _notes = nullptr;
    QPushButton* _saveButton = nullptr;
    QPushButton* _cancelButton = nullptr;
};
