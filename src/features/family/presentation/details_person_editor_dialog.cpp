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
#include <concepts>

#include "src/core/register/option_lists.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/age_text.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/theme/button_role.h"

namespace {

constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;
constexpr int kDialogWidth = 560;
const QDate kFirstBirthDate(1900, 1, 1);
const QDate kDefaultPickerDate(2000, 1, 1);

// Drops every character but ASCII digits, "/", "." and "-" from whatever is typed or pasted,
// so a stored text with other characters is cleaned on its first edit rather than locked.
class BirthDateCharacters : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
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
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

// Line icons of the two pickers, in the app icons' 24-unit box.
enum class PickerGlyph { calendar, list };

QIcon pickerIcon(PickerGlyph glyph) {
    static const AppColors colors;
    constexpr qreal kRatio = 2.0;
    QPixmap pixmap(QSize(24, 24) * kRatio);
    pixmap.setDevicePixelRatio(kRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.primary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (glyph == PickerGlyph::calendar) {
        p.drawRoundedRect(QRectF(4, 5.5, 16, 14.5), 2, 2);
        p.drawLine(QPointF(4, 10), QPointF(20, 10));
        p.drawLine(QPointF(8.5, 3.5), QPointF(8.5, 7));
        p.drawLine(QPointF(15.5, 3.5), QPointF(15.5, 7));
    } else {
        for (const qreal y : {7.0, 12.0, 17.0}) {
            p.drawPoint(QPointF(5, y));
            p.drawLine(QPointF(9, y), QPointF(19, y));
        }
    }
    return QIcon(pixmap);
}

// A slot body that lets nothing escape into Qt.
template <class F>
auto guarded(F body) {
    // Constrained, so that Qt can tell how many of a signal's arguments the body takes.
    return [body = std::move(body)](
        auto&&... args) requires std::invocable<const F&, decltype(args)...> {
        try {
            body(std::forward<decltype(args)>(args)...);
        } catch (...) {
        }
    };
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("fieldLabel", true);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    return label;
}

QLabel* errorLabel(const QString& objectName, QWidget* parent) {
    static const AppColors colors;
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(colors.error.name()));
    label->hide();
    return label;
}

void setError(QLabel* label, const std::optional<QString>& message) {
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

QLineEdit* textField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAlignment(kArabicAlignment);
    return field;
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
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QPushButton* dialogButton(const QString& text, const QString& objectName, bool filled,
                          QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    setButtonRole(button, filled ? ButtonRole::Filled : ButtonRole::Text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* confirm) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    return row;
}

QLabel* dialogTitle(const QString& text, QWidget* parent) {
    auto* title = new QLabel(parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(text);
    title->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    title->setStyleSheet(QStringLiteral("font-size: 20px;"));
    return title;
}

}  // namespace

DetailsPersonEditorDialog::DetailsPersonEditorDialog(const std::optional<Person>& person,
                                                     const PersonHealthCodes& codes,
                                                     QWidget* parent, Clock clock)
    : QDialog(parent),
      form_(person, codes),
      clock_(std::move(clock)),
      promise_(std::make_shared<QPromise<std::optional<PersonDraft>>>()) {
    promise_->start();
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
    scroll->setWidget(buildForm());

    cancel_ =
        dialogButton(QStringLiteral("إلغاء"), QStringLiteral("detailsPersonCancel"), false, this);
    save_ = dialogButton(QStringLiteral("حفظ"), QStringLiteral("detailsPersonSave"), true, this);
    save_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        try {
            save();
        } catch (...) {
            finishWith(std::nullopt);
            reject();
        }
    });
    connect(this, &QDialog::finished, this, guarded([this] { finishWith(std::nullopt); }));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(title, this));
    layout->addWidget(scroll, 1);
    layout->addLayout(buttonRow(cancel_, save_));
    setFixedWidth(kDialogWidth);
    resize(kDialogWidth, 720);
    refresh();
}

DetailsPersonEditorDialog::~DetailsPersonEditorDialog() {
    finishWith(std::nullopt);
}

QFuture<std::optional<PersonDraft>> DetailsPersonEditorDialog::edit(
    QWidget* parent, const std::optional<Person>& person, const PersonHealthCodes& codes,
    Clock clock) {
    auto* dialog = new DetailsPersonEditorDialog(person, codes, parent, std::move(clock));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QFuture<std::optional<PersonDraft>> future = dialog->result();
    dialog->open();
    return future;
}

