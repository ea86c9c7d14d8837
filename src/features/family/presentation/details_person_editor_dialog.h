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
class QToolButton;
class ScreenActionRunner;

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

    QFuture<std::optional<PersonDraft>> result() const { return _promise->future(); }
    const DetailsPersonEditorForm& form() const { return _form; }

  private:
    QWidget* _buildForm();
    QWidget* _healthCodeSelector(HealthKind kind, QWidget* parent);
    void _openHealthSelectionDialog(HealthKind kind);
    void _pickBirthDate();
    void _save();
    // Applies an edit of the form, then shows the form as it now stands.
    void _change(const std::function<void()>& edit);
    void _refresh();
    void _showErrors(const DetailsPersonEditorForm::Errors& errors);
    void _finishWith(std::optional<PersonDraft> draft);
    QDateTime _now() const;

    struct HealthSelectorWidgets {
        QCheckBox* has = nullptr;
        QWidget* details = nullptr;
        QLabel* summary = nullptr;
    };

    DetailsPersonEditorForm _form;
    Clock _clock;
    std::shared_ptr<QPromise<std::optional<PersonDraft>>> _promise;
    ScreenActionRunner* _actions = nullptr;

    QLineEdit* _name = nullptr;
    QLineEdit* _nationalId = nullptr;
    QLineEdit* _birthDate = nullptr;
    QPlainTextEdit* _notes = nullptr;
    QToolButton* _calendarButton = nullptr;
    QLabel* _nameError = nullptr;
    QLabel* _nationalIdError = nullptr;
    QLabel* _birthDateError = nullptr;
    QLabel* _relationError = nullptr;
    QLabel* _ageLine = nullptr;
    KeepValueComboBox* _gender = nullptr;
    QWidget* _relationRow = nullptr;
    KeepValueComboBox* _relation = nullptr;
    QWidget* _maritalRow = nullptr;
    KeepValueComboBox* _marital = nullptr;
    QCheckBox* _head = nullptr;
    QWidget* _femaleRow = nullptr;
    QCheckBox* _pregnant = nullptr;
    QCheckBox* _lactating = nullptr;
    std::array<HealthSelectorWidgets, 3> _health{};
};
