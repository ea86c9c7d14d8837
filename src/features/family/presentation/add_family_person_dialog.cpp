#include "src/features/family/presentation/add_family_person_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "src/core/register/option_lists.h"
#include "src/core/utils/age_text.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/theme/button_role.h"

namespace {

constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;

const QString kNameRequired = QStringLiteral("الاسم مطلوب");
const QString kInvalidNationalId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام");

bool isNineDigits(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{9}\\z"));
    return pattern.match(text).hasMatch();
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("fieldLabel", true);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    return label;
}

QLineEdit* lineField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAlignment(kArabicAlignment);
    return field;
}

KeepValueComboBox* dropDown(const QString& objectName, const QStringList& options,
                            QWidget* parent) {
    auto* box = new KeepValueComboBox(options, KeepValueComboBox::Unlisted::Hold, parent);
    box->setObjectName(objectName);
    return box;
}

// Tick boxes read right to left, the box beside the Arabic label's start.
QCheckBox* tick(const QString& objectName, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

// Tab goes through the widgets in this order.
void chainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous) {
            QWidget::setTabOrder(previous, w);
        }
        previous = w;
    }
}

}  // namespace

AddFamilyPersonDialog::AddFamilyPersonDialog(const AddFamilyPersonInput& input, QWidget* parent,
                                             Clock clock)
    : QDialog(parent),
      headForced_(input.headForced),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      promise_(std::make_shared<QPromise<std::optional<PersonDraft>>>()) {
    promise_->start();
    setObjectName(QStringLiteral("addFamilyPersonDialog"));
    setWindowTitle(input.title);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("addPersonTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(input.title);
    title->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("addPersonScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* column = buildColumn();
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);

    cancelButton_ = new QPushButton(QStringLiteral("إلغاء"), this);
    cancelButton_->setObjectName(QStringLiteral("addPersonCancel"));
    setButtonRole(cancelButton_, ButtonRole::Text);
    cancelButton_->setAutoDefault(false);
    saveButton_ = new QPushButton(QStringLiteral("حفظ"), this);
    saveButton_->setObjectName(QStringLiteral("addPersonSave"));
    setButtonRole(saveButton_, ButtonRole::Filled);
    saveButton_->setAutoDefault(false);
    saveButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton_, &QPushButton::clicked, this, &AddFamilyPersonDialog::save);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    // Initial values: the head step's name and id first, else the person's.
    const std::optional<Person>& p = input.person;
    _name->setText(input.initialName.value_or(p ? p->name : QString()));
    _nationalId->setText(input.initialNationalId.value_or(p ? p->nationalId : QString()));
    _birthDate->setText(p ? p->birthDate.value_or(QString()) : QString());
    _gender->setValue(p ? p->gender.value_or(QString()) : QString());
    _marital->setValue(p ? p->maritalStatus.value_or(QString()) : QString());
    _notes->setText(p ? p->notes.value_or(QString()) : QString());
    _relation->setValue(headForced_ ? kHeadRelation
                                    : (p ? p->relationToHead.value_or(QString()) : QString()));
    head_->setChecked(headForced_ || (p && p->isHead));
    pregnant_->setChecked(p && p->isPregnant);
    lactating_->setChecked(p && p->isLactating);
    _relation->setEnabled(!headForced_);
    head_->setEnabled(!headForced_);
    updateAgeLine();

    connect(_birthDate, &QLineEdit::textChanged, this, &AddFamilyPersonDialog::updateAgeLine);
    connect(head_, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            _relation->setValue(kHeadRelation);
        }
    });
    connect(this, &QDialog::finished, this, [this](int code) {
        if (code != QDialog::Accepted) {
            finishWith(std::nullopt);
        }
    });

    chainTabOrder({_name, _nationalId, _birthDate, _gender, _relation, _marital, head_, pregnant_,
                   lactating_, _notes, cancelButton_, saveButton_});
    _name->setFocus();
    // The column keeps its width; the scroll bar, when the screen is short, comes beside it.
    const QMargins m = layout->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scroll->setMinimumWidth(kColumnWidth + scrollBar);
    const int chrome = m.top() + m.bottom() + title->sizeHint().height() +
                       buttons->sizeHint().height() + 2 * layout->spacing();
    resize(kColumnWidth + scrollBar + m.left() + m.right(),
           std::min(760, chrome + column->sizeHint().height()));
}