QDateTime DetailsPersonEditorDialog::now() const {
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

QWidget* DetailsPersonEditorDialog::buildForm() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailsPersonForm"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    const auto gap = [column] {
        column->addSpacing(8);
    };

    column->addWidget(fieldLabel(QStringLiteral("الاسم"), content));
    _name = textField(QStringLiteral("detailsPersonName"), content);
    _name->setText(form_.name);
    column->addWidget(_name);
    nameError_ = errorLabel(QStringLiteral("detailsPersonNameError"), content);
    column->addWidget(nameError_);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("رقم الهوية (9 أرقام)"), content));
    _nationalId = textField(QStringLiteral("detailsPersonNationalId"), content);
    _nationalId->setInputMethodHints(Qt::ImhDigitsOnly);
    _nationalId->setText(form_.nationalId);
    column->addWidget(_nationalId);
    nationalIdError_ = errorLabel(QStringLiteral("detailsPersonNationalIdError"), content);
    column->addWidget(nationalIdError_);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("تاريخ الميلاد"), content));
    _birthDate = textField(QStringLiteral("detailsPersonBirthDate"), content);
    _birthDate->setPlaceholderText(QStringLiteral("YYYY-MM-DD أو DD-MM-YYYY"));
    _birthDate->setInputMethodHints(Qt::ImhDate | Qt::ImhPreferNumbers);
    _birthDate->setText(form_.birthDate);
    _birthDate->setValidator(new BirthDateCharacters(_birthDate));
    calendarButton_ = new QToolButton(content);
    calendarButton_->setObjectName(QStringLiteral("detailsPersonCalendarButton"));
    calendarButton_->setIcon(pickerIcon(PickerGlyph::calendar));
    calendarButton_->setIconSize(QSize(24, 24));
    calendarButton_->setToolTip(QStringLiteral("اختيار التاريخ"));
    calendarButton_->setAutoRaise(true);
    calendarButton_->setCursor(Qt::PointingHandCursor);
    connect(calendarButton_, &QToolButton::clicked, this, guarded([this] { _pickBirthDate(); }));
    auto* dateRow = new QHBoxLayout;
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->addWidget(_birthDate, 1);
    dateRow->addWidget(calendarButton_);
    column->addLayout(dateRow);
    birthDateError_ = errorLabel(QStringLiteral("detailsPersonBirthDateError"), content);
    column->addWidget(birthDateError_);
    ageLine_ = new QLabel(content);
    ageLine_->setObjectName(QStringLiteral("detailsPersonAgeLine"));
    ageLine_->setTextFormat(Qt::PlainText);
    ageLine_->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    ageLine_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    column->addWidget(ageLine_);
    gap();

    column->addWidget(fieldLabel(QStringLiteral("الجنس"), content));
    gender_ = new KeepValueComboBox(genderOptions(), KeepValueComboBox::Unlisted::Offer, content);
    gender_->setObjectName(QStringLiteral("detailsPersonGender"));
    column->addWidget(gender_);
    gap();

    relationRow_ = new QWidget(content);
    auto* relationLayout = new QVBoxLayout(relationRow_);
    relationLayout->setContentsMargins(0, 0, 0, 0);
    relationLayout->setSpacing(4);
    relationLayout->addWidget(fieldLabel(QStringLiteral("صلة القرابة"), relationRow_));
    relation_ =
        new KeepValueComboBox(relationOptions(), KeepValueComboBox::Unlisted::Offer, relationRow_);
    relation_->setObjectName(QStringLiteral("detailsPersonRelation"));
    relationLayout->addWidget(relation_);
    relationError_ = errorLabel(QStringLiteral("detailsPersonRelationError"), relationRow_);
    relationLayout->addWidget(relationError_);
    column->addWidget(relationRow_);

    maritalRow_ = new QWidget(content);
    auto* maritalLayout = new QVBoxLayout(maritalRow_);
    maritalLayout->setContentsMargins(0, 0, 0, 0);
    maritalLayout->setSpacing(4);
    maritalLayout->addWidget(fieldLabel(QStringLiteral("الحالة الاجتماعية"), maritalRow_));
    marital_ = new KeepValueComboBox(maritalStatusOptions(), KeepValueComboBox::Unlisted::Offer,
                                     maritalRow_);
    marital_->setObjectName(QStringLiteral("detailsPersonMarital"));
    maritalLayout->addWidget(marital_);
    column->addWidget(maritalRow_);
    gap();

    head_ = new QCheckBox(QStringLiteral("رب الأسرة"), content);
    head_->setObjectName(QStringLiteral("detailsPersonHead"));
    column->addWidget(rightAligned(head_, content));

    femaleRow_ = new QWidget(content);
    auto* femaleLayout = new QHBoxLayout(femaleRow_);
    femaleLayout->setContentsMargins(0, 0, 0, 0);
    femaleLayout->addStretch();
    lactating_ = new QCheckBox(QStringLiteral("مرضع"), femaleRow_);
    lactating_->setObjectName(QStringLiteral("detailsPersonLactating"));
    pregnant_ = new QCheckBox(QStringLiteral("حامل"), femaleRow_);
    pregnant_->setObjectName(QStringLiteral("detailsPersonPregnant"));
    femaleLayout->addWidget(lactating_);
    femaleLayout->addWidget(pregnant_);
    column->addWidget(femaleRow_);
    // Tab order follows the reading order, right to left.
    QWidget::setTabOrder(head_, pregnant_);
    QWidget::setTabOrder(pregnant_, lactating_);
    gap();

    for (HealthKind kind : kHealthKinds) {
        column->addWidget(_healthCodeSelector(kind, content));
    }
    gap();

    column->addWidget(fieldLabel(QStringLiteral("ملاحظات"), content));
    _notes = new QPlainTextEdit(content);
    _notes->setObjectName(QStringLiteral("detailsPersonNotes"));
    _notes->setTabChangesFocus(true);
    _notes->setPlainText(form_.notes);
    const int lineHeight = _notes->fontMetrics().lineSpacing();
    _notes->setFixedHeight(2 * lineHeight + 2 * 12 + 4);
    column->addWidget(_notes);
    column->addStretch();

    connect(_name, &QLineEdit::textChanged, this,
            guarded([this](const QString& text) { form_.name = text; }));
    connect(_nationalId, &QLineEdit::textChanged, this,
            guarded([this](const QString& text) { form_.nationalId = text; }));
    connect(_birthDate, &QLineEdit::textChanged, this, guarded([this](const QString& text) {
                form_.birthDate = text;
                refresh();
            }));
    connect(_notes, &QPlainTextEdit::textChanged, this,
            guarded([this] { form_.notes = _notes->toPlainText(); }));
    connect(gender_, &KeepValueComboBox::valueChosen, this, guarded([this](const QString& value) {
                form_.setGender(comboValue(value));
                refresh();
            }));
    connect(relation_, &KeepValueComboBox::valueChosen, this, guarded([this](const QString& value) {
                form_.setRelation(comboValue(value));
                refresh();
            }));
    connect(marital_, &KeepValueComboBox::valueChosen, this, guarded([this](const QString& value) {
                form_.setMaritalStatus(comboValue(value));
                refresh();
            }));
    connect(head_, &QCheckBox::toggled, this, guarded([this](bool on) {
                form_.setHead(on);
                refresh();
            }));
    connect(pregnant_, &QCheckBox::toggled, this,
            guarded([this](bool on) { form_.setPregnant(on); }));
    connect(lactating_, &QCheckBox::toggled, this,
            guarded([this](bool on) { form_.setLactating(on); }));
    return content;
}

