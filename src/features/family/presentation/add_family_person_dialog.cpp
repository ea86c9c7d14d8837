/*
 * A modal editor for one family member that turns its fields into a PersonDraft and hands it back
 * through a future that settles exactly once. The constructor builds a fixed-width form inside a
 * scroll area, fills it from the input and sizes itself to fit over its parent. Saving runs
 * check(), then either returns the draft at once or first waits for the caller's save action.
 * Every way out (save, cancel, close, destruction) goes through _finishWith, which keeps only the
 * first result, so a cancel yields nullopt.
 */
#include "src/features/family/presentation/add_family_person_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "src/core/register/option_lists.h"
#include "src/core/utils/age_text.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"

namespace {

// Shown in the message bar by _save when check() refuses the form; no save action runs in that
// case.
const QString kNameRequired = QStringLiteral("الاسم مطلوب");
const QString kInvalidNationalId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام");

// The tallest the editor grows on a tall screen.
constexpr int kMaxHeight = 760;
// Kept free of the editor, half above and half below it, so that it stands inside the window
// it opens over.
constexpr int kWindowMargin = 48;

// The height the editor may take over `parent`: what the parent's window leaves, and never more
// than the screen's working area.
int roomOver(const QWidget* parent, const QWidget* dialog) {
    // With no parent, the dialog's own screen is used and no window limits the height.
    const QScreen* screen = parent ? parent->screen() : dialog->screen();
    // With no screen at all, the fallback is chosen so that subtracting the margin leaves exactly
    // kMaxHeight.
    int room = screen ? screen->availableGeometry().height() : kMaxHeight + kWindowMargin;
    if (parent) {
        room = std::min(room, parent->window()->height());
    }
    // For example, a screen with 1000 px free and a parent window 700 px tall gives min(1000, 700)
    // - 48 = 652.
    return room - kWindowMargin;
}

}  // namespace

// A null clock falls back to the current local time, so callers pass one only to fix the age
// line's "now".
AddFamilyPersonDialog::AddFamilyPersonDialog(const AddFamilyPersonInput& input, QWidget* parent,
                                             Clock clock)
    : QDialog(parent),
      _headForced(input.headForced),
      _saveDraft(input.save),
      _clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      _promise(std::make_shared<QPromise<std::optional<PersonDraft>>>()),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _saveActions(new ScreenActionRunner(this)) {
    // The promise is started before any widget exists, so the future returned by edit() reads as
    // running until _finishWith settles it.
    _promise->start();
    setObjectName(QStringLiteral("addFamilyPersonDialog"));
    setWindowTitle(input.title);

    QLabel* title = plainLabel(QStringLiteral("addPersonTitle"), this);
    title->setText(input.title);
    setFontSize(title, 20);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("addPersonScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* column = _buildColumn();
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);

    const DialogButtonRow buttons =
        dialogButtonRow(this, {QStringLiteral("addPersonCancel"), QStringLiteral("إلغاء")},
                        {QStringLiteral("addPersonSave"), QStringLiteral("حفظ")});
    _cancelButton = buttons.cancel;
    _saveButton = buttons.confirm;
    connect(_saveButton, &QPushButton::clicked, this, &AddFamilyPersonDialog::_save);
    // While a save action is in flight, both buttons are disabled, so the user cannot start a
    // second save or cancel mid-write.
    connect(_saveActions, &vasync::ActionRunner::busyChanged, this, [this](bool busy) {
        _saveButton->setEnabled(!busy);
        _cancelButton->setEnabled(!busy);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons.layout);

    // Initial values: the head step's name and id first, else the person's.
    const std::optional<Person>& p = input.person;
    // An initial name or id from the input wins even when a person is also given; the remaining
    // fields come only from the person.
    _name->setText(input.initialName.value_or(p ? p->name : QString()));
    _nationalId->setText(input.initialNationalId.value_or(p ? p->nationalId : QString()));
    _birthDate->setText(p ? p->birthDate.value_or(QString()) : QString());
    _gender->setValue(p ? p->gender.value_or(QString()) : QString());
    _marital->setValue(p ? p->maritalStatus.value_or(QString()) : QString());
    _notes->setText(p ? p->notes.value_or(QString()) : QString());
    // A forced head always shows the head relation, whatever relation the person had stored.
    _relation->setValue(_headForced ? kHeadRelation
                                    : (p ? p->relationToHead.value_or(QString()) : QString()));
    _head->setChecked(_headForced || (p && p->isHead));
    _pregnant->setChecked(p && p->isPregnant);
    _lactating->setChecked(p && p->isLactating);
    // Disabling is only the visible side; check() forces isHead on its own, whatever state the box
    // is in.
    _relation->setEnabled(!_headForced);
    _head->setEnabled(!_headForced);
    _updateAgeLine();

    connect(_birthDate, &QLineEdit::textChanged, this, &AddFamilyPersonDialog::_updateAgeLine);
    // Unticking the box leaves the head relation in place; the user has to choose another relation
    // by hand.
    connect(_head, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            _relation->setValue(kHeadRelation);
        }
    });
    // Only a non-accepted close gives nullopt; on acceptance _save has already stored the draft
    // before calling accept().
    connect(this, &QDialog::finished, this, [this](int code) {
        if (code != QDialog::Accepted) {
            _finishWith(std::nullopt);
        }
    });

    chainTabOrder({_name, _nationalId, _birthDate, _gender, _relation, _marital, _head, _pregnant,
                   _lactating, _notes, _cancelButton, _saveButton});
    _name->setFocus();
    // The column keeps its width; the scroll bar, when the screen is short, comes beside it.
    const QMargins m = layout->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The bar's width is reserved up front so the fixed-width column is not squeezed when a short
    // screen makes it scroll.
    scroll->setMinimumWidth(kColumnWidth + scrollBar);
    // Everything outside the scroll area: margins, title, button row and the two gaps between the
    // three layout items.
    const int chrome = m.top() + m.bottom() + title->sizeHint().height() +
                       buttons.layout->sizeHint().height() + 2 * layout->spacing();
    // Short of room, the form scrolls and the buttons stay in sight under it.
    resize(kColumnWidth + scrollBar + m.left() + m.right(),
           std::min({kMaxHeight, chrome + column->sizeHint().height(), roomOver(parent, this)}));
}