AddFamilyPersonDialog::~AddFamilyPersonDialog() {
    finishWith(std::nullopt);
}

QWidget* AddFamilyPersonDialog::buildColumn() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("addPersonColumn"));
    column->setFixedWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    _name = lineField(QStringLiteral("addPersonName"), column);
    _nationalId = lineField(QStringLiteral("addPersonNationalId"), column);
    _nationalId->setInputMethodHints(Qt::ImhDigitsOnly);
    _birthDate = lineField(QStringLiteral("addPersonBirthDate"), column);
    _birthDate->setInputMethodHints(Qt::ImhDate);
    ageLine_ = new QLabel(column);
    ageLine_->setObjectName(QStringLiteral("addPersonAgeLine"));
    ageLine_->setTextFormat(Qt::PlainText);
    ageLine_->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    QFont small = ageLine_->font();
    small.setPixelSize(12);
    ageLine_->setFont(small);
    _gender = dropDown(QStringLiteral("addPersonGender"), genderOptions(), column);
    _relation = dropDown(QStringLiteral("addPersonRelation"), relationOptions(), column);
    _marital = dropDown(QStringLiteral("addPersonMarital"), maritalStatusOptions(), column);
    head_ = tick(QStringLiteral("addPersonHead"), kHeadRelation, column);
    pregnant_ = tick(QStringLiteral("addPersonPregnant"), QStringLiteral("حامل"), column);
    lactating_ = tick(QStringLiteral("addPersonLactating"), QStringLiteral("مرضع"), column);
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
    layout->addWidget(ageLine_);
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
    for (QCheckBox* box : {head_, pregnant_, lactating_}) {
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

void AddFamilyPersonDialog::updateAgeLine() {
    try {
        const QString line = ageLineFromText(_birthDate->text(), clock_());
        ageLine_->setText(line);
        ageLine_->setVisible(!line.isEmpty());
    } catch (...) {
        ageLine_->hide();
    }
}

AddFamilyPersonDialog::Outcome AddFamilyPersonDialog::check() const {
    const QString name = _name->text().trimmed();
    const QString nationalId = normalizeDigits(_nationalId->text());
    if (name.isEmpty()) {
        return {std::nullopt, kNameRequired};
    }
    if (!isNineDigits(nationalId)) {
        return {std::nullopt, kInvalidNationalId};
    }
    PersonDraft draft;
    draft.name = name;
    draft.nationalId = nationalId;
    draft.birthDate = _birthDate->text().trimmed();
    draft.gender = _gender->value().trimmed();
    draft.maritalStatus = _marital->value().trimmed();
    draft.isHead = headForced_ || head_->isChecked();
    draft.relationToHead = draft.isHead ? kHeadRelation : _relation->value().trimmed();
    draft.isPregnant = pregnant_->isChecked();
    draft.isLactating = lactating_->isChecked();
    draft.notes = _notes->text().trimmed();
    return {draft, {}};
}

void AddFamilyPersonDialog::save() {
    try {
        Outcome outcome = check();
        if (!outcome.draft) {
            MessageBar::show(this, outcome.error);
            return;
        }
        finishWith(std::move(outcome.draft));
        accept();
    } catch (...) {
        MessageBar::show(this, vasync::failureText(std::current_exception()));
    }
}

void AddFamilyPersonDialog::finishWith(std::optional<PersonDraft> draft) {
    if (promise_->future().isFinished()) {
        return;
    }
    promise_->addResult(std::move(draft));
    promise_->finish();
}

QFuture<std::optional<PersonDraft>> AddFamilyPersonDialog::edit(QWidget* parent,
                                                                const AddFamilyPersonInput& input,
                                                                Clock clock) {
    auto* dialog = new AddFamilyPersonDialog(input, parent, std::move(clock));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    QFuture<std::optional<PersonDraft>> future = dialog->result();
    dialog->show();
    return future;
}