QWidget* DetailsPersonEditorDialog::_healthCodeSelector(HealthKind kind, QWidget* parent) {
    const QString key = healthKindKey(kind);
    HealthSelectorWidgets& widgets = health_[static_cast<size_t>(kind)];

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
    pick->setAutoDefault(false);
    details->addWidget(rightAligned(pick, widgets.details));
    widgets.summary = new QLabel(widgets.details);
    widgets.summary->setObjectName(QStringLiteral("detailsPersonSummary") + key);
    widgets.summary->setTextFormat(Qt::PlainText);
    widgets.summary->setWordWrap(true);
    widgets.summary->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    details->addWidget(widgets.summary);
    layout->addWidget(widgets.details);

    connect(widgets.has, &QCheckBox::toggled, this, guarded([this, kind](bool on) {
                form_.setHasKind(kind, on);
                refresh();
            }));
    connect(pick, &QPushButton::clicked, this,
            guarded([this, kind] { _openHealthSelectionDialog(kind); }));
    return selector;
}

void DetailsPersonEditorDialog::_openHealthSelectionDialog(HealthKind kind) {
    // The selector stays in view under its list, whichever way the list was opened.
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("detailsPersonScroll"))) {
        scroll->ensureWidgetVisible(health_[static_cast<size_t>(kind)].details);
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("healthSelectionDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title = QStringLiteral("اختيار ") + healthKindLabel(kind);
    dialog->setWindowTitle(title);

    auto copy = std::make_shared<QStringList>(form_.codes(kind));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);
    layout->addWidget(dialogTitle(title, dialog));
    for (const HealthCodeName& entry : healthKindVocabulary(kind)) {
        auto* box = new QCheckBox(entry.nameAr, dialog);
        box->setObjectName(QStringLiteral("healthCode_") + entry.code);
        box->setChecked(copy->contains(entry.code));
        connect(box, &QCheckBox::toggled, dialog, guarded([copy, code = entry.code](bool on) {
                    if (on && !copy->contains(code)) {
                        copy->append(code);
                    } else if (!on) {
                        copy->removeAll(code);
                    }
                }));
        layout->addWidget(box);
    }
    auto* cancel = dialogButton(QStringLiteral("إلغاء"), QStringLiteral("healthSelectionCancel"),
                                false, dialog);
    auto* confirm = dialogButton(QStringLiteral("اعتماد"), QStringLiteral("healthSelectionConfirm"),
                                 true, dialog);
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addSpacing(8);
    layout->addLayout(buttonRow(cancel, confirm));
    connect(dialog, &QDialog::accepted, this, guarded([this, kind, copy] {
                form_.setCodes(kind, *copy);
                refresh();
            }));
    dialog->setMinimumWidth(360);
    dialog->open();
}

