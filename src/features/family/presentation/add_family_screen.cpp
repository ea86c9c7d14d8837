#include "src/features/family/presentation/add_family_screen.h"
#include "src/core/widgets/centred_scroll_column.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/register/option_lists.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/core/theme/button_role.h"

namespace {

constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;
constexpr int kContentWidth = 720;

const QString kAll = QStringLiteral("الكل");
const QString kUnset = QStringLiteral("غير محدد");

const QString kHeadNameRequired = QStringLiteral("يرجى إدخال اسم رب الأسرة");
const QString kInvalidId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام");
const QString kIdTaken = QStringLiteral("رقم الهوية موجود مسبقًا");
const QString kInvalidPhone = QStringLiteral("رقم جوال غير صحيح");
const QString kInvalidAltPhone = QStringLiteral("رقم جوال بديل غير صحيح");

bool isNineDigits(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{9}\\z"));
    return pattern.match(text).hasMatch();
}

bool isPhone(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A0[0-9]{8,10}\\z"));
    return pattern.match(text).hasMatch();
}

// Trimmed; none when empty or one of the texts that stand for no choice.
std::optional<QString> choice(const QString& text, std::initializer_list<QString> none) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    for (const QString& n : none) {
        if (t == n) {
            return std::nullopt;
        }
    }
    return t;
}

QString failureText(const std::exception_ptr& error) {
    return vasync::failureMessage(error);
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
    auto* box = new KeepValueComboBox(options, KeepValueComboBox::Unlisted::Offer, parent);
    box->setObjectName(objectName);
    return box;
}

