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

    // Opens an editor over `parent` (deleted when it closes): the draft on "حفظ", none when it
    // is cancelled or goes any other way.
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

  private:
    QWidget* _buildColumn();
    void _save();
    void _updateAgeLine();
    void _finishWith(std::optional<PersonDraft> draft);

    bool _headForced;
    Clock _clock;
    std::shared_ptr<QPromise<std::optional<PersonDraft>>> _promise;
    ScreenActionRunner* _actions = nullptr;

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