// A dialog destroyed without being closed still settles its future; after a normal close this call
// finds it finished and does nothing.
AddFamilyPersonDialog::~AddFamilyPersonDialog() {
    _finishWith(std::nullopt);
}

QWidget* AddFamilyPersonDialog::_buildColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("addPersonColumn"));
    // The column is made without a parent; scroll->setWidget in the constructor reparents it.
    column->setFixedWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    constexpr auto kHold = KeepValueComboBox::Unlisted::Hold;
    _name = lineField(QStringLiteral("addPersonName"), column);
    _nationalId = lineField(QStringLiteral("addPersonNationalId"), column);
    _nationalId->setInputMethodHints(Qt::ImhDigitsOnly);
    _birthDate = lineField(QStringLiteral("addPersonBirthDate"), column);
    _birthDate->setInputMethodHints(Qt::ImhDate);
    _ageLine = plainLabel(QStringLiteral("addPersonAgeLine"), column);
    setFontSize(_ageLine, 12);
    _gender = dropDown(QStringLiteral("addPersonGender"), genderOptions(), kHold, column);
    _relation = dropDown(QStringLiteral("addPersonRelation"), relationOptions(), kHold, column);
    _marital = dropDown(QStringLiteral("addPersonMarital"), maritalStatusOptions(), kHold, column);
    _head = tickBox(QStringLiteral("addPersonHead"), kHeadRelation, column);
    _pregnant = tickBox(QStringLiteral("addPersonPregnant"), QStringLiteral("حامل"), column);
    _lactating = tickBox(QStringLiteral("addPersonLactating"), QStringLiteral("مرضع"), column);
    _notes = new GrowingTextEdit(1, 3, column);
    _notes->setObjectName(QStringLiteral("addPersonNotes"));

    const std::pair<QString, QWidget*> fields[] = {
        {QStringLiteral("الاسم"), _name},
        {QStringLiteral("رقم الهوية (9 أرقام)"), _nationalId},
        {QStringLiteral("تاريخ الميلاد YYYY-MM-DD"), _birthDate},
    };
    for (const auto& [label, field] : fields) {
        layout->addWidget(fieldLabel(label, column));
        layout->addWidget(field);
        layout->addSpacing(6);
    }
    layout->addWidget(_ageLine);
    const std::pair<QString, QWidget*> choices[] = {
        {QStringLiteral("الجنس"), _gender},
        {QStringLiteral("صلة القرابة"), _relation},
        {QStringLiteral("الحالة الاجتماعية"), _marital},
    };
    for (const auto& [label, field] : choices) {
        layout->addWidget(fieldLabel(label, column));
        layout->addWidget(field);
        layout->addSpacing(6);
    }
    for (QCheckBox* box : {_head, _pregnant, _lactating}) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(box);
        layout->addLayout(row);
    }
    layout->addSpacing(6);
    layout->addWidget(fieldLabel(QStringLiteral("ملاحظات"), column));
    layout->addWidget(_notes);
    layout->addStretch();
    return column;
}

