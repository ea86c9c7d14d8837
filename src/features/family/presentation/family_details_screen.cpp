#include "src/features/family/presentation/family_details_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/theme/app_colors.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/message_bar.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/details_person_editor_dialog.h"
#include "src/core/theme/button_role.h"

namespace {

constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;
const QString kTitle = QStringLiteral("معلومات العائلة");
const QString kYes = QStringLiteral("نعم");
const QString kNo = QStringLiteral("لا");
// Where the screen goes when it was reached without a page below it.
const QString kFallbackLocation = QStringLiteral("/main/home");

const QString kHealthCountsSql = QStringLiteral(
    "SELECT\n"
    "  p.id AS personId,\n"
    "  (SELECT COUNT(*) FROM person_disease d WHERE d.person_id = p.id) AS chronicCount,\n"
    "  (SELECT COUNT(*) FROM person_disability d WHERE d.person_id = p.id) AS disabilityCount,\n"
    "  (SELECT COUNT(*) FROM person_war_injury w WHERE w.person_id = p.id) AS warInjuryCount\n"
    "FROM Person p\n"
    "WHERE p.family_id = ?\n");

const QString kAidHistorySql = QStringLiteral(
    "SELECT\n"
    "  ad.family_id AS familyId,\n"
    "  ad.aid_type_id AS aidTypeId,\n"
    "  ad.aid_date AS aidDate,\n"
    "  ad.received AS received,\n"
    "  ad.paid_fee AS paidFee,\n"
    "  COALESCE(at.name, '—') AS aidName\n"
    "FROM aid_distribution ad\n"
    "LEFT JOIN aid_types at ON at.id = ad.aid_type_id\n"
    "WHERE ad.family_id = ?\n"
    "ORDER BY ad.aid_date DESC, at.name COLLATE NOCASE ASC\n");

QLabel* textLabel(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    return label;
}

QLabel* heading(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    QFont font = label->font();
    font.setPixelSize(18);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* centredLabel(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

CardFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new CardFrame(parent);
    frame->setObjectName(objectName);
    return frame;
}

QToolButton* iconButton(const QString& objectName, AppIcon icon, const QString& tip,
                        QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(icon));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QString yesNo(bool value) {
    return value ? kYes : kNo;
}

// Runs a handler body so that nothing escapes into Qt.
template <class F>
void guarded(F&& body) {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

FamilyDetailsScreen::FamilyDetailsScreen(vprov::ProviderContainer& container, qint64 familyId,
                                         QWidget* parent)
    : QWidget(parent),
      container_(container),
      _repo(container.read(familyRepositoryProvider)),
      _db(container.read(appDatabaseProvider)),
      familyId_(familyId) {
    setObjectName(QStringLiteral("familyDetailsScreen"));
    setProperty("familyId", familyId);
    setAutoFillBackground(true);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("familyDetailsStack"));

    auto* loading = new QWidget(stack_);
    loading->setObjectName(QStringLiteral("familyDetailsLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* spinner = new BusySpinner(40, loading);
    spinner->setObjectName(QStringLiteral("familyDetailsSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    auto* failed = new QWidget(stack_);
    failed->setObjectName(QStringLiteral("familyDetailsFailed"));
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->addWidget(centredLabel(QStringLiteral("familyDetailsError"),
                                         QStringLiteral("خطأ في تحميل بيانات العائلة"), failed));
    stack_->addWidget(failed);

    stack_->addWidget(buildContent());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // The loading and error pages have no title bar; Escape still leaves them.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { guarded([this] { leave(); }); });

    setView(View::loading);
    updateInfo();
    updateMembers();
    updateAidHistory();

    QPointer<FamilyDetailsScreen> self(this);
    membersSubscription_ = _repo->watchFamilyPersons(familyId_).listen(
        [self](const QVector<Person>& persons) {
            if (!self) {
                return;
            }
            guarded([&] {
                self->members_ = persons;
                self->updateMembers();
                self->updateInfo();
            });
        },
        [](const std::exception_ptr&) {});
    countsSubscription_ = _watchHealthCounts().listen(
        [self](const QHash<qint64, HealthCounts>& counts) {
            if (!self) {
                return;
            }
            guarded([&] {
                self->counts_ = counts;
                self->updateMembers();
                self->updateInfo();
            });
        },
        [](const std::exception_ptr&) {});
    aidSubscription_ = _watchAidHistory().listen(
        [self](const QVector<AidHistoryItem>& items) {
            if (!self) {
                return;
            }
            guarded([&] {
                self->aidHistory_ = items;
                self->updateAidHistory();
                self->updateInfo();
            });
        },
        [](const std::exception_ptr&) {});
}

FamilyDetailsScreen::~FamilyDetailsScreen() = default;

QString FamilyDetailsScreen::_safe(const std::optional<QString>& text, const QString& empty) {
    const QString trimmed = text ? text->trimmed() : QString();
    return trimmed.isEmpty() ? empty : trimmed;
}

vasync::Stream<QHash<qint64, FamilyDetailsScreen::HealthCounts>>
FamilyDetailsScreen::_watchHealthCounts() const {
    const qint64 familyId = familyId_;
    return _db->connection().watch<QHash<qint64, HealthCounts>>(
        {QStringLiteral("Person"), QStringLiteral("person_disease"),
         QStringLiteral("person_disability"), QStringLiteral("person_war_injury")},
        [familyId](vsql::Session& s) {
            QHash<qint64, HealthCounts> counts;
            for (const vsql::ResultRow& row : s.select(kHealthCountsSql, {familyId})) {
                counts.insert(row.value(QStringLiteral("personId")).toInt(),
                              HealthCounts{row.value(QStringLiteral("chronicCount")).toInt(),
                                           row.value(QStringLiteral("disabilityCount")).toInt(),
                                           row.value(QStringLiteral("warInjuryCount")).toInt()});
            }
            return counts;
        });
}

vasync::Stream<QVector<FamilyDetailsScreen::AidHistoryItem>> FamilyDetailsScreen::_watchAidHistory()
    const {
    const qint64 familyId = familyId_;
    return _db->connection().watch<QVector<AidHistoryItem>>(
        {QStringLiteral("aid_distribution"), QStringLiteral("aid_types")},
        [familyId](vsql::Session& s) {
            QVector<AidHistoryItem> items;
            for (const vsql::ResultRow& row : s.select(kAidHistorySql, {familyId})) {
                items.append(AidHistoryItem{row.value(QStringLiteral("aidName")).toText(),
                                            row.value(QStringLiteral("aidDate")).toText(),
                                            row.value(QStringLiteral("received")).toInt() == 1,
                                            row.value(QStringLiteral("paidFee")).toInt() == 1});
            }
            return items;
        });
}

void FamilyDetailsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        loadFamily();
    }
}

void FamilyDetailsScreen::loadFamily() {
    const quint64 generation = ++readGeneration_;
    vasync::whenFinished(_repo->getFamily(familyId_), this,
                         [this, generation](const QFuture<std::optional<Family>>& f) {
                             if (generation != readGeneration_) {
                                 return;
                             }
                             try {
                                 family_ = f.result();
                             } catch (...) {
                                 family_.reset();
                             }
                             guarded([this] {
                                 updateInfo();
                                 setView(family_ ? View::shown : View::failed);
                             });
                         });
}

void FamilyDetailsScreen::setView(View view) {
    view_ = view;
    stack_->setCurrentIndex(static_cast<int>(view));
}

QWidget* FamilyDetailsScreen::buildContent() {
    auto* page = new QWidget(stack_);
    page->setObjectName(QStringLiteral("familyDetailsContent"));

    auto* bar = new AppBar(kTitle, true, page);
    backButton_ = bar->findChild<QWidget*>(QStringLiteral("appBarBack"));
    connect(bar, &AppBar::backRequested, this, [this] { guarded([this] { leave(); }); });

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("familyDetailsBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);

    static const AppColors colors;
    editButton_ = new QPushButton(QStringLiteral("تحديث"), body);
    editButton_->setObjectName(QStringLiteral("familyDetailsEditButton"));
    editButton_->setCursor(Qt::PointingHandCursor);
    editButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                       "20px; padding: 8px 20px; font-weight: 600; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(colors.secondaryContainer.name(), colors.onSecondaryContainer.name(),
                 colors.primary.name()));
    connect(editButton_, &QPushButton::clicked, this, [this] {
        guarded([this] {
            container_.read(appRouterProvider)
                ->push(QStringLiteral("/family/%1/edit").arg(familyId_));
        });
    });
    deleteButton_ = new QPushButton(QStringLiteral("حذف"), body);
    deleteButton_->setObjectName(QStringLiteral("familyDetailsDeleteButton"));
    deleteButton_->setCursor(Qt::PointingHandCursor);
    deleteButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                       "20px; padding: 8px 20px; font-weight: 600; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(colors.error.name(), colors.onError.name(), colors.onSurface.name()));
    connect(deleteButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { _confirmDeleteFamily(); }); });

    // Read from the right: the heading, then its two actions.
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(deleteButton_);
    headRow->addWidget(editButton_);
    headRow->addStretch();
    headRow->addWidget(heading(QStringLiteral("familyDetailsHeading"), kTitle, body));
    column->addLayout(headRow);

    CardFrame* infoCard = card(QStringLiteral("familyInfoCard"), body);
    auto* infoLayout = new QVBoxLayout(infoCard);
    infoLayout->setContentsMargins(16, 12, 16, 12);
    info_ = textLabel(QStringLiteral("familyInfoText"), QString(), infoCard);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont infoFont = info_->font();
    infoFont.setPixelSize(15);
    info_->setFont(infoFont);
    infoLayout->addWidget(info_);
    column->addWidget(infoCard);

    column->addSpacing(4);
    column->addWidget(
        heading(QStringLiteral("familyMembersHeading"), QStringLiteral("أفراد العائلة"), body));
    membersBox_ = new QWidget(body);
    membersBox_->setObjectName(QStringLiteral("familyMembers"));
    membersLayout_ = new QVBoxLayout(membersBox_);
    membersLayout_->setContentsMargins(0, 0, 0, 0);
    membersLayout_->setSpacing(8);
    column->addWidget(membersBox_);

    addMemberButton_ = new QPushButton(QStringLiteral("إضافة فرد جديد"), body);
    addMemberButton_->setObjectName(QStringLiteral("familyDetailsAddMember"));
    setButtonRole(addMemberButton_, ButtonRole::Filled);
    addMemberButton_->setIcon(appIcon(AppIcon::Add, colors.onPrimary));
    addMemberButton_->setCursor(Qt::PointingHandCursor);
    connect(addMemberButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { _openPersonDialog(); }); });
    column->addWidget(addMemberButton_);

    column->addSpacing(4);
    column->addWidget(
        heading(QStringLiteral("familyAidHeading"), QStringLiteral("المساعدات المستلمة"), body));
    aidBox_ = new QWidget(body);
    aidBox_->setObjectName(QStringLiteral("familyAidHistory"));
    aidLayout_ = new QVBoxLayout(aidBox_);
    aidLayout_->setContentsMargins(0, 0, 0, 0);
    aidLayout_->setSpacing(8);
    column->addWidget(aidBox_);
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

