/*
 * A dialog that edits one person's details: name, national id, birth date with a calendar picker,
 * gender, relation or marital status, the head flag, pregnancy and lactation, health codes of each
 * kind, and notes. The fields write into _form, which holds the state. Edits that other widgets
 * depend on go through _change, which runs the edit under the action runner's guard and then
 * _refresh, and _refresh copies the form back into every dependent widget. The caller gets a
 * future from edit(). The promise is settled once: with a draft on a valid save, otherwise with
 * none on cancel, close, a failed save or destruction.
 */
#include "src/features/family/presentation/details_person_editor_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "src/core/register/option_lists.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/age_text.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/text_line.h"

namespace {

// The constructor fixes the width at this value and starts the height at 720.
constexpr int kDialogWidth = 560;
// The lower bound of the birth-date calendar; its upper bound is today as given by _now().
const QDate kFirstBirthDate(1900, 1, 1);
// The date the picker opens at when the field holds no date that normalizes. It is still clamped
// to today.
const QDate kDefaultPickerDate(2000, 1, 1);

// Drops every character but ASCII digits, "/", "." and "-" from whatever is typed or pasted,
// so a stored text with other characters is cleaned on its first edit rather than locked.
class BirthDateCharacters : public QValidator {
  public:
    using QValidator::QValidator;
    // Rebuilds the text from its allowed characters and counts how many kept ones lay before the
    // cursor. Example: "12a/3" with the cursor at 3, just after the 'a', keeps "12/3". Only '1'
    // and '2' precede the cursor, so it moves to 2, between "12" and "/3".
    State validate(QString& input, int& pos) const override {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            // Only Latin digits pass, so digits of any other script are dropped too.
            const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                 c == QLatin1Char('/') || c == QLatin1Char('.') ||
                                 c == QLatin1Char('-');
            if (allowed) {
                kept.append(c);
                if (i < pos) {
                    ++keptBeforeCursor;
                }
            }
        }
        input = kept;
        // The cursor moves left by the number of dropped characters that were before it.
        pos = keptBeforeCursor;
        // Always Acceptable, because bad characters are removed rather than refused. Whether the
        // text is a real date is left to the form's validation on save.
        return Acceptable;
    }
};

// Line icons of the two pickers, in the app icons' 24-unit box.
enum class PickerGlyph { calendar, list };

// Paints at twice the resolution: a 48×48 pixmap with a device pixel ratio of 2, so the drawing
// below uses 24-unit logical coordinates and stays sharp on dense screens.
QIcon pickerIcon(PickerGlyph glyph) {
    constexpr qreal kRatio = 2.0;
    QPixmap pixmap(QSize(24, 24) * kRatio);
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The theme's primary colour, with round caps and joins so the short strokes and dots end
    // softly.
    p.setPen(QPen(appColors().primary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (glyph == PickerGlyph::calendar) {
        // Calendar: a rounded body, a header rule at y=10, and two binding rings that cross the
        // top edge.
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 7));
        p.drawLine(QPointF(15.5, 3.5), QPointF(15.5, 7));
    } else {
        // List: three rows, each a dot followed by a line, spaced 5 units apart.
        for (const qreal y : {7.0, 12.0, 17.0}) {
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(19, y));
        }
    }
    return QIcon(pixmap);
}

// A field's message under it, hidden while the field passes; the theme draws it by property.
QLabel* errorLabel(const QString& objectName, QWidget* parent) {
    QLabel* label = plainLabel(objectName, parent);
    label->setProperty("fieldError", true);
    label->hide();
    return label;
}