void DetailsPersonEditorDialog::_pickBirthDate() {
    const QDate today = now().date();
    const std::optional<QString> normalized =
        DetailsPersonEditorForm::normalizeBirthDate(form_.birthDate, now());
    QDate initial = normalized && !normalized->isEmpty()
                        ? QDate::fromString(*normalized, QStringLiteral("yyyy-MM-dd"))
                        : kDefaultPickerDate;
    if (initial > today) {
        initial = today;
    }

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("birthDatePickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("تاريخ الميلاد"));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("birthDateCalendar"));
    calendar->setDateRange(kFirstBirthDate, today);
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    auto* cancel = dialogButton(QStringLiteral("إلغاء"), QStringLiteral("birthDatePickerCancel"),
                                false, dialog);
    auto* confirm = dialogButton(QStringLiteral("اختيار"), QStringLiteral("birthDatePickerConfirm"),
                                 true, dialog);
    confirm->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(calendar);
    layout->addLayout(buttonRow(cancel, confirm));
    connect(
        dialog, &QDialog::accepted, this, guarded([this, calendar] {
            _birthDate->setText(calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
        }));
    dialog->open();
}

void DetailsPersonEditorDialog::save() {
    const QDateTime at = now();
    const DetailsPersonEditorForm::Errors errors = form_.validate(at);
    showErrors(errors);
    if (errors.any()) {
        return;
    }
    finishWith(form_.draft(at));
    accept();
}

void DetailsPersonEditorDialog::showErrors(const DetailsPersonEditorForm::Errors& errors) {
    setError(nameError_, errors.name);
    setError(nationalIdError_, errors.nationalId);
    setError(birthDateError_, errors.birthDate);
    setError(relationError_, errors.relation);
}

void DetailsPersonEditorDialog::refresh() {
    const std::optional<QString> birth =
        DetailsPersonEditorForm::normalizeBirthDate(form_.birthDate, now());
    const QString age = birth ? ageLineFromText(*birth, now()) : QString();
    ageLine_->setText(age);
    ageLine_->setVisible(!age.isEmpty());

    gender_->setValue(form_.gender().value_or(QString()));
    relation_->setValue(form_.relation().value_or(QString()));
    marital_->setValue(form_.maritalStatus().value_or(QString()));
    relationRow_->setVisible(!form_.isHead());
    maritalRow_->setVisible(form_.isHead());
    {
        const QSignalBlocker blockHead(head_);
        const QSignalBlocker blockPregnant(pregnant_);
        const QSignalBlocker blockLactating(lactating_);
        head_->setChecked(form_.isHead());
        pregnant_->setChecked(form_.isPregnant());
        lactating_->setChecked(form_.isLactating());
    }
    femaleRow_->setVisible(form_.isFemale());

    for (HealthKind kind : kHealthKinds) {
        HealthSelectorWidgets& widgets = health_[static_cast<size_t>(kind)];
        const QSignalBlocker block(widgets.has);
        widgets.has->setChecked(form_.hasKind(kind));
        widgets.details->setVisible(form_.hasKind(kind));
        widgets.summary->setText(form_.summary(kind));
    }
}

void DetailsPersonEditorDialog::finishWith(std::optional<PersonDraft> draft) {
    if (!promise_ || promise_->future().isFinished()) {
        return;
    }
    promise_->addResult(std::move(draft));
    promise_->finish();
}