QLabel* plainLabel(const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    return label;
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

AddFamilyScreen::AddFamilyScreen(vprov::ProviderContainer& container,
                                 std::optional<qint64> familyId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      repository_(container.read(familyRepositoryProvider)),
      editMode_(familyId.has_value()),
      _familyId(familyId) {
    setObjectName(QStringLiteral("addFamilyScreen"));
    setAutoFillBackground(true);
    if (familyId) {
        setProperty("familyId", *familyId);
    }

    appBar_ =
        new AppBar(editMode_ ? QStringLiteral("تعديل عائلة") : QStringLiteral("إضافة عائلة جديدة"),
                   true, this);
    connect(appBar_, &AppBar::backRequested, this, &AddFamilyScreen::_onBackPressed);

    auto* content = buildForm();
    content->setMaximumWidth(kContentWidth);
    QScrollArea* scroll =
        centredScrollColumn(content, QStringLiteral("addFamily"), QMargins(16, 16, 16, 16), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar_);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildSaveBar());

    chainTabOrder({_headName, _headId, _phone, _altPhone, _housing, _work, _typeWork, _displacement,
                   _preAddress, _postAddress});
    if (addPersonButton_) {
        setTabOrder(_postAddress, addPersonButton_);
    }
    setTabOrder(addPersonButton_ ? static_cast<QWidget*>(addPersonButton_) : _postAddress, _notes);
    setTabOrder(_notes, saveButton_);

    setFamilyId(_familyId);
    redraw();
    if (editMode_) {
        _load();
    }
}

AddFamilyScreen::~AddFamilyScreen() = default;

QWidget* AddFamilyScreen::buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("addFamilyForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    _headName = lineField(QStringLiteral("addFamilyHeadName"), form);
    _headId = lineField(QStringLiteral("addFamilyHeadId"), form);
    _headId->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(_headId, &QLineEdit::textChanged, this, &AddFamilyScreen::onHeadIdChanged);
    _phone = lineField(QStringLiteral("addFamilyPhone"), form);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _altPhone = lineField(QStringLiteral("addFamilyAltPhone"), form);
    _altPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _housing = dropDown(QStringLiteral("addFamilyHousing"), housingStatusOptions(), form);
    _work = dropDown(QStringLiteral("addFamilyWork"), workStatusOptions(), form);
    connect(_work, &KeepValueComboBox::valueChosen, this, &AddFamilyScreen::onWorkStatusChosen);
    connect(_housing, &KeepValueComboBox::valueChosen, this, [this] { redraw(); });
    _typeWork = lineField(QStringLiteral("addFamilyTypeWork"), form);
    _displacement =
        dropDown(QStringLiteral("addFamilyDisplacement"), displacementStatusOptions(), form);
    connect(_displacement, &KeepValueComboBox::valueChosen, this, [this] { redraw(); });
    _preAddress = lineField(QStringLiteral("addFamilyPreAddress"), form);
    _postAddress = lineField(QStringLiteral("addFamilyPostAddress"), form);
    _notes = new GrowingTextEdit(2, 4, form);
    _notes->setObjectName(QStringLiteral("addFamilyNotes"));

    const auto addField = [&](const QString& label, QWidget* field) {
        auto* box = new QWidget(form);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(4);
        column->addWidget(fieldLabel(label, box));
        field->setParent(box);
        column->addWidget(field);
        layout->addWidget(box);
        return box;
    };
    addField(QStringLiteral("اسم رب الأسرة *"), _headName);
    addField(QStringLiteral("رقم الهوية"), _headId);
    addField(QStringLiteral("رقم الجوال"), _phone);
    addField(QStringLiteral("رقم جوال بديل"), _altPhone);
    addField(QStringLiteral("حالة السكن"), _housing);
    addField(QStringLiteral("حالة العمل"), _work);
    typeWorkRow_ = addField(QStringLiteral("نوع العمل"), _typeWork);
    typeWorkRow_->setObjectName(QStringLiteral("addFamilyTypeWorkRow"));
    addField(QStringLiteral("حالة النزوح"), _displacement);
    addField(QStringLiteral("عنوان السكن قبل النزوح"), _preAddress);
    addField(QStringLiteral("عنوان السكن بعد النزوح"), _postAddress);
    if (!editMode_) {
        membersSection_ = buildMembersSection(form);
        layout->addWidget(membersSection_);
    }
    addField(QStringLiteral("ملاحظات"), _notes);
    layout->addStretch();
    return form;
}

QWidget* AddFamilyScreen::buildMembersSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("addFamilyMembersSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(8);

    auto* heading = plainLabel(QStringLiteral("addFamilyMembersHeading"), section);
    heading->setText(QStringLiteral("الأفراد"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(16);
    headingFont.setWeight(QFont::Bold);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    addPersonButton_ = new QPushButton(QStringLiteral("+ إضافة فرد"), section);
    addPersonButton_->setObjectName(QStringLiteral("addFamilyAddPerson"));
    addPersonButton_->setCursor(Qt::PointingHandCursor);
    addPersonButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background: #D7E3F7; color: #101C2B; border: none; border-radius: 20px;"
        " padding: 10px 20px; font-weight: 600; }"
        "QPushButton:hover { background: #C9D7EE; }"
        "QPushButton:focus { border: 2px solid #0061A4; padding: 8px 18px; }"
        "QPushButton:disabled { background: #DFE2EB; color: #8B9098; }"));
    connect(addPersonButton_, &QPushButton::clicked, this, &AddFamilyScreen::_onAddPerson);
    headHint_ =
        new Chip(QStringLiteral("أول إضافة يجب أن تكون رب الأسرة"), Chip::Style::Outlined, section);
    headHint_->setObjectName(QStringLiteral("addFamilyHeadHint"));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    actions->addWidget(headHint_);
    actions->addWidget(addPersonButton_);
    layout->addLayout(actions);

    auto* list = new QWidget(section);
    list->setObjectName(QStringLiteral("addFamilyMembersList"));
    membersList_ = new QVBoxLayout(list);
    membersList_->setContentsMargins(0, 0, 0, 0);
    membersList_->setSpacing(8);
    layout->addWidget(list);
    return section;
}

QWidget* AddFamilyScreen::buildSaveBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("addFamilySaveBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral(
        "QWidget#addFamilySaveBar { background: #FDFCFF; border-top: 1px solid #DFE2EB; }"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    saveButton_ = new QPushButton(QStringLiteral("حفظ العائلة"), bar);
    saveButton_->setObjectName(QStringLiteral("addFamilySave"));
    setButtonRole(saveButton_, ButtonRole::Filled);
    saveButton_->setCursor(Qt::PointingHandCursor);
    saveButton_->setMinimumWidth(240);
    connect(saveButton_, &QPushButton::clicked, this, &AddFamilyScreen::_save);
    saveSpinner_ = new BusySpinner(20, saveButton_);
    saveSpinner_->setObjectName(QStringLiteral("addFamilySaveSpinner"));
    saveSpinner_->setColor(Qt::white);
    saveSpinner_->hide();
    layout->addStretch();
    layout->addWidget(saveButton_, 1);
    layout->addStretch();
    return bar;
}

bool AddFamilyScreen::membersHoldHead() const {
    return std::any_of(_members.begin(), _members.end(), [](const Person& p) { return p.isHead; });
}

void AddFamilyScreen::keyPressEvent(QKeyEvent* event) {
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || altLeft) {
        _onBackPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AddFamilyScreen::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::BackButton) {
        _onBackPressed();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// --- loading and the member list ---------------------------------------------------------

void AddFamilyScreen::_load() {
    vasync::whenFinished(
        repository_->getFamily(*_familyId), this, [this](QFuture<std::optional<Family>> f) {
            try {
                const std::optional<Family> family = f.result();
                loaded_ = family;
                if (family) {
                    _headName->setText(family->headName);
                    _headId->setText(family->headId);  // through the digit normaliser
                    _phone->setText(family->phone.value_or(QString()));
                    _altPhone->setText(family->altPhone.value_or(QString()));
                    _housing->setValue(family->housingStatus.value_or(QString()));
                    _displacement->setValue(family->accommodationStatus.value_or(QString()));
                    _work->setValue(family->workStatus.value_or(QString()));
                    _typeWork->setText(family->typeWork.value_or(QString()));
                    _preAddress->setText(family->preDisplacementAddress.value_or(QString()));
                    _postAddress->setText(family->postDisplacementAddress.value_or(QString()));
                    _notes->setText(family->notes.value_or(QString()));
                }
                redraw();
            } catch (...) {
                showMessage(failureText(std::current_exception()));
            }
        });
}

void AddFamilyScreen::setFamilyId(std::optional<qint64> id) {
    _familyId = id;
    membersSub_.cancel();
    _members.clear();
    lastHead_.reset();
    if (id) {
        try {
            membersSub_ = repository_->watchFamilyPersons(*id).listen(
                [this](const QVector<Person>& members) { onMembers(members); },
                [](const std::exception_ptr&) {
                    // The list keeps what it showed; the next write runs it again.
                });
        } catch (...) {
            showMessage(failureText(std::current_exception()));
        }
    }
    redraw();
}

void AddFamilyScreen::onMembers(const QVector<Person>& members) {
    try {
        _members = members;
        // The head fields follow the member list's head whenever it changes (a deleted head's
        // successor included); they stay as they are when no head remains.
        std::optional<std::tuple<qint64, QString, QString>> head;
        for (const Person& p : _members) {
            if (p.isHead) {
                head = std::make_tuple(p.id, p.name, p.nationalId);
                break;
            }
        }
        if (!editMode_ && head && head != lastHead_) {
            _headName->setText(std::get<1>(*head));
            _headId->setText(normalizeDigits(std::get<2>(*head)));
        }
        lastHead_ = head;
        redraw();
    } catch (...) {
        showMessage(failureText(std::current_exception()));
    }
}

void AddFamilyScreen::redraw() {
    const bool hasHead = membersHoldHead();
    _headId->setEnabled(!hasHead);
    const bool working = _work->value().trimmed() == kWorkingStatus;
    if (!working && !_typeWork->text().isEmpty()) {
        _typeWork->clear();
    }
    typeWorkRow_->setVisible(working);
    if (membersSection_) {
        headHint_->setVisible(!hasHead);
        redrawMembers();
    }
}

void AddFamilyScreen::redrawMembers() {
    while (QLayoutItem* item = membersList_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, deleted once whatever signal is running has returned.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    QWidget* list = membersList_->parentWidget();
    QWidget* previous = addPersonButton_;
    if (_members.isEmpty()) {
        auto* empty = new CardFrame(list);
        empty->setObjectName(QStringLiteral("addFamilyNoMembers"));
        auto* layout = new QHBoxLayout(empty);
        layout->setContentsMargins(16, 14, 16, 14);
        auto* text = plainLabel(QStringLiteral("addFamilyNoMembersText"), empty);
        text->setText(QStringLiteral("لا يوجد أفراد مضافون بعد."));
        layout->addWidget(text);
        membersList_->addWidget(empty);
        empty->show();
    }
    for (const Person& member : _members) {
        auto* card = new CardFrame(list);
        card->setObjectName(QStringLiteral("memberCard"));
        card->setProperty("personId", member.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(8, 8, 16, 8);
        row->setSpacing(4);

        auto* edit = new QToolButton(card);
        edit->setObjectName(QStringLiteral("memberEdit"));
        edit->setIcon(appIcon(AppIcon::Edit));
        edit->setIconSize(QSize(20, 20));
        edit->setAutoRaise(true);
        edit->setToolTip(QStringLiteral("تعديل"));
        edit->setCursor(Qt::PointingHandCursor);
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("memberDelete"));
        remove->setIcon(appIcon(AppIcon::Delete, QColor(0xBA, 0x1A, 0x1A)));
        remove->setIconSize(QSize(20, 20));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("حذف"));
        remove->setCursor(Qt::PointingHandCursor);
        connect(edit, &QToolButton::clicked, this, [this, member] { _onEditPerson(member); });
        connect(remove, &QToolButton::clicked, this, [this, member] { _onDeletePerson(member); });

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = plainLabel(QStringLiteral("memberName"), card);
        name->setText(member.name);
        QFont bold = name->font();
        bold.setWeight(QFont::DemiBold);
        name->setFont(bold);
        auto* details = plainLabel(QStringLiteral("memberDetails"), card);
        QString line = member.nationalId + QStringLiteral(" • ") +
                       member.relationToHead.value_or(QStringLiteral("-"));
        if (member.isHead) {
            line += QStringLiteral(" • رب الأسرة");
        }
        details->setText(line);
        details->setProperty("fieldLabel", true);
        texts->addWidget(name);
        texts->addWidget(details);

        // Read from the right: the texts, then the actions at the row's end.
        row->addWidget(remove);
        row->addWidget(edit);
        row->addLayout(texts, 1);
        membersList_->addWidget(card);
        card->show();
        setTabOrder(previous, edit);
        setTabOrder(edit, remove);
        previous = remove;
    }
    setTabOrder(previous, _notes);
}

// --- "+ إضافة فرد" -------------------------------------------------------------------------

void AddFamilyScreen::_onAddPerson() {
    // One head step or editor at a time: a second tap while one runs is ignored.
    if (_addingPerson) {
        return;
    }
    _addingPerson = true;
    addPersonButton_->setEnabled(false);
    try {
        if (membersHoldHead()) {
            addMember();
        } else {
            _headStep();
        }
    } catch (...) {
        showMessage(failureText(std::current_exception()));
        finishAdding();
    }
}

void AddFamilyScreen::finishAdding() {
    _addingPerson = false;
    if (addPersonButton_) {
        addPersonButton_->setEnabled(true);
    }
}

void AddFamilyScreen::_headStep() {
    const QString name = _headName->text().trimmed();
    const QString nationalId = normalizeDigits(_headId->text());
    if (name.isEmpty()) {
        showMessage(kHeadNameRequired);
        finishAdding();
        return;
    }
    if (!isNineDigits(nationalId)) {
        showMessage(kInvalidId);
        finishAdding();
        return;
    }
    const auto onChecked = [this, name, nationalId](QFuture<bool> f) {
        try {
            if (!f.result()) {
                showMessage(kIdTaken);
                finishAdding();
            } else if (_familyId) {
                openHeadEditor(name, nationalId, false);
            } else {
                createFamilyForHead(name, nationalId);
            }
        } catch (...) {
            showMessage(failureText(std::current_exception()));
            finishAdding();
        }
    };
    vasync::whenFinished(repository_->isHeadIdUnique(nationalId, _familyId), this, onChecked);
}

void AddFamilyScreen::createFamilyForHead(const QString& name, const QString& nationalId) {
    const auto onCreated = [this, name, nationalId](QFuture<qint64> f) {
        try {
            setFamilyId(f.result());
        } catch (...) {
            showMessage(QStringLiteral("فشل إنشاء العائلة: ") +
                        failureText(std::current_exception()));
            finishAdding();
            return;
        }
        showMessage(QStringLiteral("تم إنشاء العائلة"));
        try {
            openHeadEditor(name, nationalId, true);
        } catch (...) {
            showMessage(failureText(std::current_exception()));
            finishAdding();
        }
    };
    vasync::whenFinished(repository_->createFamilyOnly(headStepDraft()), this, onCreated);
}

void AddFamilyScreen::openHeadEditor(const QString& name, const QString& nationalId,
                                     bool createdNow) {
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة ربّ الأسرة");
    input.initialName = name;
    input.initialNationalId = nationalId;
    input.headForced = true;
    vasync::whenFinished(
        openEditor(input), this, [this, createdNow](QFuture<std::optional<PersonDraft>> f) {
            try {
                const std::optional<PersonDraft> draft = f.result();
                if (draft) {
                    savePerson(*draft, std::nullopt, QStringLiteral("تم حفظ ربّ الأسرة"),
                               [this] { finishAdding(); });
                } else if (createdNow) {
                    _deleteFamilyAndResetIfExists(false, [this] { finishAdding(); });
                } else {
                    finishAdding();
                }
            } catch (...) {
                showMessage(failureText(std::current_exception()));
                finishAdding();
            }
        });
}

void AddFamilyScreen::addMember() {
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة فرد");
    vasync::whenFinished(openEditor(input), this, [this](QFuture<std::optional<PersonDraft>> f) {
        try {
            const std::optional<PersonDraft> draft = f.result();
            if (!draft) {
                finishAdding();
                return;
            }
            savePerson(*draft, std::nullopt, QStringLiteral("تم حفظ بيانات الفرد"),
                       [this] { finishAdding(); });
        } catch (...) {
            showMessage(failureText(std::current_exception()));
            finishAdding();
        }
    });
}

void AddFamilyScreen::_onEditPerson(const Person& member) {
    try {
        AddFamilyPersonInput input;
        input.title =
            member.isHead ? QStringLiteral("تعديل ربّ الأسرة") : QStringLiteral("تعديل فرد");
        input.person = member;
        input.headForced = member.isHead;
        const qint64 personId = member.id;
        vasync::whenFinished(
            openEditor(input), this, [this, personId](QFuture<std::optional<PersonDraft>> f) {
                try {
                    const std::optional<PersonDraft> draft = f.result();
                    if (draft && _familyId) {
                        savePerson(*draft, personId, QStringLiteral("تم تحديث بيانات الفرد"), {});
                    }
                } catch (...) {
                    showMessage(failureText(std::current_exception()));
                }
            });
    } catch (...) {
        showMessage(failureText(std::current_exception()));
    }
}

void AddFamilyScreen::_onDeletePerson(const Person& member) {
    const qint64 personId = member.id;
    const auto onDeleted = [this](QFuture<void> f) {
        try {
            f.waitForFinished();
            showMessage(QStringLiteral("تم الحذف"));
        } catch (...) {
            showMessage(QStringLiteral("فشل الحذف: ") + failureText(std::current_exception()));
        }
    };
    const auto onAnswer = [this, personId, onDeleted](QFuture<bool> answer) {
        try {
            if (answer.result()) {
                vasync::whenFinished(repository_->deletePerson(personId), this, onDeleted);
            }
        } catch (...) {
            showMessage(QStringLiteral("فشل الحذف: ") + failureText(std::current_exception()));
        }
    };
    try {
        vasync::whenFinished(
            ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الحذف"),
                                    QStringLiteral("هل تريد حذف هذا الفرد؟"), QStringLiteral("حذف"),
                                    QStringLiteral("إلغاء")),
            this, onAnswer);
    } catch (...) {
        showMessage(failureText(std::current_exception()));
    }
}

void AddFamilyScreen::savePerson(const PersonDraft& draft, std::optional<qint64> editingPersonId,
                                 const QString& successMessage, std::function<void()> then) {
    const auto done = [then] {
        if (then) {
            then();
        }
    };
    if (!_familyId) {
        done();
        return;
    }
    const auto onSaved = [this, draft, successMessage, done](QFuture<void> f) {
        try {
            f.waitForFinished();
            if (draft.isHead) {
                _headName->setText(draft.name);
                _headId->setText(normalizeDigits(draft.nationalId));
            }
            showMessage(successMessage);
        } catch (...) {
            showMessage(failureText(std::current_exception()));
        }
        done();
    };
    vasync::whenFinished(repository_->savePerson(draft, *_familyId, editingPersonId), this,
                         onSaved);
}

// --- save, back and roll-back ----------------------------------------------------------------

void AddFamilyScreen::_save() {
    if (_saving) {
        return;
    }
    try {
        const QString headId = normalizeDigits(_headId->text());
        const QString phone = normalizeDigits(_phone->text());
        const QString altPhone = normalizeDigits(_altPhone->text());
        if (_headName->text().trimmed().isEmpty()) {
            showMessage(kHeadNameRequired);
            return;
        }
        if (!isNineDigits(headId)) {
            showMessage(kInvalidId);
            return;
        }
        if (!phone.isEmpty() && !isPhone(phone)) {
            showMessage(kInvalidPhone);
            return;
        }
        if (!altPhone.isEmpty() && !isPhone(altPhone)) {
            showMessage(kInvalidAltPhone);
            return;
        }
        const FamilyDraft draft = saveDraft();
        setSaving(true);
        const auto onSaved = [this](const QString& message) {
            setSaving(false);
            closeScreen(message);
        };
        const auto onFailed = [this] {
            showMessage(failureText(std::current_exception()));
            setSaving(false);
        };
        if (!_familyId) {
            const auto onCreated = [this, onSaved, onFailed](QFuture<qint64> f) {
                try {
                    _familyId = f.result();
                    onSaved(QStringLiteral("تم حفظ العائلة"));
                } catch (...) {
                    onFailed();
                }
            };
            vasync::whenFinished(repository_->createFamilyOnly(draft), this, onCreated);
        } else {
            const auto onUpdated = [onSaved, onFailed](QFuture<void> f) {
                try {
                    f.waitForFinished();
                    onSaved(QStringLiteral("تم تحديث العائلة"));
                } catch (...) {
                    onFailed();
                }
            };
            vasync::whenFinished(repository_->updateFamily(draft, *_familyId), this, onUpdated);
        }
    } catch (...) {
        showMessage(failureText(std::current_exception()));
        setSaving(false);
    }
}

void AddFamilyScreen::_onBackPressed() {
    if (askingBack_ || closing_) {
        return;
    }
    try {
        if (editMode_ || !_familyId || membersHoldHead()) {
            closeScreen();
            return;
        }
        askingBack_ = true;
        vasync::whenFinished(
            ConfirmDialog::askAsync(
                this, QString(),
                QStringLiteral("لم يتم حفظ ربّ الأسرة. هل تريد الإلغاء والتراجع عن إنشاء العائلة؟"),
                QStringLiteral("نعم"), QStringLiteral("متابعة")),
            this, [this](QFuture<bool> answer) {
                const bool yes = answer.result();
                askingBack_ = false;
                if (yes) {
                    _deleteFamilyAndResetIfExists(true);
                }
            });
    } catch (...) {
        askingBack_ = false;
        showMessage(failureText(std::current_exception()));
    }
}

void AddFamilyScreen::_deleteFamilyAndResetIfExists(bool closeAfter, std::function<void()> then) {
    const auto done = [then] {
        if (then) {
            then();
        }
    };
    if (!_familyId) {
        if (closeAfter) {
            closeScreen();
        }
        done();
        return;
    }
    const auto onDeleted = [this, closeAfter, done](QFuture<int> f) {
        try {
            f.waitForFinished();
            setFamilyId(std::nullopt);
            clearFields();
            redraw();
            if (closeAfter) {
                closeScreen(QStringLiteral("تم التراجع عن إنشاء العائلة"));
            } else {
                showMessage(QStringLiteral("تم التراجع عن إنشاء العائلة"));
            }
        } catch (...) {
            showMessage(QStringLiteral("فشل التراجع: ") + failureText(std::current_exception()));
        }
        done();
    };
    vasync::whenFinished(repository_->deleteFamily(*_familyId), this, onDeleted);
}

// --- helpers ---------------------------------------------------------------------------------

void AddFamilyScreen::onHeadIdChanged(const QString& text) {
    const QString normalized = normalizeDigits(text);
    if (normalized == text) {
        return;
    }
    const int caret = std::clamp(_headId->cursorPosition(), 0, static_cast<int>(normalized.size()));
    _headId->setText(normalized);
    _headId->setCursorPosition(caret);
}

void AddFamilyScreen::onWorkStatusChosen(const QString& value) {
    if (value.trimmed() != kWorkingStatus) {
        _typeWork->clear();
    }
    redraw();
}

void AddFamilyScreen::clearFields() {
    for (QLineEdit* field :
         {_headName, _headId, _phone, _altPhone, _typeWork, _preAddress, _postAddress}) {
        field->clear();
    }
    for (KeepValueComboBox* box : {_housing, _work, _displacement}) {
        box->setValue(QString());
    }
    _notes->clear();
}

void AddFamilyScreen::setSaving(bool saving) {
    _saving = saving;
    saveButton_->setEnabled(!saving);
    saveButton_->setText(saving ? QString() : QStringLiteral("حفظ العائلة"));
    saveSpinner_->setVisible(saving);
    if (saving) {
        saveSpinner_->move((saveButton_->width() - saveSpinner_->width()) / 2,
                           (saveButton_->height() - saveSpinner_->height()) / 2);
    }
}

FamilyDraft AddFamilyScreen::headStepDraft() const {
    FamilyDraft d;
    d.headName = _headName->text().trimmed();
    d.headId = normalizeDigits(_headId->text());
    d.phone = normalizeDigits(_phone->text());
    d.altPhone = normalizeDigits(_altPhone->text());
    d.housingStatus = choice(_housing->value(), {kAll});
    d.accommodationStatus = choice(_displacement->value(), {kAll});
    d.workStatus = choice(_work->value(), {kAll});
    d.typeWork = _typeWork->text().trimmed();
    d.preDisplacementAddress = _preAddress->text().trimmed();
    d.postDisplacementAddress = _postAddress->text().trimmed();
    d.notes = _notes->text().trimmed();
    return d;
}

FamilyDraft AddFamilyScreen::saveDraft() const {
    FamilyDraft d = headStepDraft();
    d.accommodationStatus = choice(_displacement->value(), {kUnset});
    // Columns the form does not show keep what the loaded family held.
    if (loaded_) {
        d.campName = loaded_->campName;
        d.representativeName = loaded_->representativeName;
    }
    return d;
}

void AddFamilyScreen::showMessage(const QString& text) {
    MessageBar::show(this, text);
}

QFuture<std::optional<PersonDraft>> AddFamilyScreen::openEditor(const AddFamilyPersonInput& input) {
    if (personEditor_) {
        return personEditor_(this, input);
    }
    return AddFamilyPersonDialog::edit(this, input);
}

void AddFamilyScreen::closeScreen(const std::optional<QString>& message) {
    const auto router = container_.read(appRouterProvider);
    if (router->currentPage() == this) {
        closing_ = router->pop();
    }
    // The message outlives this screen on the page it returns to.
    if (message) {
        QWidget* below = router->currentPage();
        MessageBar::show(below && below != this ? below : this, *message);
    }
}
