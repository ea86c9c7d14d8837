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

    QFuture<std::optional<PersonDraft>> result() const { return promise_->future(); }

    // The draft the fields give now, or the message that refuses them.
    struct Outcome {
        std::optional<PersonDraft> draft;
        QString error;
    };
    Outcome check() const;

  private:
    QWidget* buildColumn();
    void save();
    void updateAgeLine();
    void finishWith(std::optional<PersonDraft> draft);

    bool headForced_;
    Clock clock_;
    std::shared_ptr<QPromise<std::optional<PersonDraft>>> promise_;

    QLineEdit* _name = nullptr;
    QLineEdit* _nationalId = nullptr;
    QLineEdit* _birthDate = nullptr;
    QLabel* ageLine_ = nullptr;
    KeepValueComboBox* _gender = nullptr;
    KeepValueComboBox* _relation = nullptr;
    KeepValueComboBox* _marital = nullptr;
    QCheckBox* head_ = nullptr;
    QCheckBox* pregnant_ = nullptr;
    QCheckBox* lactating_ = nullptr;
    GrowingTextEdit* _notes = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