void FamilyDetailsScreen::updateInfo() {
    const Family family = family_.value_or(Family{});
    const Person* head = nullptr;
    bool pregnant = false;
    for (const Person& p : members_) {
        if (!head && p.isHead) {
            head = &p;
        }
        pregnant = pregnant || p.isPregnant;
    }
    bool chronic = false;
    bool disability = false;
    bool warInjury = false;
    for (const HealthCounts& c : counts_) {
        chronic = chronic || c.chronic > 0;
        disability = disability || c.disability > 0;
        warInjury = warInjury || c.warInjury > 0;
    }
    const QString unset = QStringLiteral("غير محدد");
    const auto ofHead = [head](OptionalText Person::*field) {
        return head ? head->*field : std::nullopt;
    };
    const QStringList lines = {
        QStringLiteral("رب الأسرة: ") + _safe(family.headName),
        QStringLiteral("رقم الهوية: ") + _safe(family.headId),
        QStringLiteral("رقم الهاتف: ") + _safe(family.phone),
        QStringLiteral("رقم الهاتف البديل: ") + _safe(family.altPhone),
        QStringLiteral("تاريخ ميلاد ربّ الأسرة: ") + _safe(ofHead(&Person::birthDate)),
        QStringLiteral("جنس ربّ الأسرة: ") + _safe(ofHead(&Person::gender)),
        QStringLiteral("حالة ربّ الأسرة الاجتماعية: ") + _safe(ofHead(&Person::maritalStatus)),
        QStringLiteral("عدد الأفراد: ") + QString::number(members_.size()),
        QStringLiteral("حالة السكن: ") + _safe(family.housingStatus, unset),
        QStringLiteral("حالة الإقامة: ") + _safe(family.accommodationStatus, unset),
        QStringLiteral("حالة العمل: ") + _safe(family.workStatus, unset),
        QStringLiteral("نوع العمل: ") + _safe(family.typeWork),
        QStringLiteral("العنوان قبل النزوح: ") + _safe(family.preDisplacementAddress),
        QStringLiteral("العنوان بعد النزوح: ") + _safe(family.postDisplacementAddress),
        QStringLiteral("يوجد حامل: ") + yesNo(pregnant),
        QStringLiteral("أمراض مزمنة: ") + yesNo(chronic),
        QStringLiteral("إعاقات: ") + yesNo(disability),
        QStringLiteral("إصابات حرب: ") + yesNo(warInjury),
        QStringLiteral("عدد المساعدات المستلمة: ") + QString::number(aidHistory_.size()),
        QStringLiteral("ملاحظة العائلة: ") + _safe(family.notes),
    };
    info_->setText(lines.join(QLatin1Char('\n')));
}

