/*
 * Shows one family in a stacked widget that switches between a loading spinner, an error page and
 * a scrolling page with the family's info card, its member cards and its aid history. Three live
 * streams (members, per-person health counts and aid history) fill cached vectors, and each
 * emission rebuilds the matching cards and the info text. The family record itself is read on each
 * non-spontaneous show and after each member save or delete. A generation counter lets only the
 * newest read land. Three ScreenActionRunners split the work: person editing, member deletion with
 * UI signals, and the confirm-then-delete family flow.
 */
#include "src/features/family/presentation/family_details_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/details_person_editor_dialog.h"

namespace {

const QString kTitle = QStringLiteral("معلومات العائلة");
const QString kYes = QStringLiteral("نعم");
const QString kNo = QStringLiteral("لا");
// Passed to the runners as the failure text for both member deletion and family deletion.
const QString kDeleteFailed = QStringLiteral("فشل الحذف: ");
// Where the screen goes when it was reached without a page below it.
const QString kFallbackLocation = QStringLiteral("/main/home");

QLabel* heading(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    setFontSize(label, 18, QFont::DemiBold);
    return label;
}

CardFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new CardFrame(parent);
    frame->setObjectName(objectName);
    return frame;
}

// A card holding one line that says the list is empty.
CardFrame* emptyCard(const QString& objectName, const QString& text, QWidget* parent) {
    CardFrame* frame = card(objectName, parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(textLabel(objectName + QStringLiteral("Text"), text, frame));
    return frame;
}

QString yesNo(bool value) {
    return value ? kYes : kNo;
}

ScreenActionRunner* namedRunner(QWidget* screen, const QString& objectName) {
    // Each runner has its own busy state, so the person-editing flow, general actions and family
    // deletion do not block one another's isBusy checks.
    auto* runner = new ScreenActionRunner(screen, vasync::FailureForm::Message);
    runner->setObjectName(objectName);
    return runner;
}

void clear(QVBoxLayout* layout) {
    // Each item's widget is deleted along with it, so a rebuild destroys the old cards and the
    // buttons connected to them. takeAt(0) returns null once the layout is empty, which ends the
    // loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

FamilyDetailsScreen::FamilyDetailsScreen(vprov::ProviderContainer& container, qint64 familyId,
                                         QWidget* parent)
    : QWidget(parent),
      _container(container),
      _repo(container.read(familyRepositoryProvider)),
      _db(container.read(appDatabaseProvider)),
      _familyId(familyId) {
    setObjectName(QStringLiteral("familyDetailsScreen"));
    setProperty("familyId", familyId);
    setAutoFillBackground(true);
    _actions = namedRunner(this, QStringLiteral("familyDetailsActions"));
    _personActions = namedRunner(this, QStringLiteral("familyDetailsPersonActions"));
    _familyDeletion = namedRunner(this, QStringLiteral("familyDetailsDeletion"));

    // Pages are added in the order loading, failed, content, because _setView uses the View value
    // directly as the stack index.
    _stack = new QStackedWidget(this);
    _stack->setObjectName(QStringLiteral("familyDetailsStack"));

    auto* loading = new QWidget(_stack);
    loading->setObjectName(QStringLiteral("familyDetailsLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new BusySpinner(40, loading);
    spinner->setObjectName(QStringLiteral("familyDetailsSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _stack->addWidget(loading);

    auto* failed = new QWidget(_stack);
    failed->setObjectName(QStringLiteral("familyDetailsFailed"));
    auto* failedLayout = new QVBoxLayout(failed);
    QLabel* error = textLabel(QStringLiteral("familyDetailsError"),
                              QStringLiteral("خطأ في تحميل بيانات العائلة"), failed);
    error->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(error);
    _stack->addWidget(failed);

    _stack->addWidget(_buildContent());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);

    // The loading and error pages have no title bar; Escape still leaves them.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape fires only while focus is on this screen or one of its child widgets.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    _actions->connectGuarded(escape, &QShortcut::activated, this, [this] { _leave(); });

    // Starts on the spinner. With empty caches the info text shows placeholders and both lists
    // show their empty cards until the first emissions and the family read arrive.
    _setView(View::loading);
    _updateInfo();
    _updateMembers();
    _updateAidHistory();

    // The lists keep what they showed when a re-run fails; the next write runs them again.
    const auto keepShown = [](const std::exception_ptr&) {};
    const auto showMembers = [this](const QVector<Person>& persons) {
        _members = persons;
        _updateMembers();
        _updateInfo();
    };
    const auto showCounts = [this](const QHash<qint64, PersonHealthCounts>& counts) {
        _counts = counts;
        _updateMembers();
        _updateInfo();
    };
    const auto showAidHistory = [this](const QVector<AidHistoryItem>& items) {
        _aidHistory = items;
        _updateAidHistory();
        _updateInfo();
    };
    // The subscriptions are held in members, and each emission reaches its handler through
    // _actions' guard with this screen as the context.
    _membersSubscription = _repo->watchFamilyPersons(_familyId).listen(
        _actions->guarded(this, showMembers), keepShown);
    _countsSubscription =
        _watchHealthCounts().listen(_actions->guarded(this, showCounts), keepShown);
    _aidSubscription = _watchAidHistory().listen(_actions->guarded(this, showAidHistory), keepShown);
}

FamilyDetailsScreen::~FamilyDetailsScreen() = default;

// For example, none or "  " returns `empty`, and " x " returns "x".
QString FamilyDetailsScreen::_safe(const std::optional<QString>& text, const QString& empty) {
    const QString trimmed = text ? text->trimmed() : QString();
    return trimmed.isEmpty() ? empty : trimmed;
}

vasync::Stream<QHash<qint64, PersonHealthCounts>> FamilyDetailsScreen::_watchHealthCounts() const {
    // Each stream gets its own query object over the shared database handle.
    return FamilyDetailsQueries(*_db).watchHealthCounts(_familyId);
}

vasync::Stream<QVector<AidHistoryItem>> FamilyDetailsScreen::_watchAidHistory() const {
    return FamilyDetailsQueries(*_db).watchAidHistory(_familyId);
}

void FamilyDetailsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example a restored window, and skip the
    // reload. Shows caused by the application, such as this page being shown again, reread the
    // family.
    if (!event->spontaneous()) {
        _loadFamily();
    }
}

void FamilyDetailsScreen::_loadFamily() {
    // Each read takes a new generation number. A reply whose number is no longer current is
    // dropped, so an older, slower read never overwrites a newer one.
    const quint64 generation = ++_readGeneration;
    vasync::whenFinished(_repo->getFamily(_familyId), this,
                         [this, generation](const QFuture<std::optional<Family>>& f) {
                             if (generation != _readGeneration) {
                                 return;
                             }
                             try {
                                 // result() rethrows an exception stored in the future, which the
                                 // catch below turns into the error page.
                                 _family = f.result();
                             } catch (...) {
                                 // A family that cannot be read shows the error page, no message.
                                 _family.reset();
                             }
                             _actions->guard(this, [this] {
                                 _updateInfo();
                                 // A missing family (none) and a failed read both end on the error
                                 // page.
                                 _setView(_family ? View::shown : View::failed);
                             });
                         });
}

void FamilyDetailsScreen::_setView(View view) {
    _view = view;
    _stack->setCurrentIndex(static_cast<int>(view));
}

QWidget* FamilyDetailsScreen::_buildContent() {
    auto* page = new QWidget(_stack);
    page->setObjectName(QStringLiteral("familyDetailsContent"));

    auto* bar = new AppBar(kTitle, true, page);
    // findChild gives null when the bar has no child by this name; _updateTabOrder checks for
    // that.
    _backButton = bar->findChild<QWidget*>(QStringLiteral("appBarBack"));
    _actions->connectGuarded(bar, &AppBar::backRequested, this, [this] { _leave(); });

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("familyDetailsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    _editButton = roleButton(QStringLiteral("familyDetailsEditButton"), QStringLiteral("تحديث"),
                             ButtonRole::Tonal, body);
    _actions->connectGuarded(_editButton, &QPushButton::clicked, this, [this] {
        // Editing the family itself happens on another route; when the user comes back, the show
        // event rereads the family.
        _container.read(appRouterProvider)->push(QStringLiteral("/family/%1/edit").arg(_familyId));
    });
    _deleteButton = roleButton(QStringLiteral("familyDetailsDeleteButton"), QStringLiteral("حذف"),
                               ButtonRole::Danger, body);
    _actions->connectGuarded(_deleteButton, &QPushButton::clicked, this,
                             [this] { _confirmDeleteFamily(); });

    // Read from the right: the heading, then its two actions.
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(_deleteButton);
    headRow->addWidget(_editButton);
    headRow->addStretch();
    headRow->addWidget(heading(QStringLiteral("familyDetailsHeading"), kTitle, body));
    column->addLayout(headRow);

    CardFrame* infoCard = card(QStringLiteral("familyInfoCard"), body);
    auto* infoLayout = new QVBoxLayout(infoCard);
    infoLayout->setContentsMargins(16, 12, 16, 12);
    _info = textLabel(QStringLiteral("familyInfoText"), QString(), infoCard);
    _info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFontSize(_info, 15);
    infoLayout->addWidget(_info);
    column->addWidget(infoCard);

    column->addSpacing(4);
    column->addWidget(
        heading(QStringLiteral("familyMembersHeading"), QStringLiteral("أفراد العائلة"), body));
    _membersBox = new QWidget(body);
    _membersBox->setObjectName(QStringLiteral("familyMembers"));
    _membersLayout = new QVBoxLayout(_membersBox);
    _membersLayout->setContentsMargins(0, 0, 0, 0);
    _membersLayout->setSpacing(8);
    column->addWidget(_membersBox);

    _addMemberButton = roleButton(QStringLiteral("familyDetailsAddMember"),
                                  QStringLiteral("إضافة فرد جديد"), ButtonRole::Filled, body);
    _addMemberButton->setIcon(appIcon(AppIcon::Add, appColors().onPrimary));
    _actions->connectGuarded(_addMemberButton, &QPushButton::clicked, this,
                             [this] { _openPersonDialog(); });
    column->addWidget(_addMemberButton);

    column->addSpacing(4);
    column->addWidget(
        heading(QStringLiteral("familyAidHeading"), QStringLiteral("المساعدات المستلمة"), body));
    _aidBox = new QWidget(body);
    _aidBox->setObjectName(QStringLiteral("familyAidHistory"));
    _aidLayout = new QVBoxLayout(_aidBox);
    _aidLayout->setContentsMargins(0, 0, 0, 0);
    _aidLayout->setSpacing(8);
    column->addWidget(_aidBox);
    column->addStretch();

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("familyDetailsScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);
    return page;
}

void FamilyDetailsScreen::_updateInfo() {
    // Until the family read lands, a default Family fills the fields, and _safe turns its empty
    // values into placeholders.
    const Family family = _family.value_or(Family{});
    const Person* head = nullptr;
    bool pregnant = false;
    for (const Person& p : _members) {
        // The first member flagged as head supplies the head's birth date, gender and marital
        // status. When no member is flagged, those three lines show the empty placeholder.
        if (!head && p.isHead) {
            head = &p;
        }
        pregnant = pregnant || p.isPregnant;
    }
    bool chronic = false;
    bool disability = false;
    bool warInjury = false;
    for (const PersonHealthCounts& c : _counts) {
        // A flag reads yes when any member has at least one code of that kind. For example,
        // chronic counts of 0 and 2 give yes.
        chronic = chronic || c.chronic > 0;
        disability = disability || c.disability > 0;
        warInjury = warInjury || c.warInjury > 0;
    }
    const QString unset = QStringLiteral("غير محدد");
    // Takes a pointer to a Person data member, so one lambda can read any of the head's optional
    // text fields.
    const auto ofHead = [head](OptionalText Person::*field) {
        return head ? head->*field : std::nullopt;
    };
    const QStringList lines = {
        labelledValue(QStringLiteral("رب الأسرة: "), _safe(family.headName)),
        labelledValue(QStringLiteral("رقم الهوية: "), _safe(family.headId)),
        labelledValue(QStringLiteral("رقم الهاتف: "), _safe(family.phone)),
        labelledValue(QStringLiteral("رقم الهاتف البديل: "), _safe(family.altPhone)),
        labelledValue(QStringLiteral("تاريخ ميلاد ربّ الأسرة: "), _safe(ofHead(&Person::birthDate))),
        labelledValue(QStringLiteral("جنس ربّ الأسرة: "), _safe(ofHead(&Person::gender))),
        labelledValue(QStringLiteral("حالة ربّ الأسرة الاجتماعية: "),
                      _safe(ofHead(&Person::maritalStatus))),
        labelledValue(QStringLiteral("عدد الأفراد: "), QString::number(_members.size())),
        labelledValue(QStringLiteral("حالة السكن: "), _safe(family.housingStatus, unset)),
        labelledValue(QStringLiteral("حالة الإقامة: "), _safe(family.accommodationStatus, unset)),
        labelledValue(QStringLiteral("حالة العمل: "), _safe(family.workStatus, unset)),
        labelledValue(QStringLiteral("نوع العمل: "), _safe(family.typeWork)),
        labelledValue(QStringLiteral("العنوان قبل النزوح: "), _safe(family.preDisplacementAddress)),
        labelledValue(QStringLiteral("العنوان بعد النزوح: "),
                      _safe(family.postDisplacementAddress)),
        labelledValue(QStringLiteral("يوجد حامل: "), yesNo(pregnant)),
        labelledValue(QStringLiteral("أمراض مزمنة: "), yesNo(chronic)),
        labelledValue(QStringLiteral("إعاقات: "), yesNo(disability)),
        labelledValue(QStringLiteral("إصابات حرب: "), yesNo(warInjury)),
        labelledValue(QStringLiteral("عدد المساعدات المستلمة: "),
                      QString::number(_aidHistory.size())),
        labelledValue(QStringLiteral("ملاحظة العائلة: "), _safe(family.notes)),
    };
    _info->setText(lines.join(QLatin1Char('\n')));
}

void FamilyDetailsScreen::_updateMembers() {
    // Cards are rebuilt from scratch on each call. The tab chain is recomputed afterwards because
    // the old buttons were deleted.
    clear(_membersLayout);
    if (_members.isEmpty()) {
        _membersLayout->addWidget(emptyCard(QStringLiteral("familyMembersEmpty"),
                                            QStringLiteral("لا يوجد أفراد مسجلين."), _membersBox));
    } else {
        for (const Person& person : _members) {
            _membersLayout->addWidget(_memberCard(person, _membersBox));
        }
    }
    _updateTabOrder();
}

QWidget* FamilyDetailsScreen::_memberCard(const Person& person, QWidget* parent) {
    CardFrame* frame = card(QStringLiteral("memberCard_%1").arg(person.id), parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 10, 16, 10);
    row->setSpacing(8);

    auto* edit =
        iconButton(QStringLiteral("memberEdit"), AppIcon::Edit, QStringLiteral("تعديل"), frame);
    auto* remove =
        iconButton(QStringLiteral("memberDelete"), AppIcon::Delete, QStringLiteral("حذف"), frame);
    _actions->connectGuarded(edit, &QToolButton::clicked, this,
                             [this, person] { _openPersonDialog(person); });
    _actions->connectGuarded(remove, &QToolButton::clicked, this,
                             [this, person] { _deletePerson(person); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    row->addWidget(edit, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    QLabel* name = textLabel(QStringLiteral("memberName"), person.name, frame);
    setFontSize(name, 16, QFont::DemiBold);
    text->addWidget(name);
    QString subtitle = ltrIsolate(person.nationalId) + QStringLiteral(" • ") +
                       isolateLatinRuns(_safe(person.relationToHead));
    if (person.isHead) {
        subtitle += QStringLiteral(" • رب الأسرة");
    }
    text->addWidget(textLabel(QStringLiteral("memberSubtitle"), subtitle, frame));

    // value() gives default counts for a person with no entry in the map, for example before the
    // counts stream has emitted.
    const PersonHealthCounts counts = _counts.value(person.id);
    auto* chips = new QWidget(frame);
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    // Chips run right to left to match the Arabic text.
    flow->setFlowDirection(Qt::RightToLeft);
    const std::pair<const char*, QString> chipTexts[] = {
        {"memberChronicChip",
         labelledValue(QStringLiteral("مزمنة: "), QString::number(counts.chronic))},
        {"memberDisabilityChip",
         labelledValue(QStringLiteral("إعاقة: "), QString::number(counts.disability))},
        {"memberWarInjuryChip",
         labelledValue(QStringLiteral("حرب: "), QString::number(counts.warInjury))},
    };
    for (const auto& [objectName, chipText] : chipTexts) {
        auto* chip = new Chip(chipText, Chip::Style::Tag, chips);
        chip->setObjectName(QString::fromLatin1(objectName));
        flow->addWidget(chip);
    }
    text->addWidget(chips);
    row->addLayout(text, 1);
    return frame;
}

void FamilyDetailsScreen::_updateAidHistory() {
    clear(_aidLayout);
    if (_aidHistory.isEmpty()) {
        _aidLayout->addWidget(emptyCard(QStringLiteral("familyAidEmpty"),
                                        QStringLiteral("لا توجد مساعدات مسجلة لهذه العائلة."),
                                        _aidBox));
        return;
    }
    for (int i = 0; i < _aidHistory.size(); ++i) {
        _aidLayout->addWidget(_aidCard(_aidHistory.at(i), i, _aidBox));
    }
}

QWidget* FamilyDetailsScreen::_aidCard(const AidHistoryItem& item, int index, QWidget* parent) {
    // Aid cards are named by their position in the list.
    CardFrame* frame = card(QStringLiteral("aidCard_%1").arg(index), parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 10, 16, 10);

    auto* marks = new QVBoxLayout;
    marks->setSpacing(2);
    QLabel* received = textLabel(QStringLiteral("aidReceived"),
                                 QStringLiteral("استلام: ") + yesNo(item.received), frame);
    QLabel* paid =
        textLabel(QStringLiteral("aidPaid"), QStringLiteral("دفع: ") + yesNo(item.paid), frame);
    received->setWordWrap(false);
    paid->setWordWrap(false);
    marks->addWidget(received);
    marks->addWidget(paid);
    row->addLayout(marks);
    row->addStretch();

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel* name = textLabel(QStringLiteral("aidName"), item.aidName, frame);
    setFontSize(name, 16, QFont::DemiBold);
    text->addWidget(name);
    text->addWidget(textLabel(QStringLiteral("aidDate"), item.aidDate, frame));
    row->addLayout(text, 1);
    return frame;
}

void FamilyDetailsScreen::_updateTabOrder() {
    // Final order: back button (when found), edit, delete, the member cards' tool buttons in
    // findChildren order, then add member.
    QList<QWidget*> chain = {_editButton, _deleteButton};
    for (QToolButton* button : _membersBox->findChildren<QToolButton*>()) {
        chain.append(button);
    }
    chain.append(_addMemberButton);
    if (_backButton) {
        chain.prepend(_backButton);
    }
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget::setTabOrder(chain.at(i), chain.at(i + 1));
    }
}

void FamilyDetailsScreen::_openPersonDialog(std::optional<Person> editing) {
    // Clicks are ignored while a code fetch, an open editor or a save on _personActions is still
    // pending, so only one editor opens at a time.
    if (_personActions->isBusy()) {
        return;
    }
    if (!editing) {
        // A new member has no stored codes, so the editor opens at once with empty ones.
        _openEditor(std::nullopt, PersonHealthCodes{});
        return;
    }
    // For an existing member the stored codes are fetched first, and the editor opens only once
    // they arrive.
    _personActions->run(_repo->getPersonHealthCodes(editing->id), this,
                        [this, editing](const PersonHealthCodes& codes) {
                            _openEditor(editing, codes);
                        });
}

void FamilyDetailsScreen::_openEditor(const std::optional<Person>& editing,
                                      const PersonHealthCodes& codes) {
    std::optional<qint64> editingId;
    if (editing) {
        editingId = editing->id;
    }
    _personActions->run(DetailsPersonEditorDialog::edit(this, editing, codes), this,
                        [this, editingId](const std::optional<PersonDraft>& draft) {
                            // A cancelled or otherwise closed editor yields none, and nothing is
                            // saved.
                            if (draft) {
                                _savePerson(*draft, editingId);
                            }
                        });
}

void FamilyDetailsScreen::_savePerson(const PersonDraft& draft, std::optional<qint64> editingId) {
    // A null editingId adds a new person to this family, and a set one updates that person. On
    // success the family record is reread, while the lists update through their streams.
    _personActions->run(_repo->savePerson(draft, _familyId, editingId), this, [this, editingId] {
        MessageBar::show(this, editingId ? QStringLiteral("تم تحديث بيانات الفرد")
                                         : QStringLiteral("تم حفظ بيانات الفرد"));
        _loadFamily();
    });
}

void FamilyDetailsScreen::_deletePerson(const Person& person) {
    // Member deletion runs on _actions, so a busy _personActions does not hold it back.
    _actions->run(
        _repo->deletePerson(person.id), this,
        [this] {
            MessageBar::show(this, QStringLiteral("تم الحذف"));
            _loadFamily();
        },
        kDeleteFailed);
}

void FamilyDetailsScreen::_confirmDeleteFamily() {
    if (_familyDeletion->isBusy()) {
        return;
    }
    const QFuture<bool> question =
        ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الحذف"),
                                QStringLiteral("هل أنت متأكد أنك تريد حذف هذه العائلة؟"), kYes, kNo,
                                ConfirmDialog::Kind::Destructive);
    // The question runs on _familyDeletion, so a second click while the dialog is open returns
    // early through the isBusy check above.
    _familyDeletion->run(question, this, [this](bool yes) {
        if (yes) {
            _deleteFamily();
        }
    });
}

void FamilyDetailsScreen::_deleteFamily() {
    _familyDeletion->run(
        _repo->deleteFamily(_familyId), this,
        [this](int) {
            // The router is read before _leave, while the screen can still reach its container.
            auto router = _container.read(appRouterProvider);
            _leave();
            // This screen is on its way out: the message belongs to the page shown now.
            MessageBar::show(router->currentPage(), QStringLiteral("تم حذف العائلة"));
        },
        kDeleteFailed);
}

void FamilyDetailsScreen::_leave() {
    auto router = _container.read(appRouterProvider);
    // pop reports failure when there is no page below this one; the screen then goes to the
    // fallback location.
    if (!router->pop()) {
        router->go(kFallbackLocation);
    }
}
