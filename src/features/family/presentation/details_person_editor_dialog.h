#pragma once

#include <QDateTime>
#include <QDialog>
#include <QFuture>
#include <QPromise>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "src/data/local/db/records.h"
#include "src/features/family/application/person_draft.h"
#include "src/features/family/application/person_health_codes.h"
#include "src/features/family/presentation/details_person_editor_form.h"

class KeepValueComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The family details screen's person editor: every field of a member with the birth date
// checked and normalised, a calendar, and the three health-code selectors with their choice
// lists. It only collects and checks; the caller saves the draft it gives. Not the add-family
// screen's small editor. Opened window-modal without a nested event loop; the choice list and
// the calendar are child dialogs opened the same way.
class DetailsPersonEditorDialog : public QDialog {
    Q_OBJECT
  public:
    using Clock = std::function<QDateTime()>;

    DetailsPersonEditorDialog(const std::optional<Person>& person, const PersonHealthCodes& codes,
                              QWidget* parent = nullptr, Clock clock = {});
    ~DetailsPersonEditorDialog() override;

    // Opens an editor over `parent` (deleted when it closes): the draft on "حفظ", none when it
    // is cancelled or goes any other way.
    static QFuture<std::optional<PersonDraft>> edit(QWidget* parent,
                                                    const std::optional<Person>& person,
                                                    const PersonHealthCodes& codes,
                                                    Clock clock = {});

    QFuture<std::optional<PersonDraft>> result() const { return promise_->future(); }
    const DetailsPersonEditorForm& form() const { return form_; }

  private:
    QWidget* buildForm();
    QWidget* _healthCodeSelector(HealthKind kind, QWidget* parent);
    void _openHealthSelectionDialog(HealthKind kind);
    void _pickBirthDate();
    void save();
    void refresh();
    void showErrors(const DetailsPersonEditorForm::Errors& errors);
    void finishWith(std::optional<PersonDraft> draft);
    QDateTime now() const;

    struct HealthSelectorWidgets {
        QCheckBox* has = nullptr;
        QWidget* details = nullptr;
        QLabel* summary = nullptr;
    };

    DetailsPersonEditorForm form_;
    Clock clock_;
    std::shared_ptr<QPromise<std::optional<PersonDraft>>> promise_;

    QLineEdit* _name = nullptr;
    QLineEdit* _nationalId = nullptr;
    QLineEdit* _birthDate = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QToolButton* calendarButton_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLabel* nationalIdError_ = nullptr;
    QLabel* birthDateError_ = nullptr;
    QLabel* relationError_ = nullptr;
    QLabel* ageLine_ = nullptr;
    KeepValueComboBox* gender_ = nullptr;
    QWidget* relationRow_ = nullptr;
    KeepValueComboBox* relation_ = nullptr;
    QWidget* maritalRow_ = nullptr;
    KeepValueComboBox* marital_ = nullptr;
    QCheckBox* head_ = nullptr;
    QWidget* femaleRow_ = nullptr;
    QCheckBox* pregnant_ = nullptr;
    QCheckBox* lactating_ = nullptr;
    std::array<HealthSelectorWidgets, 3> health_{};
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