void setError(QLabel* label, const std::optional<QString>& message) {
    // Nullopt clears and hides the label. A present message is shown even if it is empty.
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

// The check box sits at the right edge, where the Arabic form reads from.
QWidget* rightAligned(QWidget* widget, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(widget);
    return row;
}

std::optional<QString> comboValue(const QString& text) {
    // An empty combo value means nothing is chosen and reaches the form as nullopt.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The kit's closing buttons, each also pressed by Enter while it has the focus, as these
// dialogs' buttons always were: Enter on a focused "إلغاء" cancels.
DialogButtonRow closingButtons(QDialog* dialog, const DialogButtonSpec& cancel,
                               const DialogButtonSpec& confirm) {
    // With autoDefault on, whichever button has the focus takes Enter, so Enter does not always
    // confirm.
    DialogButtonRow row = dialogButtonRow(dialog, cancel, confirm);
    row.cancel->setAutoDefault(true);
    row.confirm->setAutoDefault(true);
    return row;
}

QLabel* dialogTitle(const QString& text, QWidget* parent) {
    QLabel* title = plainLabel(QStringLiteral("dialogTitle"), parent);
    title->setText(text);
    setFontSize(title, 20);
    return title;
}

}  // namespace

DetailsPersonEditorDialog::DetailsPersonEditorDialog(const std::optional<Person>& person,
                                                     const PersonHealthCodes& codes,
                                                     QWidget* parent, Clock clock)
    : QDialog(parent),
      _form(person, codes),
      _clock(std::move(clock)),
      _promise(std::make_shared<QPromise<std::optional<PersonDraft>>>()),
      _actions(new ScreenActionRunner(this)) {
    // Started at once, so the future handed out by edit() reports running until _finishWith
    // settles it.
    _promise->start();
    setObjectName(QStringLiteral("detailsPersonEditorDialog"));
    const QString title = person ? QStringLiteral("تعديل فرد") : QStringLiteral("إضافة فرد");
    setWindowTitle(title);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detailsPersonScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a tab stop of its own: focus moving through the fields scrolls it.
    scroll->setFocusPolicy(Qt::NoFocus);
    // _buildForm creates every widget that _refresh reads, so it must run before the _refresh at
    // the end of the constructor.
    scroll->setWidget(_buildForm());

    const DialogButtonRow buttons =
        closingButtons(this, {QStringLiteral("detailsPersonCancel"), QStringLiteral("إلغاء")},
                       {QStringLiteral("detailsPersonSave"), QStringLiteral("حفظ")});
    // _save can throw while validating or building the draft. The catch settles the future with
    // none so the caller is not left waiting.
    connect(buttons.confirm, &QPushButton::clicked, this, [this] {
        try {
            _save();
        } catch (...) {
            // A draft that cannot be made closes the editor without one: the caller never waits.
            _finishWith(std::nullopt);
            // reject emits finished, whose handler calls _finishWith again. That call returns at
            // once because the future is already finished.
            reject();
        }
    });
    // Settling the promise cannot throw.
    connect(this, &QDialog::finished, this, [this] { _finishWith(std::nullopt); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(title, this));
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons.layout);
    // The width is fixed and the height stays resizable; the scroll area absorbs the extra form
    // height.
    setFixedWidth(kDialogWidth);
    resize(kDialogWidth, 720);
    // The first fill from the form: age line, which of relation or marital is shown, the check
    // states, the female row and the health summaries.
    _refresh();
}

DetailsPersonEditorDialog::~DetailsPersonEditorDialog() {
    // Covers destruction without a finished signal: the future still completes, with none. Once it
    // is settled this call does nothing.
    _finishWith(std::nullopt);
}

// Opens a dialog window-modally and returns before the user acts. WA_DeleteOnClose deletes the
// dialog when it closes, and its destructor makes sure the future completes.
QFuture<std::optional<PersonDraft>> DetailsPersonEditorDialog::edit(
    QWidget* parent, const std::optional<Person>& person, const PersonHealthCodes& codes,
    Clock clock) {
    auto* dialog = new DetailsPersonEditorDialog(person, codes, parent, std::move(clock));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The future is taken before open() so it already exists by the time the first signal is
    // handled.
    QFuture<std::optional<PersonDraft>> future = dialog->result();
    dialog->open();
    return future;
}

QDateTime DetailsPersonEditorDialog::_now() const {
    // An injected clock fixes "now" for age, date range and validation; without one the system
    // time is used.
    return _clock ? _clock() : QDateTime::currentDateTime();
}

QWidget* DetailsPersonEditorDialog::_buildForm() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailsPersonForm"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    // Adds 8 px between field groups, on top of the column's 4 px spacing.
    const auto gap = [column] {
        column->addSpacing(8);
    };

    column->addWidget(fieldLabel(QStringLiteral("الاسم"), content));
    _name = lineField(QStringLiteral("detailsPersonName"), content);
    // Every field gets its starting value here, while the textChanged connections at the end are
    // not yet made, so filling the fields does not write back into the form.
    _name->setText(_form.name);
    column->addWidget(_name);
    _nameError = errorLabel(QStringLiteral("detailsPersonNameError"), content);
    column->addWidget(_nameError);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("رقم الهوية (9 أرقام)"), content));
    _nationalId = lineField(QStringLiteral("detailsPersonNationalId"), content);
    // Only a hint to input methods; it filters nothing. The nine-digit rule is checked by the
    // form's validate on save.
    _nationalId->setInputMethodHints(Qt::ImhDigitsOnly);
    _nationalId->setText(_form.nationalId);
    column->addWidget(_nationalId);
    _nationalIdError = errorLabel(QStringLiteral("detailsPersonNationalIdError"), content);
    column->addWidget(_nationalIdError);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("تاريخ الميلاد"), content));
    _birthDate = lineField(QStringLiteral("detailsPersonBirthDate"), content);
    _birthDate->setPlaceholderText(QStringLiteral("YYYY-MM-DD أو DD-MM-YYYY"));
    _birthDate->setInputMethodHints(Qt::ImhDate | Qt::ImhPreferNumbers);
    _birthDate->setText(_form.birthDate);
    // Parented to the field, so it is deleted along with it.
    _birthDate->setValidator(new BirthDateCharacters(_birthDate));
    _calendarButton = new QToolButton(content);
    _calendarButton->setObjectName(QStringLiteral("detailsPersonCalendarButton"));
    _calendarButton->setIcon(pickerIcon(PickerGlyph::calendar));
    _calendarButton->setIconSize(QSize(24, 24));
    _calendarButton->setToolTip(QStringLiteral("اختيار التاريخ"));
    _calendarButton->setAutoRaise(true);
    _calendarButton->setCursor(Qt::PointingHandCursor);
    // Opening the picker runs through the runner's guard, like every handler below that does more
    // than a plain assignment.
    _actions->connectGuarded(_calendarButton, &QToolButton::clicked, this,
                             [this] { _pickBirthDate(); });
    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(_birthDate, 1);
    dateRow->addWidget(_calendarButton);
    column->addLayout(dateRow);
    _birthDateError = errorLabel(QStringLiteral("detailsPersonBirthDateError"), content);
    column->addWidget(_birthDateError);
    _ageLine = plainLabel(QStringLiteral("detailsPersonAgeLine"), content);
    setFontSize(_ageLine, 12);
    column->addWidget(_ageLine);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("الجنس"), content));
    _gender = dropDown(QStringLiteral("detailsPersonGender"), genderOptions(),
                       KeepValueComboBox::Unlisted::Offer, content);
    column->addWidget(_gender);
    gap();

    // Relation and marital status are alternatives: _refresh shows the relation row for a non-head
    // and the marital row for the head.
    _relationRow = new QWidget(content);
    auto* relationLayout = new QVBoxLayout(_relationRow);
    relationLayout->setContentsMargins(0, 0, 0, 0);
    relationLayout->setSpacing(4);
    relationLayout->addWidget(fieldLabel(QStringLiteral("صلة القرابة"), _relationRow));
    _relation = dropDown(QStringLiteral("detailsPersonRelation"), relationOptions(),
                         KeepValueComboBox::Unlisted::Offer, _relationRow);
    relationLayout->addWidget(_relation);
    _relationError = errorLabel(QStringLiteral("detailsPersonRelationError"), _relationRow);
    relationLayout->addWidget(_relationError);
    column->addWidget(_relationRow);

    _maritalRow = new QWidget(content);
    auto* maritalLayout = new QVBoxLayout(_maritalRow);
    maritalLayout->setContentsMargins(0, 0, 0, 0);
    maritalLayout->setSpacing(4);
    maritalLayout->addWidget(fieldLabel(QStringLiteral("الحالة الاجتماعية"), _maritalRow));
    _marital = dropDown(QStringLiteral("detailsPersonMarital"), maritalStatusOptions(),
                        KeepValueComboBox::Unlisted::Offer, _maritalRow);
    maritalLayout->addWidget(_marital);
    column->addWidget(_maritalRow);
    gap();

    _head = new QCheckBox(QStringLiteral("رب الأسرة"), content);
    _head->setObjectName(QStringLiteral("detailsPersonHead"));
    column->addWidget(rightAligned(_head, content));

    _femaleRow = new QWidget(content);
    auto* femaleLayout = new QHBoxLayout(_femaleRow);
    femaleLayout->setContentsMargins(0, 0, 0, 0);
    femaleLayout->addStretch();
    _lactating = new QCheckBox(QStringLiteral("مرضع"), _femaleRow);
    _lactating->setObjectName(QStringLiteral("detailsPersonLactating"));
    _pregnant = new QCheckBox(QStringLiteral("حامل"), _femaleRow);
    _pregnant->setObjectName(QStringLiteral("detailsPersonPregnant"));
    femaleLayout->addWidget(_lactating);
    femaleLayout->addWidget(_pregnant);
    column->addWidget(_femaleRow);
    // Tab order follows the reading order, right to left.
    chainTabOrder({_head, _pregnant, _lactating});
    gap();

    // One selector per kind in kHealthKinds; each fills the _health slot indexed by its kind.
    for (HealthKind kind : kHealthKinds) {
        column->addWidget(_healthCodeSelector(kind, content));
    }
    gap();

    column->addWidget(fieldLabel(QStringLiteral("ملاحظات"), content));
    _notes = new QPlainTextEdit(content);
    _notes->setObjectName(QStringLiteral("detailsPersonNotes"));
    // Tab leaves the notes instead of inserting a tab character, so it continues the form's tab
    // chain.
    _notes->setTabChangesFocus(true);
    _notes->setPlainText(_form.notes);
    const int lineHeight = shapedLineHeight(_notes->font());
    // Two text lines plus 12 px above and below plus 4. Example: a 20 px line height gives 2·20 +
    // 24 + 4 = 68 px.
    _notes->setFixedHeight(2 * lineHeight + 2 * 12 + 4);
    column->addWidget(_notes);
    column->addStretch();

    // Plain assignments to the form's texts and flags: nothing here throws.
    connect(_name, &QLineEdit::textChanged, this, [this](const QString& text) { _form.name = text; });
    connect(_nationalId, &QLineEdit::textChanged, this,
            [this](const QString& text) { _form.nationalId = text; });
    connect(_notes, &QPlainTextEdit::textChanged, this,
            [this] { _form.notes = _notes->toPlainText(); });
    connect(_pregnant, &QCheckBox::toggled, this, [this](bool on) { _form.setPregnant(on); });
    connect(_lactating, &QCheckBox::toggled, this, [this](bool on) { _form.setLactating(on); });

    // These edits go through _change because they change other widgets: the birth date drives the
    // age line, gender the female row, and the head flag the relation and marital rows.
    connect(_birthDate, &QLineEdit::textChanged, this,
            [this](const QString& text) { _change([&] { _form.birthDate = text; }); });
    connect(_gender, &KeepValueComboBox::valueChosen, this, [this](const QString& value) {
        _change([&] { _form.setGender(comboValue(value)); });
    });
    connect(_relation, &KeepValueComboBox::valueChosen, this, [this](const QString& value) {
        _change([&] { _form.setRelation(comboValue(value)); });
    });
    connect(_marital, &KeepValueComboBox::valueChosen, this, [this](const QString& value) {
        _change([&] { _form.setMaritalStatus(comboValue(value)); });
    });
    connect(_head, &QCheckBox::toggled, this,
            [this](bool on) { _change([&] { _form.setHead(on); }); });
    return content;
}

