/*
 * Add and edit family form: the head's name and national id, phones, housing, work, displacement,
 * addresses and notes in a centred scrolling column, with a save bar fixed below it and, for a new
 * family only, a member list with "+ إضافة فرد". Three ScreenActionRunners split the work:
 * _saveActions runs the final save and its busy flag drives the save button's spinner,
 * _addPersonActions runs the whole add-person chain, and _actions runs loading, member edits,
 * deletes and the back question. In new mode the first add checks the head fields, has the
 * repository check the id is unique, creates the family row, then opens the person editor with the
 * head forced; cancelling that editor deletes the row again. _setFamilyId replaces the member
 * watch, and _redraw recomputes the head-id lock, the work-type row and the member cards from the
 * current fields and list.
 */
#include "src/features/family/presentation/add_family_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/register/option_lists.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/family/application/family_repository_providers.h"

namespace {

constexpr int kContentWidth = 720;

// Texts that stand for no choice: _headStepDraft drops kAll from all three drop-downs, and
// _saveDraft then drops kUnset from the displacement one.
const QString kAll = QStringLiteral("الكل");
const QString kUnset = QStringLiteral("غير محدد");

const QString kHeadNameRequired = QStringLiteral("يرجى إدخال اسم رب الأسرة");
const QString kInvalidId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام");
const QString kIdTaken = QStringLiteral("رقم الهوية موجود مسبقًا");
const QString kInvalidPhone = QStringLiteral("رقم جوال غير صحيح");
const QString kInvalidAltPhone = QStringLiteral("رقم جوال بديل غير صحيح");
const QString kRolledBack = QStringLiteral("تم التراجع عن إنشاء العائلة");

// Trimmed; none when empty or one of the texts that stand for no choice.
std::optional<QString> choice(const QString& text, std::initializer_list<QString> none) {
    // Trimmed before comparing, so " الكل " counts as no choice too; for example choice("  x ",
    // {kAll}) gives "x".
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

}  // namespace

// The repository is read from the container once, and edit mode is fixed for the screen's life by
// whether an id was given; creating a family later does not turn on edit mode.
AddFamilyScreen::AddFamilyScreen(vprov::ProviderContainer& container,
                                 std::optional<qint64> familyId, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _repository(container.read(familyRepositoryProvider)),
      _editMode(familyId.has_value()),
      _saveActions(new ScreenActionRunner(this)),
      _addPersonActions(new ScreenActionRunner(this)),
      _actions(new ScreenActionRunner(this)),
      _familyId(familyId) {
    setObjectName(QStringLiteral("addFamilyScreen"));
    setAutoFillBackground(true);
    if (familyId) {
        // Set only when the screen opens on an existing family; a family row created later by the
        // head step does not set it.
        setProperty("familyId", *familyId);
    }

    _appBar =
        new AppBar(_editMode ? QStringLiteral("تعديل عائلة") : QStringLiteral("إضافة عائلة جديدة"),
                   true, this);
    connect(_appBar, &AppBar::backRequested, this, &AddFamilyScreen::_onBackPressed);

    // Builds every field before the layout and the tab chain below, which need their pointers.
    auto* content = _buildForm();
    content->setMaximumWidth(kContentWidth);
    QScrollArea* scroll =
        centredScrollColumn(content, QStringLiteral("addFamily"), QMargins(16, 16, 16, 16), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_appBar);
    layout->addWidget(scroll, 1);
    // Outside the scroll area, so the save button stays in view however long the form grows.
    layout->addWidget(_buildSaveBar());

    // "+ إضافة فرد" stays enabled while its chain runs (a tap then is ignored): disabling it would
    // move the focus it holds on to the next field and scroll the form there, and the focus
    // could not come back to it when the editor closes.
    connect(_saveActions, &vasync::ActionRunner::busyChanged, this, &AddFamilyScreen::_setSaving);

    // The add button only in new-family mode; the chain steps over it otherwise.
    chainTabOrder({_headName, _headId, _phone, _altPhone, _housing, _work, _typeWork, _displacement,
                   _preAddress, _postAddress, _addPersonButton, _notes, _saveButton});

    // Starts the member watch when editing; for a new family it only clears the list and redraws,
    // so the empty-list card shows at once.
    _setFamilyId(_familyId);
    _redraw();
    if (_editMode) {
        _load();
    }
}

AddFamilyScreen::~AddFamilyScreen() = default;

// True from the first step of the final save until its result has been handled.
bool AddFamilyScreen::isSaving() const {
    return _saveActions->isBusy();
}

// True over the whole add-person chain, from the tap to the last save or roll-back.
bool AddFamilyScreen::isAddingPerson() const {
    return _addPersonActions->isBusy();
}

// Each field is created first, then wrapped by addField in a labelled box; the order of the
// addField calls is the order on screen.
QWidget* AddFamilyScreen::_buildForm() {
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("addFamilyForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    constexpr auto kOffer = KeepValueComboBox::Unlisted::Offer;
    _headName = lineField(QStringLiteral("addFamilyHeadName"), form);
    _headId = lineField(QStringLiteral("addFamilyHeadId"), form);
    _headId->setInputMethodHints(Qt::ImhDigitsOnly);
    // Every edit of the id field goes through the digit normaliser, including text set by code.
    connect(_headId, &QLineEdit::textChanged, this, &AddFamilyScreen::_onHeadIdChanged);
    _phone = lineField(QStringLiteral("addFamilyPhone"), form);
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _altPhone = lineField(QStringLiteral("addFamilyAltPhone"), form);
    _altPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _housing = dropDown(QStringLiteral("addFamilyHousing"), housingStatusOptions(), kOffer, form);
    _work = dropDown(QStringLiteral("addFamilyWork"), workStatusOptions(), kOffer, form);
    // A work choice clears the work type when it is not the working status; housing and
    // displacement choices only redraw.
    connect(_work, &KeepValueComboBox::valueChosen, this, &AddFamilyScreen::_onWorkStatusChosen);
    connect(_housing, &KeepValueComboBox::valueChosen, this, [this] { _redraw(); });
    _typeWork = lineField(QStringLiteral("addFamilyTypeWork"), form);
    _displacement = dropDown(QStringLiteral("addFamilyDisplacement"), displacementStatusOptions(),
                             kOffer, form);
    connect(_displacement, &KeepValueComboBox::valueChosen, this, [this] { _redraw(); });
    _preAddress = lineField(QStringLiteral("addFamilyPreAddress"), form);
    _postAddress = lineField(QStringLiteral("addFamilyPostAddress"), form);
    _notes = new GrowingTextEdit(2, 4, form);
    _notes->setObjectName(QStringLiteral("addFamilyNotes"));

    // Reparents the field into a box with its label above it and returns the box, so a whole row
    // can be hidden at once.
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
    // Kept so _redraw can hide the label and the field together when the work status is not the
    // working one.
    _typeWorkRow = addField(QStringLiteral("نوع العمل"), _typeWork);
    _typeWorkRow->setObjectName(QStringLiteral("addFamilyTypeWorkRow"));
    addField(QStringLiteral("حالة النزوح"), _displacement);
    addField(QStringLiteral("عنوان السكن قبل النزوح"), _preAddress);
    addField(QStringLiteral("عنوان السكن بعد النزوح"), _postAddress);
    // Only a new family gets the member section; in edit mode _membersSection stays null and
    // _redraw skips the member list.
    if (!_editMode) {
        _membersSection = _buildMembersSection(form);
        layout->addWidget(_membersSection);
    }
    addField(QStringLiteral("ملاحظات"), _notes);
    layout->addStretch();
    return form;
}

// Heading, then the hint chip and add button in one row, then a list widget whose layout
// _redrawMembers empties and refills.
QWidget* AddFamilyScreen::_buildMembersSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QStringLiteral("addFamilyMembersSection"));
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(8);

    auto* heading = plainLabel(QStringLiteral("addFamilyMembersHeading"), section);
    heading->setText(QStringLiteral("الأفراد"));
    setFontSize(heading, 16, QFont::Bold);
    layout->addWidget(heading);

    _addPersonButton = roleButton(QStringLiteral("addFamilyAddPerson"),
                                  QStringLiteral("+ إضافة فرد"), ButtonRole::Tonal, section);
    connect(_addPersonButton, &QPushButton::clicked, this, &AddFamilyScreen::_onAddPerson);
    // Shown by _redraw only while no member is the head.
    _headHint =
        new Chip(QStringLiteral("أول إضافة يجب أن تكون رب الأسرة"), Chip::Style::Outlined, section);
    _headHint->setObjectName(QStringLiteral("addFamilyHeadHint"));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    actions->addWidget(_headHint);
    actions->addWidget(_addPersonButton);
    layout->addLayout(actions);

    auto* list = new QWidget(section);
    list->setObjectName(QStringLiteral("addFamilyMembersList"));
    _membersList = new QVBoxLayout(list);
    _membersList->setContentsMargins(0, 0, 0, 0);
    _membersList->setSpacing(8);
    layout->addWidget(list);
    return section;
}

QWidget* AddFamilyScreen::_buildSaveBar() {
    // Its background and top border come from the application's stylesheet.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("addFamilySaveBar"));
    bar->setProperty(MessageBar::kBottomBarProperty, true);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    _saveButton = roleButton(QStringLiteral("addFamilySave"), QStringLiteral("حفظ العائلة"),
                             ButtonRole::Filled, bar);
    _saveButton->setMinimumWidth(240);
    connect(_saveButton, &QPushButton::clicked, this, &AddFamilyScreen::_save);
    // A child of the button, so it draws over it; _setSaving centres it while the label is
    // blanked.
    _saveSpinner = new BusySpinner(20, _saveButton);
    _saveSpinner->setObjectName(QStringLiteral("addFamilySaveSpinner"));
    _saveSpinner->setColor(appColors().onPrimary);
    _saveSpinner->hide();
    layout->addStretch();
    layout->addWidget(_saveButton, 1);
    layout->addStretch();
    return bar;
}

// True when any member is the head; an empty list gives false. It decides the head-id lock, the
// hint, which add branch runs and whether back asks first.
bool AddFamilyScreen::membersHoldHead() const {
    return std::any_of(_members.begin(), _members.end(), [](const Person& p) { return p.isHead; });
}

void AddFamilyScreen::keyPressEvent(QKeyEvent* event) {
    // Escape, the platform back key and Alt+Left all go to the same back handling; other keys keep
    // the default.
    const bool altLeft = event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || altLeft) {
        _onBackPressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AddFamilyScreen::mouseReleaseEvent(QMouseEvent* event) {
    // The mouse's back button is treated like the back key.
    if (event->button() == Qt::BackButton) {
        _onBackPressed();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// --- loading and the member list ---------------------------------------------------------

void AddFamilyScreen::_load() {
    // When the family is missing, _loaded is empty and the fields stay as they were. The redraw
    // comes after every field, so a loaded work type is cleared unless the loaded work status is
    // the working one.
    _actions->run(
        _repository->getFamily(*_familyId), this, [this](const std::optional<Family>& family) {
            _loaded = family;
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
            _redraw();
        });
}

// The old subscription is cancelled before the list is cleared, so rows of the previous family
// cannot arrive after it; _lastHead is reset so the first head of the new family fills the head
// fields.
void AddFamilyScreen::_setFamilyId(std::optional<qint64> id) {
    _familyId = id;
    _membersSub.cancel();
    _members.clear();
    _lastHead.reset();
    if (id) {
        _actions->guard(this, [this, id] {
            // A watch error is swallowed, so the member list keeps the rows it already shows.
            _membersSub = _repository->watchFamilyPersons(*id).listen(
                [this](const QVector<Person>& members) { _onMembers(members); },
                [](const std::exception_ptr&) {
                    // The list keeps what it showed; the next write runs it again.
                });
        });
    }
    _redraw();
}

// Replaces the whole member list on each report from the watch, then redraws the cards.
void AddFamilyScreen::_onMembers(const QVector<Person>& members) {
    _actions->guard(this, [this, &members] {
        _members = members;
        // The head fields follow the member list's head whenever it changes (a deleted head's
        // successor included); they stay as they are when no head remains.
        std::optional<std::tuple<qint64, QString, QString>> head;
        for (const Person& p : _members) {
            if (p.isHead) {
                // The tuple holds the head's id, name and national id, so a change to any one of
                // them counts as a new head; only the first head found is used.
                head = std::make_tuple(p.id, p.name, p.nationalId);
                break;
            }
        }
        // Edit mode never writes the head fields from the member list; a head that is merely
        // unchanged leaves any typing there alone.
        if (!_editMode && head && head != _lastHead) {
            _headName->setText(std::get<1>(*head));
            _headId->setText(normalizeDigits(std::get<2>(*head)));
        }
        _lastHead = head;
        _redraw();
    });
}

// While a member is the head, the id field is locked because its text follows that member.
void AddFamilyScreen::_redraw() {
    const bool hasHead = membersHoldHead();
    _headId->setEnabled(!hasHead);
    const bool working = _work->value().trimmed() == kWorkingStatus;
    // The work type is cleared as well as hidden, so a hidden value cannot reach the saved draft.
    if (!working && !_typeWork->text().isEmpty()) {
        _typeWork->clear();
    }
    _typeWorkRow->setVisible(working);
    if (_membersSection) {
        _headHint->setVisible(!hasHead);
        _redrawMembers();
    }
}

// Rebuilds every card on each call; nothing is updated in place.
void AddFamilyScreen::_redrawMembers() {
    QWidget* list = _membersList->parentWidget();
    // A member's button that has the focus (its editor has just closed) hands it on to the same
    // button of the rebuilt card. Parked on the list meanwhile: a focused button that goes
    // would pass the focus on to the next field and scroll the form to it.
    QString focusedButton;
    std::optional<qint64> focusedPerson;
    // The window's own: while an editor over it is still closing, the window is not active.
    if (QWidget* focused = window()->focusWidget(); focused && list->isAncestorOf(focused)) {
        focusedButton = focused->objectName();
        // Cards carry their person's id, so the focus can find the same person's card after the
        // rebuild.
        if (QWidget* card = focused->parentWidget(); card && card->property("personId").isValid()) {
            focusedPerson = card->property("personId").toLongLong();
        }
        list->setFocus(Qt::OtherFocusReason);
    }
    // takeAt(0) until empty removes every item, the empty-list card included.
    while (QLayoutItem* item = _membersList->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, deleted once whatever signal is running has returned.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The tab chain runs from the add button through each card's edit and delete buttons to the
    // notes.
    QWidget* previous = _addPersonButton;
    // If the focused card's person is gone, after a delete for example, the focus lands on the add
    // button.
    QWidget* focusTo = focusedButton.isEmpty() ? nullptr : _addPersonButton;
    // With no members, a single placeholder card takes the place of the list.
    if (_members.isEmpty()) {
        auto* empty = new CardFrame(list);
        empty->setObjectName(QStringLiteral("addFamilyNoMembers"));
        auto* layout = new QHBoxLayout(empty);
        layout->setContentsMargins(16, 14, 16, 14);
        auto* text = plainLabel(QStringLiteral("addFamilyNoMembersText"), empty);
        text->setText(QStringLiteral("لا يوجد أفراد مضافون بعد."));
        layout->addWidget(text);
        _membersList->addWidget(empty);
        empty->show();
    }
    for (const Person& member : _members) {
        auto* card = new CardFrame(list);
        card->setObjectName(QStringLiteral("memberCard"));
        card->setProperty("personId", member.id);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(8, 8, 16, 8);
        row->setSpacing(4);

        QToolButton* edit = iconButton(QStringLiteral("memberEdit"), AppIcon::Edit,
                                       QStringLiteral("تعديل"), card, 20);
        QToolButton* remove = iconButton(QStringLiteral("memberDelete"), AppIcon::Delete,
                                         QStringLiteral("حذف"), card, 20, appColors().error);
        // The member is copied into each handler, so a button acts on the row as it was when
        // drawn.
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
        // The id is isolated left to right and Latin runs in the relation are isolated; a missing
        // relation shows "-".
        QString line = ltrIsolate(member.nationalId) + QStringLiteral(" • ") +
                       isolateLatinRuns(member.relationToHead.value_or(QStringLiteral("-")));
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
        _membersList->addWidget(card);
        card->show();
        setTabOrder(previous, edit);
        setTabOrder(edit, remove);
        previous = remove;
        // An empty focusedPerson never equals an id, so the focus only moves to a card when one of
        // its buttons held it.
        if (focusedPerson == member.id) {
            // Any focused button of the card other than delete is taken to be its edit button.
            focusTo = focusedButton == remove->objectName() ? remove : edit;
        }
    }
    // With no cards this links the add button straight to the notes.
    setTabOrder(previous, _notes);
    if (focusTo) {
        focusTo->setFocus(Qt::OtherFocusReason);
    }
}

// --- "+ إضافة فرد" -------------------------------------------------------------------------
// Every step from the tap to the last save or roll-back runs on _addPersonActions, each one
// started from the one before, so its busy flag spans the whole chain.

void AddFamilyScreen::_onAddPerson() {
    // One head step or editor at a time: a second tap while one runs is ignored.
    if (_addPersonActions->isBusy()) {
        return;
    }
    // The first add must make the head; once any member is the head, each later add is a plain
    // member.
    _addPersonActions->guard(this, [this] {
        if (membersHoldHead()) {
            _addMember();
        } else {
            _headStep();
        }
    });
}

// The head step first checks the screen's own head name and id; either message ends the chain
// before anything is written.
void AddFamilyScreen::_headStep() {
    const QString name = _headName->text().trimmed();
    const QString nationalId = normalizeDigits(_headId->text());
    if (name.isEmpty()) {
        _showMessage(kHeadNameRequired);
        return;
    }
    if (!isNationalId(nationalId)) {
        _showMessage(kInvalidId);
        return;
    }
    // With the id taken nothing goes further; with a family row already present the editor opens
    // on it, otherwise a row is created first.
    const auto onChecked = [this, name, nationalId](bool unique) {
        if (!unique) {
            _showMessage(kIdTaken);
        } else if (_familyId) {
            _openHeadEditor(name, nationalId, false);
        } else {
            _createFamilyForHead(name, nationalId);
        }
    };
    // Uniqueness is checked against _familyId, which is empty before the family exists.
    _addPersonActions->run(_repository->isHeadIdUnique(nationalId, _familyId), this, onChecked);
}

// The family row is created from the current fields before the head exists, because _personSaver
// writes nothing without a family id.
void AddFamilyScreen::_createFamilyForHead(const QString& name, const QString& nationalId) {
    const auto onCreated = [this, name, nationalId](qint64 familyId) {
        _setFamilyId(familyId);
        _showMessage(QStringLiteral("تم إنشاء العائلة"));
        // Passes true so that cancelling this editor rolls the new family back.
        _openHeadEditor(name, nationalId, true);
    };
    _addPersonActions->run(_repository->createFamilyOnly(_headStepDraft()), this, onCreated,
                           QStringLiteral("فشل إنشاء العائلة: "));
}

// Prefills the editor with the screen's name and id and forces the head tick; the saver writes a
// new person.
void AddFamilyScreen::_openHeadEditor(const QString& name, const QString& nationalId,
                                      bool createdNow) {
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة ربّ الأسرة");
    input.initialName = name;
    input.initialNationalId = nationalId;
    input.headForced = true;
    input.save = _personSaver(std::nullopt);
    _addPersonActions->run(_openEditor(input), this,
                           [this, createdNow](const std::optional<PersonDraft>& draft) {
                               if (draft) {
                                   _onPersonSaved(*draft, QStringLiteral("تم حفظ ربّ الأسرة"));
                               } else if (createdNow) {
                                   // Runs on the add runner, so the roll-back stays inside the
                                   // same busy chain; the screen stays open and the fields are
                                   // cleared.
                                   _deleteFamilyAndResetIfExists(*_addPersonActions, false);
                               }
                           });
}

// A plain member: no prefill and no forced head.
void AddFamilyScreen::_addMember() {
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة فرد");
    input.save = _personSaver(std::nullopt);
    _addPersonActions->run(_openEditor(input), this,
                           [this](const std::optional<PersonDraft>& draft) {
                               if (draft) {
                                   _onPersonSaved(*draft, QStringLiteral("تم حفظ بيانات الفرد"));
                               }
                           });
}

// Runs on _actions rather than the add chain; the saver updates this member's row, and a head
// stays forced as head.
void AddFamilyScreen::_onEditPerson(const Person& member) {
    _actions->guard(this, [this, &member] {
        AddFamilyPersonInput input;
        input.title =
            member.isHead ? QStringLiteral("تعديل ربّ الأسرة") : QStringLiteral("تعديل فرد");
        input.person = member;
        input.headForced = member.isHead;
        input.save = _personSaver(member.id);
        _actions->run(_openEditor(input), this, [this](const std::optional<PersonDraft>& draft) {
            if (draft) {
                _onPersonSaved(*draft, QStringLiteral("تم تحديث بيانات الفرد"));
            }
        });
    });
}

// Asks first and deletes only on yes; the card is not removed here but goes when the member watch
// next reports.
void AddFamilyScreen::_onDeletePerson(const Person& member) {
    const qint64 personId = member.id;
    const QString failed = QStringLiteral("فشل الحذف: ");
    const auto onAnswer = [this, personId, failed](bool yes) {
        if (yes) {
            _actions->run(
                _repository->deletePerson(personId), this,
                [this] { _showMessage(QStringLiteral("تم الحذف")); }, failed);
        }
    };
    _actions->guard(this, [&] {
        _actions->run(ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الحذف"),
                                              QStringLiteral("هل تريد حذف هذا الفرد؟"),
                                              QStringLiteral("حذف"), QStringLiteral("إلغاء")),
                      this, onAnswer, failed);
    });
}

// The editor saves its draft itself, so that a refusal leaves it open with what was typed.
std::function<QFuture<void>(const PersonDraft&)> AddFamilyScreen::_personSaver(
    std::optional<qint64> editingPersonId) {
    // Without a family id nothing is written and the returned future is already finished.
    return [this, editingPersonId](const PersonDraft& draft) {
        if (!_familyId) {
            return QtFuture::makeReadyFuture();
        }
        return _repository->savePerson(draft, *_familyId, editingPersonId);
    };
}

// A saved head's name and id are copied into the head fields so the final save carries them.
void AddFamilyScreen::_onPersonSaved(const PersonDraft& draft, const QString& successMessage) {
    if (!_familyId) {
        return;
    }
    if (draft.isHead) {
        _headName->setText(draft.name);
        _headId->setText(normalizeDigits(draft.nationalId));
    }
    _showMessage(successMessage);
}

// --- save, back and roll-back ----------------------------------------------------------------

void AddFamilyScreen::_save() {
    // A second tap while the save runs is ignored.
    if (_saveActions->isBusy()) {
        return;
    }
    _saveActions->guard(this, [this] {
        const QString headId = normalizeDigits(_headId->text());
        const QString phone = normalizeDigits(_phone->text());
        const QString altPhone = normalizeDigits(_altPhone->text());
        if (_headName->text().trimmed().isEmpty()) {
            _showMessage(kHeadNameRequired);
            return;
        }
        if (!isNationalId(headId)) {
            _showMessage(kInvalidId);
            return;
        }
        // Both phones may be left empty; only a non-empty one is checked.
        if (!phone.isEmpty() && !isFamilyPhone(phone)) {
            _showMessage(kInvalidPhone);
            return;
        }
        if (!altPhone.isEmpty() && !isFamilyPhone(altPhone)) {
            _showMessage(kInvalidAltPhone);
            return;
        }
        const FamilyDraft draft = _saveDraft();
        // Without a family row the save creates one; a row made earlier by the head step is
        // updated instead.
        if (!_familyId) {
            _saveActions->run(_repository->createFamilyOnly(draft), this, [this](qint64 familyId) {
                // Stored before closing, though the screen leaves straight after.
                _familyId = familyId;
                _closeScreen(QStringLiteral("تم حفظ العائلة"));
            });
        } else {
            _saveActions->run(_repository->updateFamily(draft, *_familyId), this,
                              [this] { _closeScreen(QStringLiteral("تم تحديث العائلة")); });
        }
    });
}

void AddFamilyScreen::_onBackPressed() {
    // Ignored while the roll-back question is up or once the router has popped this screen.
    if (_askingBack || _closing) {
        return;
    }
    _actions->guard(this, [this] {
        // Leaves without asking when editing, when no family row exists yet, or when a head is
        // saved; otherwise the new family has a row but no head.
        if (_editMode || !_familyId || membersHoldHead()) {
            _closeScreen();
            return;
        }
        const auto onAnswer = [this](bool yes) {
            _askingBack = false;
            if (yes) {
                // Yes deletes the row and closes; the other answer keeps the screen open.
                _deleteFamilyAndResetIfExists(*_actions, true);
            }
        };
        _actions->run(
            ConfirmDialog::askAsync(
                this, QString(),
                QStringLiteral("لم يتم حفظ ربّ الأسرة. هل تريد الإلغاء والتراجع عن إنشاء العائلة؟"),
                QStringLiteral("نعم"), QStringLiteral("متابعة")),
            this, onAnswer, QString(), [this] { _askingBack = false; });
        // Set once the question is up, so a question that could not be asked leaves back free.
        _askingBack = true;
    });
}

// Without a family row there is nothing to delete and the screen only closes when asked.
void AddFamilyScreen::_deleteFamilyAndResetIfExists(vasync::ActionRunner& runner, bool closeAfter) {
    if (!_familyId) {
        if (closeAfter) {
            _closeScreen();
        }
        return;
    }
    // The deleted count is ignored; clearing the id cancels the member watch before the fields are
    // emptied.
    const auto onDeleted = [this, closeAfter](int) {
        _setFamilyId(std::nullopt);
        _clearFields();
        _redraw();
        if (closeAfter) {
            // When closing, the message goes to the page below; otherwise it shows on this screen.
            _closeScreen(kRolledBack);
        } else {
            _showMessage(kRolledBack);
        }
    };
    runner.run(_repository->deleteFamily(*_familyId), this, onDeleted,
               QStringLiteral("فشل التراجع: "));
}

// --- helpers ---------------------------------------------------------------------------------

void AddFamilyScreen::_onHeadIdChanged(const QString& text) {
    // Rewrites the field only when normalising changes it; the textChanged that setText fires
    // finds the text already normal and stops there.
    const QString normalized = normalizeDigits(text);
    if (normalized == text) {
        return;
    }
    // setText puts the caret at the end, so it is put back, clamped to the new length in case the
    // text got shorter.
    const int caret = std::clamp(_headId->cursorPosition(), 0, static_cast<int>(normalized.size()));
    _headId->setText(normalized);
    _headId->setCursorPosition(caret);
}

void AddFamilyScreen::_onWorkStatusChosen(const QString& value) {
    // Any choice but the working status empties the work type before the row is hidden.
    if (value.trimmed() != kWorkingStatus) {
        _typeWork->clear();
    }
    _redraw();
}

// Empties every form field; the member list is left to _setFamilyId.
void AddFamilyScreen::_clearFields() {
    for (QLineEdit* field :
         {_headName, _headId, _phone, _altPhone, _typeWork, _preAddress, _postAddress}) {
        field->clear();
    }
    for (KeepValueComboBox* box : {_housing, _work, _displacement}) {
        box->setValue(QString());
    }
    _notes->clear();
}

// Follows the save runner's busy flag.
void AddFamilyScreen::_setSaving(bool saving) {
    // The label is blanked while the spinner shows on the button.
    _saveButton->setEnabled(!saving);
    _saveButton->setText(saving ? QString() : QStringLiteral("حفظ العائلة"));
    _saveSpinner->setVisible(saving);
    if (saving) {
        // Centred from the current sizes: a 240 by 40 button with the 20 by 20 spinner puts it at
        // (110, 10).
        _saveSpinner->move((_saveButton->width() - _saveSpinner->width()) / 2,
                           (_saveButton->height() - _saveSpinner->height()) / 2);
    }
}

// Trimmed texts and normalised numbers; a drop-down left on kAll gives no value.
FamilyDraft AddFamilyScreen::_headStepDraft() const {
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

// Builds on the head-step draft but drops kUnset from displacement instead, so kAll is kept there
// as a value.
FamilyDraft AddFamilyScreen::_saveDraft() const {
    FamilyDraft d = _headStepDraft();
    d.accommodationStatus = choice(_displacement->value(), {kUnset});
    // Columns the form does not show keep what the loaded family held.
    if (_loaded) {
        d.campName = _loaded->campName;
        d.representativeName = _loaded->representativeName;
    }
    return d;
}

void AddFamilyScreen::_showMessage(const QString& text) {
    MessageBar::show(this, text);
}

QFuture<std::optional<PersonDraft>> AddFamilyScreen::_openEditor(
    const AddFamilyPersonInput& input) {
    // A _personEditor, when set, takes the place of the dialog; otherwise the dialog opens over
    // this screen.
    if (_personEditor) {
        return _personEditor(this, input);
    }
    return AddFamilyPersonDialog::edit(this, input);
}

void AddFamilyScreen::_closeScreen(const std::optional<QString>& message) {
    const auto router = _container.read(appRouterProvider);
    // Pops only when this screen is the router's current page, and _closing records whether the
    // pop went through, which blocks a later back.
    if (router->currentPage() == this) {
        _closing = router->pop();
    }
    // The message outlives this screen on the page it returns to.
    if (message) {
        // If the page on top is still this screen or there is none, the message shows here
        // instead.
        QWidget* below = router->currentPage();
        MessageBar::show(below && below != this ? below : this, *message);
    }
}