void FamilyDetailsScreen::updateMembers() {
    while (QLayoutItem* item = membersLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (members_.isEmpty()) {
        CardFrame* empty = card(QStringLiteral("familyMembersEmpty"), membersBox_);
        auto* layout = new QVBoxLayout(empty);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(textLabel(QStringLiteral("familyMembersEmptyText"),
                                    QStringLiteral("لا يوجد أفراد مسجلين."), empty));
        membersLayout_->addWidget(empty);
    } else {
        for (const Person& person : members_) {
            membersLayout_->addWidget(memberCard(person, membersBox_));
        }
    }
    updateTabOrder();
}

QWidget* FamilyDetailsScreen::memberCard(const Person& person, QWidget* parent) {
    CardFrame* frame = card(QStringLiteral("memberCard_%1").arg(person.id), parent);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(8, 10, 16, 10);
    row->setSpacing(8);

    auto* edit =
        iconButton(QStringLiteral("memberEdit"), AppIcon::Edit, QStringLiteral("تعديل"), frame);
    auto* remove =
        iconButton(QStringLiteral("memberDelete"), AppIcon::Delete, QStringLiteral("حذف"), frame);
    connect(edit, &QToolButton::clicked, this,
            [this, person] { guarded([&] { _openPersonDialog(person); }); });
    connect(remove, &QToolButton::clicked, this,
            [this, person] { guarded([&] { _deletePerson(person); }); });
    row->addWidget(remove, 0, Qt::AlignVCenter);
    row->addWidget(edit, 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    QLabel* name = textLabel(QStringLiteral("memberName"), person.name, frame);
    QFont nameFont = name->font();
    nameFont.setPixelSize(16);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    text->addWidget(name);
    QString subtitle = person.nationalId + QStringLiteral(" • ") + _safe(person.relationToHead);
    if (person.isHead) {
        subtitle += QStringLiteral(" • رب الأسرة");
    }
    text->addWidget(textLabel(QStringLiteral("memberSubtitle"), subtitle, frame));

    const HealthCounts counts = counts_.value(person.id);
    auto* chips = new QWidget(frame);
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 2, 0, 0);
    flow->setFlowDirection(Qt::RightToLeft);
    const std::pair<const char*, QString> chipTexts[] = {
        {"memberChronicChip", QStringLiteral("مزمنة: ") + QString::number(counts.chronic)},
        {"memberDisabilityChip", QStringLiteral("إعاقة: ") + QString::number(counts.disability)},
        {"memberWarInjuryChip", QStringLiteral("حرب: ") + QString::number(counts.warInjury)},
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

void FamilyDetailsScreen::updateAidHistory() {
    while (QLayoutItem* item = aidLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (aidHistory_.isEmpty()) {
        CardFrame* empty = card(QStringLiteral("familyAidEmpty"), aidBox_);
        auto* layout = new QVBoxLayout(empty);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(textLabel(QStringLiteral("familyAidEmptyText"),
                                    QStringLiteral("لا توجد مساعدات مسجلة لهذه العائلة."), empty));
        aidLayout_->addWidget(empty);
        return;
    }
    for (int i = 0; i < aidHistory_.size(); ++i) {
        aidLayout_->addWidget(aidCard(aidHistory_.at(i), i, aidBox_));
    }
}

QWidget* FamilyDetailsScreen::aidCard(const AidHistoryItem& item, int index, QWidget* parent) {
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
    QFont nameFont = name->font();
    nameFont.setPixelSize(16);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    text->addWidget(name);
    text->addWidget(textLabel(QStringLiteral("aidDate"), item.aidDate, frame));
    row->addLayout(text, 1);
    return frame;
}

void FamilyDetailsScreen::updateTabOrder() {
    QList<QWidget*> chain = {editButton_, deleteButton_};
    for (QToolButton* button : membersBox_->findChildren<QToolButton*>()) {
        chain.append(button);
    }
    chain.append(addMemberButton_);
    if (backButton_) {
        chain.prepend(backButton_);
    }
    for (int i = 0; i + 1 < chain.size(); ++i) {
        QWidget::setTabOrder(chain.at(i), chain.at(i + 1));
    }
}

void FamilyDetailsScreen::_openPersonDialog(std::optional<Person> editing) {
    if (personDialogBusy_) {
        return;
    }
    personDialogBusy_ = true;
    if (!editing) {
        try {
            openEditor(std::nullopt, PersonHealthCodes{});
        } catch (...) {
            personDialogBusy_ = false;
        }
        return;
    }
    vasync::whenFinished(_repo->getPersonHealthCodes(editing->id), this,
                         [this, editing](const QFuture<PersonHealthCodes>& f) {
                             PersonHealthCodes codes;
                             try {
                                 codes = f.result();
                             } catch (...) {
                                 personDialogBusy_ = false;
                                 return;
                             }
                             try {
                                 openEditor(editing, codes);
                             } catch (...) {
                                 personDialogBusy_ = false;
                             }
                         });
}

void FamilyDetailsScreen::openEditor(const std::optional<Person>& editing,
                                     const PersonHealthCodes& codes) {
    std::optional<qint64> editingId;
    if (editing) {
        editingId = editing->id;
    }
    vasync::whenFinished(
        DetailsPersonEditorDialog::edit(this, editing, codes), this,
        [this, editingId](const QFuture<std::optional<PersonDraft>>& f) {
            std::optional<PersonDraft> draft;
            try {
                draft = f.result();
            } catch (...) {
            }
            if (!draft) {
                personDialogBusy_ = false;
                return;
            }
            vasync::whenFinished(
                _repo->savePerson(*draft, familyId_, editingId), this,
                [this, editingId](QFuture<void> saved) {
                    personDialogBusy_ = false;
                    try {
                        saved.waitForFinished();
                        MessageBar::show(this, editingId ? QStringLiteral("تم تحديث بيانات الفرد")
                                                         : QStringLiteral("تم حفظ بيانات الفرد"));
                        loadFamily();
                    } catch (...) {
                        guarded([this] {
                            MessageBar::show(this,
                                             vasync::failureMessage(std::current_exception()));
                        });
                    }
                });
        });
}

void FamilyDetailsScreen::_deletePerson(const Person& person) {
    vasync::whenFinished(_repo->deletePerson(person.id), this, [this](QFuture<void> f) {
        try {
            f.waitForFinished();
            MessageBar::show(this, QStringLiteral("تم الحذف"));
            loadFamily();
        } catch (...) {
            showDeleteFailure(std::current_exception());
        }
    });
}

void FamilyDetailsScreen::_confirmDeleteFamily() {
    if (deletingFamily_) {
        return;
    }
    deletingFamily_ = true;
    const QFuture<bool> question = ConfirmDialog::askAsync(
        this, QStringLiteral("تأكيد الحذف"),
        QStringLiteral("هل أنت متأكد أنك تريد حذف هذه العائلة؟"), kYes, kNo);
    vasync::whenFinished(question, this, [this](const QFuture<bool>& answer) {
        bool yes = false;
        try {
            yes = answer.result();
        } catch (...) {
        }
        if (!yes) {
            deletingFamily_ = false;
            return;
        }
        guarded([this] { deleteFamily(); });
    });
}

void FamilyDetailsScreen::deleteFamily() {
    vasync::whenFinished(_repo->deleteFamily(familyId_), this, [this](QFuture<int> f) {
        deletingFamily_ = false;
        try {
            f.waitForFinished();
        } catch (...) {
            showDeleteFailure(std::current_exception());
            return;
        }
        guarded([this] {
            auto router = container_.read(appRouterProvider);
            leave();
            // This screen is on its way out: the message belongs to the page shown now.
            MessageBar::show(router->currentPage(), QStringLiteral("تم حذف العائلة"));
        });
    });
}

void FamilyDetailsScreen::leave() {
    auto router = container_.read(appRouterProvider);
    if (!router->pop()) {
        router->go(kFallbackLocation);
    }
}

void FamilyDetailsScreen::showDeleteFailure(const std::exception_ptr& error) {
    guarded([&] {
        MessageBar::show(this, QStringLiteral("فشل الحذف: ") + vasync::failureMessage(error));
    });
}