QWidget* DetailsPersonEditorDialog::_healthCodeSelector(HealthKind kind, QWidget* parent) {
    const QString key = healthKindKey(kind);
    // Indexed by the kind's numeric value, so _health needs a slot for every kind.
    HealthSelectorWidgets& widgets = _health[static_cast<size_t>(kind)];

    auto* selector = new QWidget(parent);
    selector->setObjectName(QStringLiteral("detailsPersonSelector") + key);
    auto* layout = new QVBoxLayout(selector);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);

    widgets.has = new QCheckBox(healthKindLabel(kind), selector);
    widgets.has->setObjectName(QStringLiteral("detailsPersonHas") + key);
    layout->addWidget(rightAligned(widgets.has, selector));

    widgets.details = new QWidget(selector);
    auto* details = new QVBoxLayout(widgets.details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(4);
    auto* pick = new QPushButton(QStringLiteral("اختيار من القائمة"), widgets.details);
    pick->setObjectName(QStringLiteral("detailsPersonPick") + key);
    pick->setIcon(pickerIcon(PickerGlyph::list));
    pick->setCursor(Qt::PointingHandCursor);
    // Buttons in a dialog are auto-default by default. Turning that off keeps Enter from opening
    // the list.
    pick->setAutoDefault(false);
    details->addWidget(rightAligned(pick, widgets.details));
    widgets.summary = plainLabel(QStringLiteral("detailsPersonSummary") + key, widgets.details);
    widgets.summary->setWordWrap(true);
    details->addWidget(widgets.summary);
    layout->addWidget(widgets.details);

    connect(widgets.has, &QCheckBox::toggled, this,
            [this, kind](bool on) { _change([&] { _form.setHasKind(kind, on); }); });
    _actions->connectGuarded(pick, &QPushButton::clicked, this,
                             [this, kind] { _openHealthSelectionDialog(kind); });
    return selector;
}