void AddFamilyPersonDialog::_updateAgeLine() {
    // A date or clock that fails leaves no age line: it is a hint, not a check.
    try {
        // ageLineFromText gives an empty line for text it has no age for, and the label is hidden
        // then.
        const QString line = ageLineFromText(_birthDate->text(), _clock());
        _ageLine->setText(line);
        _ageLine->setVisible(!line.isEmpty());
    } catch (...) {
        _ageLine->hide();
    }
}

// Returns either a draft or an error message, never both; name and id are tested in that order, so
// an empty name is reported before a bad id.
AddFamilyPersonDialog::Outcome AddFamilyPersonDialog::check() const {
    const QString name = _name->text().trimmed();
    const QString nationalId = normalizeDigits(_nationalId->text());
    if (name.isEmpty()) {
        return {std::nullopt, kNameRequired};
    }
    if (!isNationalId(nationalId)) {
        return {std::nullopt, kInvalidNationalId};
    }
    PersonDraft draft;
    draft.name = name;
    draft.nationalId = nationalId;
    // The optional fields always hold a value here, possibly an empty string; no field is left as
    // nullopt.
    draft.birthDate = _birthDate->text().trimmed();
    draft.gender = _gender->value().trimmed();
    draft.maritalStatus = _marital->value().trimmed();
    // A person marked as head always gets the head relation, whatever the relation drop-down
    // shows.
    draft.isHead = _headForced || _head->isChecked();
    draft.relationToHead = draft.isHead ? kHeadRelation : _relation->value().trimmed();
    draft.isPregnant = _pregnant->isChecked();
    draft.isLactating = _lactating->isChecked();
    draft.notes = _notes->text().trimmed();
    return {draft, {}};
}

void AddFamilyPersonDialog::_save() {
    // This covers a click or key that arrives after the save action has started but before
    // busyChanged has disabled the button.
    if (_saveActions->isBusy()) {
        return;
    }
    _actions->guard(this, [this] {
        Outcome outcome = check();
        if (!outcome.draft) {
            MessageBar::show(this, outcome.error);
            return;
        }
        // Without a save action the draft is handed back at once; _finishWith runs before accept()
        // so the finished handler finds the future already settled.
        if (!_saveDraft) {
            _finishWith(std::move(outcome.draft));
            accept();
            return;
        }
        const PersonDraft draft = *outcome.draft;
        // The draft is copied into the callback because outcome dies with this lambda; on failure
        // the dialog stays open and the future stays unsettled.
        _saveActions->run(_saveDraft(draft), this, [this, draft] {
            _finishWith(draft);
            accept();
        });
    });
}

// Escape and the window's close button also come here, so the dialog cannot be dismissed while a
// save is running.
void AddFamilyPersonDialog::reject() {
    if (_saveActions->isBusy()) {
        return;
    }
    QDialog::reject();
}

void AddFamilyPersonDialog::_finishWith(std::optional<PersonDraft> draft) {
    // The first result wins; any later call from finished, from the destructor or from a second
    // save is ignored.
    if (_promise->future().isFinished()) {
        return;
    }
    _promise->addResult(std::move(draft));
    _promise->finish();
}

QFuture<std::optional<PersonDraft>> AddFamilyPersonDialog::edit(QWidget* parent,
                                                                const AddFamilyPersonInput& input,
                                                                Clock clock) {
    // WA_DeleteOnClose frees the dialog once it is closed; the future is taken before show() and
    // stays usable after the dialog is gone.
    auto* dialog = new AddFamilyPersonDialog(input, parent, std::move(clock));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A parent restricts modality to its window; with none, the whole application is blocked.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QFuture<std::optional<PersonDraft>> future = dialog->result();
    dialog->show();
    return future;
}
