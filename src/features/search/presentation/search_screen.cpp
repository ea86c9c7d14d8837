#include "src/features/search/presentation/search_screen.h"
#include "src/core/widgets/centred_scroll_column.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/register/option_lists.h"
#include "src/core/theme/app_colors.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/search/presentation/search_picker_dialog.h"
#include "src/features/search/presentation/search_section_card.h"
#include "src/core/theme/button_role.h"

namespace {

const QString kTitle = QStringLiteral("الفلترة المتقدمة");
const QString kClearAll = QStringLiteral("مسح الكل");
const QString kApply = QStringLiteral("عرض النتائج");
const QString kApplying = QStringLiteral("جاري التطبيق...");
const QString kMembersOrder = QStringLiteral("تحقّق من ترتيب عدد الأفراد.");
const QString kAgeOrder = QStringLiteral("تحقّق من ترتيب العمر.");
const QString kBadBirthDate = QStringLiteral("تاريخ الميلاد غير صالح.");
const QString kBadBounds = QStringLiteral("تأكد من القيم: الحدود غير صحيحة.");
const QString kCounting = QStringLiteral("جاري حساب النتائج...");
const QString kCountFailed = QStringLiteral("تعذر حساب النتائج الآن.");
const QString kNoAgePreview = QStringLiteral("الأعمار: —");
const QString kNoAgeCategory = QStringLiteral("الفئة: —");
const QString kNoRelations = QStringLiteral("لم تُحدّد صلات بعد");
const QString kNoDiseases = QStringLiteral("لم تُحدّد أمراض بعد");
const QString kNoTypes = QStringLiteral("لم تُحدّد أنواع بعد");
const QString kNoTags = QStringLiteral("لا توجد فلاتر مفعلة");
const QString kBullet = QStringLiteral(" • ");

// Arabic text sits at the right edge of the left-to-right frame.
constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;
constexpr int kContentWidth = 760;

const QStringList& genderSelectorOptions() {
    static const QStringList options = QStringList{QStringLiteral("الكل")} + genderOptions();
    return options;
}

QLabel* textLine(const QString& objectName, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    QLabel* label = textLine(QString(), parent);
    label->setText(text);
    label->setProperty("fieldLabel", true);
    return label;
}

// A text field under its label.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(captionLabel(label, box));
    field->setParent(box);
    column->addWidget(field);
    field->setAccessibleName(label);
    return box;
}

QLineEdit* textField(const QString& objectName, bool number, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAlignment(kArabicAlignment);
    if (number) {
        field->setInputMethodHints(Qt::ImhPreferNumbers);
    }
    return field;
}

// The first widget at the right edge, as an Arabic line reads.
QWidget* sideBySide(const QList<QWidget*>& widgets, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        (*it)->setParent(row);
        layout->addWidget(*it, 1);
    }
    return row;
}

void styleOutlined(QPushButton* button) {
    const AppColors colors;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                       " border-radius: 18px; padding: 7px 18px; font-weight: 600; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %1; padding: 6px 17px; }"
                       "QPushButton:disabled { color: %4; border-color: %5; }")
            .arg(colors.primary.name(), colors.outline.name(), colors.primaryContainer.name(),
                 colors.outline.name(), colors.outlineVariant.name()));
}

void styleTonal(QPushButton* button) {
    const AppColors colors;
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                       " padding: 8px 16px; font-weight: 600; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; padding: 6px 14px; }")
            .arg(colors.secondaryContainer.name(), colors.onSecondaryContainer.name(),
                 colors.secondaryContainer.darker(106).name(), colors.primary.name()));
}

QIcon checkIcon(const QColor& color) {
    QPixmap pixmap(QSize(48, 48));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7.5)}));
    painter.end();
    return QIcon(pixmap);
}

// Adds to a set kept in insertion order.
void addOnce(QStringList& set, const QString& value) {
    if (!set.contains(value)) {
        set.append(value);
    }
}

QStringList uniqueInOrder(const QStringList& values) {
    QStringList set;
    for (const QString& value : values) {
        addOnce(set, value);
    }
    return set;
}

// Holds the screen's listeners off while it edits its own form, and clears the flag however
// the edit ends.
class BulkEdit {
  public:
    explicit BulkEdit(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~BulkEdit() { flag_ = previous_; }
    BulkEdit(const BulkEdit&) = delete;
    BulkEdit& operator=(const BulkEdit&) = delete;

  private:
    bool& flag_;
    bool previous_;
};

}  // namespace

SearchScreen::SearchScreen(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("searchScreen"));
    setAutoFillBackground(true);
    _agePreview = kNoAgePreview;
    _ageCategory = kNoAgeCategory;
    buildForm();
    {
        const BulkEdit bulk(bulkEdit_);
        fillFromState(*container_.read(filterStateProvider));
    }
    listenToAgeFields();
    _refreshAgePreview();
}