void DetailsPersonEditorDialog::_openHealthSelectionDialog(HealthKind kind) {
    // The selector stays in view under its list, whichever way the list was opened.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("detailsPersonScroll"))) {
        // Scrolls the kind's details into view before the list opens over the editor.
        scroll->ensureWidgetVisible(_health[static_cast<size_t>(kind)].details);
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("healthSelectionDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = QStringLiteral("اختيار ") + healthKindLabel(kind);
    dialog->setWindowTitle(title);

    // The list dialog works on a copy shared by its check boxes and the accepted handler. The form
    // changes only on accept, so a cancel just drops the copy.
    auto copy = std::make_shared<QStringList>(_form.codes(kind));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);
    layout->addWidget(dialogTitle(title, dialog));
    for (const HealthCodeName& entry : healthKindVocabulary(kind)) {
        QCheckBox* box = tickBox(QStringLiteral("healthCode_") + entry.code, entry.nameAr, dialog);
        box->setChecked(copy->contains(entry.code));
        // Edits of a list of codes: nothing here throws.
        connect(box, &QCheckBox::toggled, dialog, [copy, code = entry.code](bool on) {
            // Ticking never adds a code twice. Unticking removes every copy of the code.
            if (on && !copy->contains(code)) {
                copy->append(code);
            } else if (!on) {
                copy->removeAll(code);
            }
        });
        layout->addWidget(box, 0, kArabicAlignment);
    }
    const DialogButtonRow buttons =
        closingButtons(dialog, {QStringLiteral("healthSelectionCancel"), QStringLiteral("إلغاء")},
                       {QStringLiteral("healthSelectionConfirm"), QStringLiteral("اعتماد")});
    connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addSpacing(8);
    layout->addLayout(buttons.layout);
    // On accept the copy replaces the form's codes. This goes through _change, so the kind's
    // summary is refreshed.
    connect(dialog, &QDialog::accepted, this,
            [this, kind, copy] { _change([&] { _form.setCodes(kind, *copy); }); });
    dialog->setMinimumWidth(360);
    dialog->open();
}

void DetailsPersonEditorDialog::_pickBirthDate() {
    const QDate today = _now().date();
    const std::optional<QString> normalized =
        DetailsPersonEditorForm::normalizeBirthDate(_form.birthDate, _now());
    // Opens at the field's date once it normalizes to yyyy-MM-dd. An empty or unreadable field
    // opens at the default date.
    QDate initial = normalized && !normalized->isEmpty()
                        ? QDate::fromString(*normalized, QStringLiteral("yyyy-MM-dd"))
                        : kDefaultPickerDate;
    // A normalized date after today opens at today, matching the calendar's upper bound.
    if (initial > today) {
        initial = today;
    }

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("birthDatePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("تاريخ الميلاد"));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("birthDateCalendar"));
    // The calendar offers nothing before 1900-01-01 or after today.
    calendar->setDateRange(kFirstBirthDate, today);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    const DialogButtonRow buttons =
        closingButtons(dialog, {QStringLiteral("birthDatePickerCancel"), QStringLiteral("إلغاء")},
                       {QStringLiteral("birthDatePickerConfirm"), QStringLiteral("اختيار")});
    connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Activating a date, by double-click or Enter, accepts just like the confirm button.
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(calendar);
    layout->addLayout(buttons.layout);
    // Writes the date as yyyy-MM-dd. The field's textChanged then carries it into the form through
    // _change, which refreshes the age line.
    _actions->connectGuarded(dialog, &QDialog::accepted, this, [this, calendar] {
        _birthDate->setText(calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
    });
    dialog->open();
}

void DetailsPersonEditorDialog::_save() {
    const QDateTime at = _now();
    // One instant is used for both validation and the draft, so "today" cannot shift between the
    // two.
    const DetailsPersonEditorForm::Errors errors = _form.validate(at);
    // Every field's message is set on each attempt, so errors that were fixed are hidden again.
    _showErrors(errors);
    if (errors.any()) {
        return;
    }
    // The draft must be settled before accept(). accept emits finished, whose handler would
    // otherwise settle the future with none first.
    _finishWith(_form.draft(at));
    accept();
}

void DetailsPersonEditorDialog::_showErrors(const DetailsPersonEditorForm::Errors& errors) {
    setError(_nameError, errors.name);
    setError(_nationalIdError, errors.nationalId);
    setError(_birthDateError, errors.birthDate);
    setError(_relationError, errors.relation);
}

void DetailsPersonEditorDialog::_change(const std::function<void()>& edit) {
    // The edit and the refresh run together under the runner's guard, so the widgets are refreshed
    // only after an edit that completed.
    _actions->guard(this, [&] {
        edit();
        _refresh();
    });
}

void DetailsPersonEditorDialog::_refresh() {
    // The age line is built from the normalized birth date. Text that does not normalize gives no
    // age, and the line is hidden.
    const std::optional<QString> birth =
        DetailsPersonEditorForm::normalizeBirthDate(_form.birthDate, _now());
    const QString age = birth ? ageLineFromText(*birth, _now()) : QString();
    _ageLine->setText(isolateLatinRuns(age));
    _ageLine->setVisible(!age.isEmpty());

    // An absent form value sets the combo to the empty value.
    _gender->setValue(_form.gender().value_or(QString()));
    _relation->setValue(_form.relation().value_or(QString()));
    _marital->setValue(_form.maritalStatus().value_or(QString()));
    _relationRow->setVisible(!_form.isHead());
    _maritalRow->setVisible(_form.isHead());
    {
        // Blocked so that setting the checks does not fire toggled, which would call the form's
        // setters and _change again from inside _refresh.
        const QSignalBlocker blockHead(_head);
        const QSignalBlocker blockPregnant(_pregnant);
        const QSignalBlocker blockLactating(_lactating);
        _head->setChecked(_form.isHead());
        _pregnant->setChecked(_form.isPregnant());
        _lactating->setChecked(_form.isLactating());
    }
    // The pregnancy and lactation boxes show only while the form reports the person as female.
    _femaleRow->setVisible(_form.isFemale());

    for (HealthKind kind : kHealthKinds) {
        HealthSelectorWidgets& widgets = _health[static_cast<size_t>(kind)];
        const QSignalBlocker block(widgets.has);
        widgets.has->setChecked(_form.hasKind(kind));
        // A kind's details and summary show only while the form marks the person as having that
        // kind.
        widgets.details->setVisible(_form.hasKind(kind));
        widgets.summary->setText(_form.summary(kind));
    }
}

// Settles the promise at most once: whichever of save, finished, a failed save or the destructor
// comes first wins, and later calls return here.
void DetailsPersonEditorDialog::_finishWith(std::optional<PersonDraft> draft) {
    if (!_promise || _promise->future().isFinished()) {
        return;
    }
    _promise->addResult(std::move(draft));
    _promise->finish();
}