void SearchScreen::buildForm() {
    auto* appBar = new AppBar(kTitle, true, this);
    appBar->setObjectName(QStringLiteral("searchAppBar"));
    connect(appBar, &AppBar::backRequested, this, [this] {
        try {
            container_.read(appRouterProvider)->back();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    appBarClearAll_ = new QPushButton(kClearAll);
    appBarClearAll_->setObjectName(QStringLiteral("searchAppBarClearAll"));
    setButtonRole(appBarClearAll_, ButtonRole::Text);
    appBarClearAll_->setCursor(Qt::PointingHandCursor);
    inTabChain(appBarClearAll_);
    connect(appBarClearAll_, &QPushButton::clicked, this, &SearchScreen::clearFromAppBar);
    appBar->addAction(appBarClearAll_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("searchContent"));
    content->setMaximumWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(12);
    column->addWidget(buildPresetsSection());
    tags_ = new QWidget(content);
    tags_->setObjectName(QStringLiteral("searchTags"));
    auto* flow = new FlowLayout(tags_);
    flow->setContentsMargins(4, 0, 4, 0);
    flow->setFlowDirection(Qt::RightToLeft);
    column->addWidget(tags_);
    column->addWidget(buildFamilySection());
    column->addWidget(buildPersonsSection());
    column->addWidget(buildHealthSection());
    column->addStretch();

    QScrollArea* scroll =
        centredScrollColumn(content, QStringLiteral("search"), QMargins(16, 0, 16, 0), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildFootBar());
    for (qsizetype i = 1; i < tabChain_.size(); ++i) {
        QWidget::setTabOrder(tabChain_.at(i - 1), tabChain_.at(i));
    }
    tabChain_.clear();
}

QWidget* SearchScreen::buildPresetsSection() {
    auto* card = new SearchSectionCard(QStringLiteral("searchPresetsSection"),
                                       QStringLiteral("شروط جاهزة (One-tap)"), false);
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setFlowDirection(Qt::RightToLeft);
    const std::pair<const char*, QuickPreset> ids[] = {
        {"childrenUnderTwo", QuickPreset::childrenUnderTwo},
        {"elderly", QuickPreset::elderly},
        {"chronicDisease", QuickPreset::chronicDisease},
        {"warInjury", QuickPreset::warInjury},
        {"pregnant", QuickPreset::pregnant},
    };
    const QString labels[] = {QStringLiteral("أطفال أقل من سنتين"), QStringLiteral("كبار سن"),
                              QStringLiteral("أمراض مزمنة"), QStringLiteral("إصابات حرب"),
                              QStringLiteral("حامل")};
    for (int i = 0; i < 5; ++i) {
        flow->addWidget(presetButton(QStringLiteral("searchPreset_") + QLatin1String(ids[i].first),
                                     labels[i], ids[i].second, buttons));
    }
    card->body()->addWidget(buttons);
    expectedLine_ = textLine(QStringLiteral("searchExpectedResults"), card, true);
    card->body()->addWidget(expectedLine_);
    return card;
}

QPushButton* SearchScreen::presetButton(const QString& objectName, const QString& label,
                                        QuickPreset preset, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    styleTonal(button);
    inTabChain(button);
    connect(button, &QPushButton::clicked, this, [this, preset] {
        try {
            _applyQuickPreset(preset);
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    return button;
}

KeepValueComboBox* SearchScreen::selector(const QString& objectName, const QString& label,
                                          const QStringList& options, QString* controller,
                                          QWidget* parent) {
    auto* box = new KeepValueComboBox(options, KeepValueComboBox::Unlisted::Hold, parent);
    box->setObjectName(objectName);
    box->setPlaceholderText(QStringLiteral("اختر…"));
    box->setAccessibleName(label);
    connect(box, &KeepValueComboBox::valueChosen, this, [this, controller](const QString& value) {
        try {
            *controller = value;
            rebuild();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    selectors_.append({box, controller});
    return inTabChain(box);
}

QWidget* SearchScreen::buildFamilySection() {
    familySection_ = new SearchSectionCard(QStringLiteral("searchFamilySection"),
                                           QStringLiteral("العائلة"), true);
    connect(familySection_, &SearchSectionCard::toggleRequested, this, [this] {
        _familyOpen = !_familyOpen;
        rebuild();
    });
    inTabChain(familySection_->header());
    QWidget* card = familySection_;
    QVBoxLayout* body = familySection_->body();
    _membersMin = inTabChain(textField(QStringLiteral("searchMembersMin"), true, card));
    _membersMax = inTabChain(textField(QStringLiteral("searchMembersMax"), true, card));
    body->addWidget(sideBySide({labelled(QStringLiteral("عدد الأفراد من"), _membersMin, card),
                                labelled(QStringLiteral("عدد الأفراد إلى"), _membersMax, card)},
                               card));
    const QString housing = QStringLiteral("حالة السكن");
    body->addWidget(labelled(housing,
                             selector(QStringLiteral("searchHousingStatus"), housing,
                                      housingStatusOptions(), &_housingStatus, card),
                             card));
    const QString marital = QStringLiteral("الحالة الاجتماعية (لربّ الأسرة)");
    body->addWidget(labelled(marital,
                             selector(QStringLiteral("searchMaritalHead"), marital,
                                      maritalStatusOptions(), &_maritalHead, card),
                             card));
    _preAddr = inTabChain(textField(QStringLiteral("searchPreAddr"), false, card));
    body->addWidget(labelled(QStringLiteral("العنوان قبل النزوح يحتوي"), _preAddr, card));
    _postAddr = inTabChain(textField(QStringLiteral("searchPostAddr"), false, card));
    body->addWidget(labelled(QStringLiteral("العنوان بعد النزوح يحتوي"), _postAddr, card));
    const QString work = QStringLiteral("حالة العمل");
    body->addWidget(labelled(
        work,
        selector(QStringLiteral("searchWorkStatus"), work, workStatusOptions(), &_workStatus, card),
        card));
    const QString displacement = QStringLiteral("حالة النزوح");
    body->addWidget(labelled(displacement,
                             selector(QStringLiteral("searchAccommodation"), displacement,
                                      displacementStatusOptions(), &_accommodation, card),
                             card));
    _workType = inTabChain(textField(QStringLiteral("searchWorkType"), false, card));
    body->addWidget(labelled(QStringLiteral("نوع العمل يحتوي"), _workType, card));
    _familyNotes = inTabChain(textField(QStringLiteral("searchFamilyNotes"), false, card));
    body->addWidget(labelled(QStringLiteral("ملاحظات العائلة تحتوي"), _familyNotes, card));
    return card;
}

QWidget* SearchScreen::buildPersonsSection() {
    personsSection_ = new SearchSectionCard(QStringLiteral("searchPersonsSection"),
                                            QStringLiteral("الأفراد"), true);
    connect(personsSection_, &SearchSectionCard::toggleRequested, this, [this] {
        _personsOpen = !_personsOpen;
        rebuild();
    });
    inTabChain(personsSection_->header());
    QWidget* card = personsSection_;
    QVBoxLayout* body = personsSection_->body();
    const QString gender = QStringLiteral("الجنس (فرد)");
    body->addWidget(labelled(
        gender,
        selector(QStringLiteral("searchGender"), gender, genderSelectorOptions(), &_gender, card),
        card));

    QLabel* relationLabel = textLine(QString(), card, true);
    relationLabel->setText(QStringLiteral("العلاقة بربّ الأسرة"));
    body->addWidget(relationLabel);
    auto* relationsButton = new QPushButton(QStringLiteral("اختيار الصلات"), card);
    relationsButton->setObjectName(QStringLiteral("searchRelationsButton"));
    relationsButton->setCursor(Qt::PointingHandCursor);
    inTabChain(relationsButton);
    styleOutlined(relationsButton);
    connect(relationsButton, &QPushButton::clicked, this, [this] {
        try {
            _openRelationPicker();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    body->addWidget(relationsButton, 0, kArabicAlignment);
    relationsLine_ = textLine(QStringLiteral("searchRelationsLine"), card);
    body->addWidget(relationsLine_);

    QLabel* ageLabel = textLine(QString(), card, true);
    ageLabel->setText(QStringLiteral("العمر"));
    body->addWidget(ageLabel);
    byAgeChoice_ = new QRadioButton(QStringLiteral("بعمر (من/إلى)"), card);
    byAgeChoice_->setObjectName(QStringLiteral("searchByAge"));
    byBirthDateChoice_ = new QRadioButton(QStringLiteral("حسب تاريخ الميلاد"), card);
    byBirthDateChoice_->setObjectName(QStringLiteral("searchByBirthDate"));
    inTabChain(byAgeChoice_);
    inTabChain(byBirthDateChoice_);
    auto* modes = new QButtonGroup(card);
    auto* modeRow = new QWidget(card);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addStretch();
    for (QRadioButton* choice : {byBirthDateChoice_, byAgeChoice_}) {
        choice->setLayoutDirection(Qt::RightToLeft);
        choice->setParent(modeRow);
        modes->addButton(choice);
    }
    // In the form's order for the keyboard, shown with the first choice at the right edge.
    modeLayout->addWidget(byBirthDateChoice_);
    modeLayout->addWidget(byAgeChoice_);
    body->addWidget(modeRow);
    const auto chooseMode = [this](bool byAge) {
        try {
            _byAge = byAge;
            _refreshAgePreview();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    };
    connect(byAgeChoice_, &QRadioButton::clicked, this, [chooseMode] { chooseMode(true); });
    connect(byBirthDateChoice_, &QRadioButton::clicked, this, [chooseMode] { chooseMode(false); });

    _minAge = inTabChain(textField(QStringLiteral("searchMinAge"), true, card));
    _maxAge = inTabChain(textField(QStringLiteral("searchMaxAge"), true, card));
    ageRangeFields_ = sideBySide({labelled(QStringLiteral("العمر من"), _minAge, card),
                                  labelled(QStringLiteral("العمر إلى"), _maxAge, card)},
                                 card);
    ageRangeFields_->setObjectName(QStringLiteral("searchAgeRangeFields"));
    body->addWidget(ageRangeFields_);

    birthDateFields_ = new QWidget(card);
    birthDateFields_->setObjectName(QStringLiteral("searchBirthDateFields"));
    auto* dates = new QVBoxLayout(birthDateFields_);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(4);
    const auto dateRow = [&](const QString& title, const QString& prefix, QLineEdit*& day,
                             QLineEdit*& month, QLineEdit*& year) {
        dates->addWidget(captionLabel(title, birthDateFields_));
        day = inTabChain(textField(prefix + QStringLiteral("Day"), true, birthDateFields_));
        month = inTabChain(textField(prefix + QStringLiteral("Month"), true, birthDateFields_));
        year = inTabChain(textField(prefix + QStringLiteral("Year"), true, birthDateFields_));
        dates->addWidget(sideBySide({labelled(QStringLiteral("اليوم"), day, birthDateFields_),
                                     labelled(QStringLiteral("الشهر"), month, birthDateFields_),
                                     labelled(QStringLiteral("السنة"), year, birthDateFields_)},
                                    birthDateFields_));
    };
    dateRow(QStringLiteral("من تاريخ الميلاد"), QStringLiteral("searchDobFrom"), _dobFromDay,
            _dobFromMonth, _dobFromYear);
    dateRow(QStringLiteral("إلى تاريخ الميلاد"), QStringLiteral("searchDobTo"), _dobToDay,
            _dobToMonth, _dobToYear);
    body->addWidget(birthDateFields_);

    agePreviewLine_ = textLine(QStringLiteral("searchAgePreview"), card);
    body->addWidget(agePreviewLine_);
    ageCategoryLine_ = textLine(QStringLiteral("searchAgeCategory"), card);
    QPalette grey = ageCategoryLine_->palette();
    grey.setColor(QPalette::WindowText, AppColors().onSurfaceVariant);
    ageCategoryLine_->setPalette(grey);
    body->addWidget(ageCategoryLine_);

    _personNotes = inTabChain(textField(QStringLiteral("searchPersonNotes"), false, card));
    body->addWidget(labelled(QStringLiteral("ملاحظات الفرد تحتوي"), _personNotes, card));
    return card;
}

QCheckBox* SearchScreen::healthSwitch(const QString& objectName, const QString& label, bool* flag,
                                      QWidget* parent) {
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(objectName);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setStyleSheet(
        QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: "
                       "center left; width: 24px; border: none; background: transparent; }"));
    box->setMinimumHeight(32);
    connect(box, &QCheckBox::toggled, this, [this, flag](bool on) {
        try {
            *flag = on;
            rebuild();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    switches_.append({box, flag});
    return inTabChain(box);
}

QWidget* SearchScreen::buildHealthSection() {
    healthSection_ =
        new SearchSectionCard(QStringLiteral("searchHealthSection"), QStringLiteral("الصحة"), true);
    connect(healthSection_, &SearchSectionCard::toggleRequested, this, [this] {
        _healthOpen = !_healthOpen;
        rebuild();
    });
    inTabChain(healthSection_->header());
    QWidget* card = healthSection_;
    QVBoxLayout* body = healthSection_->body();
    struct Picker {
        const char* name;
        QString label;
        bool* flag;
        const QVector<HealthCodeName>* list;
        QStringList* chosen;
        QString title;
        QPushButton** button;
        QLabel** line;
    };
    const Picker pickers[] = {
        {"Disease", QStringLiteral("عنده أمراض مزمنة؟"), &_hasDisease, &chronicDiseaseCodes(),
         &_diseaseCodes, QStringLiteral("الأمراض المزمنة"), &diseasePick_, &diseaseLine_},
        {"Disability", QStringLiteral("عنده إعاقة؟"), &_hasDisability, &disabilityCodes(),
         &_disabilityCodes, QStringLiteral("أنواع الإعاقة"), &disabilityPick_, &disabilityLine_},
        {"WarInjury", QStringLiteral("عنده إصابة حرب؟"), &_hasWarInjury, &warInjuryCodes(),
         &_warInjuryCodes, QStringLiteral("إصابات الحرب"), &warInjuryPick_, &warInjuryLine_},
    };
    for (const Picker& p : pickers) {
        const QString name = QLatin1String(p.name);
        body->addWidget(healthSwitch(QStringLiteral("searchHas") + name, p.label, p.flag, card), 0,
                        kArabicAlignment);
        auto* button = new QPushButton(QStringLiteral("اختيار الأنواع"), card);
        button->setObjectName(QStringLiteral("search") + name + QStringLiteral("PickButton"));
        button->setCursor(Qt::PointingHandCursor);
        styleOutlined(button);
        inTabChain(button);
        const QVector<HealthCodeName>* list = p.list;
        QStringList* chosen = p.chosen;
        const QString title = p.title;
        connect(button, &QPushButton::clicked, this, [this, list, chosen, title] {
            try {
                _openHealthPicker(*list, chosen, title);
            } catch (...) {
                showMessage(vasync::failureMessage(std::current_exception()));
            }
        });
        body->addWidget(button, 0, kArabicAlignment);
        *p.button = button;
        *p.line = textLine(QStringLiteral("search") + name + QStringLiteral("Line"), card);
        body->addWidget(*p.line);
    }
    body->addWidget(
        healthSwitch(QStringLiteral("searchPregnant"), QStringLiteral("حامل"), &_pregnant, card), 0,
        kArabicAlignment);
    body->addWidget(
        healthSwitch(QStringLiteral("searchLactating"), QStringLiteral("مرضع"), &_lactating, card),
        0, kArabicAlignment);
    return card;
}

QWidget* SearchScreen::buildFootBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchFootBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#searchFootBar { background: %1; border-top: 1px "
                                      "solid %2; }")
                           .arg(AppColors().surface.name(), AppColors().outlineVariant.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addStretch();

    applyButton_ = new QPushButton(kApply, bar);
    applyButton_->setObjectName(QStringLiteral("searchApplyButton"));
    setButtonRole(applyButton_, ButtonRole::Filled);
    applyButton_->setCursor(Qt::PointingHandCursor);
    inTabChain(applyButton_);
    applyButton_->setIcon(checkIcon(AppColors().onPrimary));
    applySpinner_ = new BusySpinner(18, applyButton_);
    applySpinner_->setObjectName(QStringLiteral("searchApplySpinner"));
    applySpinner_->setColor(AppColors().outline);
    applySpinner_->hide();
    connect(applyButton_, &QPushButton::clicked, this, &SearchScreen::_apply);
    row->addWidget(applyButton_);

    footClearAll_ = new QPushButton(kClearAll, bar);
    footClearAll_->setObjectName(QStringLiteral("searchClearAllButton"));
    footClearAll_->setCursor(Qt::PointingHandCursor);
    inTabChain(footClearAll_);
    styleOutlined(footClearAll_);
    connect(footClearAll_, &QPushButton::clicked, this, &SearchScreen::_clearAllAndApply);
    row->addWidget(footClearAll_);
    return bar;
}

QList<QLineEdit*> SearchScreen::textControllers() const {
    return {_membersMin,  _membersMax, _preAddr,    _postAddr,    _workType,
            _familyNotes, _minAge,     _maxAge,     _dobFromYear, _dobFromMonth,
            _dobFromDay,  _dobToYear,  _dobToMonth, _dobToDay,    _personNotes};
}

void SearchScreen::fillFromState(const FilterStateModel& m) {
    const auto text = [](const std::optional<QString>& value) {
        return value.value_or(QString());
    };
    _housingStatus = text(m.housingStatus);
    _membersMin->setText(_n(m.membersMin));
    _membersMax->setText(_n(m.membersMax));
    _maritalHead = text(m.headMaritalStatus);
    _preAddr->setText(text(m.preDisplacementAddress));
    _postAddr->setText(text(m.postDisplacementAddress));
    _workStatus = text(m.workStatus);
    _accommodation = text(m.accommodationStatus);
    _workType->setText(text(m.typeWork));
    _familyNotes->setText(text(m.familyNotes));
    _gender = text(m.gender);
    _minAge->setText(_n(m.ageMin));
    _maxAge->setText(_n(m.ageMax));
    const QStringList from = _splitIso(m.birthDateFrom);
    _dobFromYear->setText(from.at(0));
    _dobFromMonth->setText(from.at(1));
    _dobFromDay->setText(from.at(2));
    const QStringList to = _splitIso(m.birthDateTo);
    _dobToYear->setText(to.at(0));
    _dobToMonth->setText(to.at(1));
    _dobToDay->setText(to.at(2));
    _personNotes->setText(text(m.personNotes));
    _relations = uniqueInOrder(m.relations);
    _diseaseCodes = uniqueInOrder(m.chronicDiseaseCodes);
    _disabilityCodes = uniqueInOrder(m.disabilityCodes);
    _warInjuryCodes = uniqueInOrder(m.warInjuryCodes);
    _pregnant = m.isPregnant == true;
    _lactating = m.isLactating == true;
    _hasDisease = m.hasChronicDisease == true;
    _hasDisability = m.hasDisability == true;
    _hasWarInjury = m.hasWarInjury == true;
    _byAge = !m.birthDateFrom && !m.birthDateTo;
}

void SearchScreen::listenToAgeFields() {
    for (QLineEdit* field : {_minAge, _maxAge, _dobFromYear, _dobFromMonth, _dobFromDay, _dobToYear,
                             _dobToMonth, _dobToDay}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (bulkEdit_) {
                return;
            }
            try {
                _refreshAgePreview();
            } catch (...) {
                showMessage(vasync::failureMessage(std::current_exception()));
            }
        });
    }
}

std::optional<FilterStateModel> SearchScreen::_buildDraftFilterModel(bool strict) {
    FilterStateModel m;
    m.membersMin = _int(_membersMin->text());
    m.membersMax = _int(_membersMax->text());
    if (strict && m.membersMin && m.membersMax && *m.membersMax < *m.membersMin) {
        showMessage(kMembersOrder);
        return std::nullopt;
    }
    if (_byAge) {
        m.ageMin = _int(_minAge->text());
        m.ageMax = _int(_maxAge->text());
        if (strict && m.ageMin && m.ageMax && *m.ageMax < *m.ageMin) {
            showMessage(kAgeOrder);
            return std::nullopt;
        }
    } else if (const std::optional<DobRange> range = _buildDobRange()) {
        m.birthDateFrom = range->from;
        m.birthDateTo = range->to;
    } else if (strict) {
        showMessage(kBadBirthDate);
        return std::nullopt;
    }
    for (const QString& relation : _relations) {
        if (const std::optional<QString> name = _normalizeRelationForFilter(relation)) {
            m.relations.append(*name);
        }
    }
    m.relationMode = m.relations.isEmpty() ? 0 : 1;
    m.housingStatus = _clean(_housingStatus);
    m.headMaritalStatus = _normalizeMaritalForFilter(_maritalHead);
    m.preDisplacementAddress = _clean(_preAddr->text());
    m.postDisplacementAddress = _clean(_postAddr->text());
    m.workStatus = _clean(_workStatus);
    m.accommodationStatus = _clean(_accommodation);
    m.typeWork = _clean(_workType->text());
    m.familyNotes = _clean(_familyNotes->text());
    m.gender = _clean(_gender);
    m.personNotes = _clean(_personNotes->text());
    const auto trueOrAbsent = [](bool on) {
        return on ? std::optional<bool>(true) : std::nullopt;
    };
    m.isPregnant = trueOrAbsent(_pregnant);
    m.isLactating = trueOrAbsent(_lactating);
    m.hasChronicDisease = trueOrAbsent(_hasDisease);
    m.hasDisability = trueOrAbsent(_hasDisability);
    m.hasWarInjury = trueOrAbsent(_hasWarInjury);
    if (_hasDisease) {
        m.chronicDiseaseCodes = _diseaseCodes;
    }
    if (_hasDisability) {
        m.disabilityCodes = _disabilityCodes;
    }
    if (_hasWarInjury) {
        m.warInjuryCodes = _warInjuryCodes;
    }
    return m;
}

void SearchScreen::_apply() {
    if (_applying) {
        return;
    }
    QPointer<SearchScreen> self(this);
    // A failure on the way would otherwise leave the buttons disabled for good: it ends the
    // apply and is shown like the checks' messages.
    try {
        setApplying(true);
        std::optional<FilterStateModel> model = _buildDraftFilterModel(true);
        if (!model) {
            setApplying(false);
            return;
        }
        if (!model->isValid()) {
            showMessage(kBadBounds);
            setApplying(false);
            return;
        }
        container_.notifier(filterStateProvider)
            .setState(std::make_shared<const FilterStateModel>(std::move(*model)));
        if (self) {
            closeScreen();
        }
        if (self) {
            setApplying(false);
        }
    } catch (...) {
        if (self) {
            setApplying(false);
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    }
}

void SearchScreen::_clearAllAndApply() {
    if (_applying) {
        return;
    }
    try {
        {
            const BulkEdit bulk(bulkEdit_);
            _resetInputs();
        }
        rebuild();
        container_.notifier(filterStateProvider).clear();
        closeScreen();
    } catch (...) {
        showMessage(vasync::failureMessage(std::current_exception()));
    }
}

void SearchScreen::clearFromAppBar() {
    if (_applying) {
        return;
    }
    try {
        container_.notifier(filterStateProvider).clear();
        closeScreen();
    } catch (...) {
        showMessage(vasync::failureMessage(std::current_exception()));
    }
}

void SearchScreen::_resetInputs() {
    for (QLineEdit* field : textControllers()) {
        field->clear();
    }
    for (QString* controller :
         {&_housingStatus, &_maritalHead, &_workStatus, &_accommodation, &_gender}) {
        controller->clear();
    }
    _relations.clear();
    _diseaseCodes.clear();
    _disabilityCodes.clear();
    _warInjuryCodes.clear();
    _pregnant = _lactating = _hasDisease = _hasDisability = _hasWarInjury = false;
    _byAge = true;
    _agePreview = kNoAgePreview;
    _ageCategory = kNoAgeCategory;
}

void SearchScreen::_applyQuickPreset(QuickPreset preset) {
    {
        const BulkEdit bulk(bulkEdit_);
        _resetInputs();
        switch (preset) {
            case QuickPreset::childrenUnderTwo:
                _byAge = true;
                _minAge->setText(QStringLiteral("0"));
                _maxAge->setText(QStringLiteral("1"));
                _relations = {QStringLiteral("ابن"), QStringLiteral("ابنة")};
                _personsOpen = true;
                break;
            case QuickPreset::elderly:
                _byAge = true;
                _minAge->setText(QStringLiteral("60"));
                _personsOpen = true;
                break;
            case QuickPreset::chronicDisease:
                _hasDisease = true;
                _healthOpen = true;
                break;
            case QuickPreset::warInjury:
                _hasWarInjury = true;
                _healthOpen = true;
                break;
            case QuickPreset::pregnant:
                _pregnant = true;
                _gender = QStringLiteral("أنثى");
                _healthOpen = true;
                _personsOpen = true;
                break;
        }
    }
    _refreshAgePreview();
}

void SearchScreen::_refreshAgePreview() {
    if (_byAge) {
        const std::optional<qint64> from = _int(_minAge->text());
        const std::optional<qint64> to = _int(_maxAge->text());
        if (!from && !to) {
            _agePreview = kNoAgePreview;
            _ageCategory = kNoAgeCategory;
        } else {
            if (!from) {
                _agePreview = QStringLiteral("الأعمار: حتى %1 سنة").arg(*to);
            } else if (!to) {
                _agePreview = QStringLiteral("الأعمار: من %1 سنة فما فوق").arg(*from);
            } else {
                _agePreview = QStringLiteral("الأعمار: من %1 إلى %2 سنة").arg(*from).arg(*to);
            }
            const qint64 low = from.value_or(0);
            const qint64 high = to ? *to : low;
            _ageCategory = QStringLiteral("الفئة: ") + ageClass(low, high);
        }
    } else if (const std::optional<DobRange> range = _buildDobRange()) {
        _agePreview = QStringLiteral("تاريخ الميلاد: من ") + range->from + QStringLiteral(" إلى ") +
                      range->to + QStringLiteral(" • الأعمار التقريبية: ") +
                      QString::number(range->youngestAge) + u'-' +
                      QString::number(range->oldestAge) + QStringLiteral(" سنة");
        _ageCategory = QStringLiteral("الفئة: ") + ageClass(range->youngestAge, range->oldestAge);
    } else {
        _agePreview = kNoAgePreview;
        _ageCategory = kNoAgeCategory;
    }
    rebuild();
}

QStringList SearchScreen::_buildAppliedChips() const {
    QStringList chips;
    const auto add = [&chips](bool when, const char16_t* tag) {
        if (when) {
            chips.append(QString::fromUtf16(tag));
        }
    };
    add(_clean(_housingStatus).has_value(), u"السكن");
    add(_clean(_maritalHead).has_value(), u"اجتماعي");
    add(_int(_membersMin->text()) || _int(_membersMax->text()), u"أفراد");
    add(_clean(_gender).has_value(), u"الجنس");
    add(!_relations.isEmpty(), u"قرابة");
    add(_byAge && (_int(_minAge->text()) || _int(_maxAge->text())), u"العمر");
    add(!_byAge && _buildDobRange().has_value(), u"تاريخ ميلاد");
    add(_hasDisease || _hasDisability || _hasWarInjury, u"صحة");
    add(_pregnant, u"حامل");
    add(_lactating, u"مرضع");
    add(_clean(_personNotes->text()) || _clean(_familyNotes->text()), u"ملاحظات");
    if (chips.isEmpty()) {
        chips.append(kNoTags);
    }
    return chips;
}

void SearchScreen::_openRelationPicker() {
    const QStringList& names = relationOptions();
    QList<bool> ticks;
    for (const QString& name : names) {
        ticks.append(_relations.contains(name));
    }
    auto* dialog = new SearchPickerDialog(QStringLiteral("العلاقة بربّ الأسرة"), names, ticks, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        try {
            const QList<bool> chosen = dialog->ticks();
            const QStringList& names = relationOptions();
            _relations.clear();
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (chosen.value(i)) {
                    _relations.append(names.at(i));
                }
            }
            rebuild();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    dialog->open();
}

void SearchScreen::_openHealthPicker(const QVector<HealthCodeName>& list, QStringList* chosen,
                                     const QString& title) {
    QStringList labels;
    QList<bool> ticks;
    for (const HealthCodeName& entry : list) {
        labels.append(entry.nameAr);
        ticks.append(chosen->contains(entry.code));
    }
    auto* dialog = new SearchPickerDialog(title, labels, ticks, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, &list, chosen] {
        try {
            const QList<bool> ticked = dialog->ticks();
            chosen->clear();
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (ticked.value(i)) {
                    chosen->append(list.at(i).code);
                }
            }
            rebuild();
        } catch (...) {
            showMessage(vasync::failureMessage(std::current_exception()));
        }
    });
    dialog->open();
}

void SearchScreen::rebuild() {
    if (bulkEdit_) {
        return;
    }
    familySection_->setOpen(_familyOpen);
    personsSection_->setOpen(_personsOpen);
    healthSection_->setOpen(_healthOpen);
    for (const Selector& s : selectors_) {
        s.box->setValue(*s.controller);
    }
    for (const Switch& s : switches_) {
        const QSignalBlocker blocker(s.box);
        s.box->setChecked(*s.flag);
    }
    relationsLine_->setText(_relations.isEmpty() ? kNoRelations : _relations.join(kBullet));
    byAgeChoice_->setChecked(_byAge);
    byBirthDateChoice_->setChecked(!_byAge);
    ageRangeFields_->setVisible(_byAge);
    birthDateFields_->setVisible(!_byAge);
    agePreviewLine_->setText(_agePreview);
    ageCategoryLine_->setText(_ageCategory);
    diseasePick_->setEnabled(_hasDisease);
    disabilityPick_->setEnabled(_hasDisability);
    warInjuryPick_->setEnabled(_hasWarInjury);
    diseaseLine_->setText(
        _selectedLabels(chronicDiseaseCodes(), _diseaseCodes).value_or(kNoDiseases));
    disabilityLine_->setText(
        _selectedLabels(disabilityCodes(), _disabilityCodes).value_or(kNoTypes));
    warInjuryLine_->setText(_selectedLabels(warInjuryCodes(), _warInjuryCodes).value_or(kNoTypes));
    rebuildTags();

    applyButton_->setEnabled(!_applying);
    applyButton_->setText(_applying ? kApplying : kApply);
    applyButton_->setIcon(_applying ? QIcon() : checkIcon(AppColors().onPrimary));
    // Where the icon sits: at the leading side of the centred label.
    const int labelWidth = applyButton_->fontMetrics().horizontalAdvance(applyButton_->text());
    applySpinner_->move(std::max(4, (applyButton_->width() - labelWidth) / 2 - 26),
                        (applyButton_->height() - applySpinner_->height()) / 2);
    applySpinner_->setVisible(_applying);
    appBarClearAll_->setEnabled(!_applying);
    footClearAll_->setEnabled(!_applying);
    scheduleExpectedCount();
}

void SearchScreen::rebuildTags() {
    const QStringList chips = _buildAppliedChips();
    QStringList shown;
    const QList<Chip*> current = tags_->findChildren<Chip*>(Qt::FindDirectChildrenOnly);
    for (const Chip* chip : current) {
        shown.append(chip->text());
    }
    if (shown == chips) {
        return;
    }
    qDeleteAll(current);
    for (const QString& text : chips) {
        auto* chip = new Chip(text, Chip::Style::Tag, tags_);
        chip->setObjectName(QStringLiteral("searchTag"));
        tags_->layout()->addWidget(chip);
    }
}

// Several rebuilds in one turn of the event loop (a preset, a reset) count once; only the
// latest count is ever shown.
void SearchScreen::scheduleExpectedCount() {
    ++countGeneration_;
    expectedLine_->setText(kCounting);
    if (countQueued_ || closing_) {
        return;
    }
    countQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { startExpectedCount(); }, Qt::QueuedConnection);
}

void SearchScreen::startExpectedCount() {
    countQueued_ = false;
    if (closing_) {
        return;
    }
    const quint64 generation = countGeneration_;
    try {
        const std::optional<FilterStateModel> model = _buildDraftFilterModel(false);
        vasync::whenFinished(
            container_.read(filterQueriesProvider)->countFilteredFamilies(*model), this,
            [this, generation](QFuture<qint64> done) {
                if (generation != countGeneration_) {
                    return;
                }
                try {
                    expectedLine_->setText(
                        QStringLiteral("النتائج المتوقعة الآن: %1 عائلة").arg(done.result()));
                } catch (...) {
                    expectedLine_->setText(kCountFailed);
                }
            });
    } catch (...) {
        expectedLine_->setText(kCountFailed);
    }
}

void SearchScreen::setApplying(bool applying) {
    _applying = applying;
    rebuild();
}

void SearchScreen::closeScreen() {
    closing_ = true;
    if (!container_.read(appRouterProvider)->pop()) {
        closing_ = false;
    }
}

void SearchScreen::showMessage(const QString& text) {
    MessageBar::show(this, text);
}
