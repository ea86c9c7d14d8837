/*
 * Builds the advanced filter screen: preset buttons, a row of tags for the criteria in use, and
 * collapsible family, persons and health sections above a footer with apply and clear buttons. The
 * form is seeded from the shared filter state. Edits write into plain members and call _rebuild,
 * which pushes those members back into the widgets, refreshes the tags and button states and
 * schedules a live result count. Applying builds a filter model strictly, stores it in the filter
 * state and pops the screen, while clearing empties the state instead. BulkEdit silences rebuilds
 * and age listeners while the screen changes many fields at once.
 */
#include "src/features/search/presentation/search_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/register/option_lists.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/search/presentation/search_picker_dialog.h"
#include "src/features/search/presentation/search_section_card.h"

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

// The form column is never wider than this many pixels.
constexpr int kContentWidth = 760;

// The gender choices with one extra entry in front; built once on first use and reused afterwards.
const QStringList& genderSelectorOptions() {
    static const QStringList options = QStringList{QStringLiteral("الكل")} + genderOptions();
    return options;
}

QLabel* boldLine(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A field's caption, wrapping as the form's other lines do.
QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = fieldLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A text field under its label.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption(label, box));
    field->setParent(box);
    column->addWidget(field);
    // The label also becomes the field's accessible name, so the field is announced by its
    // caption.
    field->setAccessibleName(label);
    return box;
}

QLineEdit* numberField(const QString& objectName, QWidget* parent) {
    QLineEdit* field = lineField(objectName, parent);
    // Numbers are only hinted to input methods; any text can still be typed, and reading it as a
    // number is left to _int.
    field->setInputMethodHints(Qt::ImhPreferNumbers);
    return field;
}

// The first widget at the right edge, as an Arabic line reads.
QWidget* sideBySide(const QList<QWidget*>& widgets, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Each widget is reparented to the row and given the same stretch of 1, so the fields share
    // the width equally.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        (*it)->setParent(row);
        layout->addWidget(*it, 1);
    }
    return row;
}

QIcon checkIcon(const QColor& color) {
    // Drawn on a 48 by 48 pixmap with the painter scaled by 2, so the check's points lie in a
    // 24-unit box and are rendered at twice that size.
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

// Keeps the first occurrence of each value in its original position: {a, b, a} becomes {a, b}.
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
    // Remembers the flag's earlier value and restores it on destruction, so a BulkEdit nested
    // inside another leaves the flag set until the outer one ends, even if the edit throws.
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
    : QWidget(parent),
      _container(container),
      _actions(new ScreenActionRunner(this)),
      _applying(_actions->newAction()) {
    setObjectName(QStringLiteral("searchScreen"));
    setAutoFillBackground(true);
    _agePreview = kNoAgePreview;
    _ageCategory = kNoAgeCategory;
    _buildForm();
    // Every busy change of the apply action rebuilds, and that rebuild disables the buttons and
    // shows the spinner while an apply runs.
    _actions->onBusyChanged(_applying, this, [this](bool) { _rebuild(); });
    {
        // Filling under BulkEdit keeps _rebuild quiet per field; the age listeners are connected
        // only afterwards, and the single _refreshAgePreview that follows performs the one
        // rebuild.
        const BulkEdit bulk(_bulkEdit);
        _fillFromState(*_container.read(filterStateProvider));
    }
    _listenToAgeFields();
    _refreshAgePreview();
}

void SearchScreen::_buildForm() {
    auto* appBar = new AppBar(kTitle, true, this);
    appBar->setObjectName(QStringLiteral("searchAppBar"));
    connect(appBar, &AppBar::backRequested, this, &SearchScreen::_goBack);
    _appBarClearAll =
        roleButton(QStringLiteral("searchAppBarClearAll"), kClearAll, ButtonRole::Text, appBar);
    // _inTabChain collects widgets in build order; the loop at the end of this method turns that
    // list into the keyboard tab order.
    _inTabChain(_appBarClearAll);
    connect(_appBarClearAll, &QPushButton::clicked, this, &SearchScreen::_clearFromAppBar);
    appBar->addAction(_appBarClearAll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("searchContent"));
    content->setMaximumWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 16);
    column->setSpacing(12);
    column->addWidget(_buildPresetsSection());
    // The tags row sits between the presets and the sections; _rebuildTags fills it with chips.
    _tags = new QWidget(content);
    _tags->setObjectName(QStringLiteral("searchTags"));
    auto* flow = new FlowLayout(_tags);
    flow->setContentsMargins(4, 0, 4, 0);
    flow->setFlowDirection(Qt::RightToLeft);
    column->addWidget(_tags);
    column->addWidget(_buildFamilySection());
    column->addWidget(_buildPersonsSection());
    column->addWidget(_buildHealthSection());
    column->addStretch();

    QScrollArea* scroll =
        centredScrollColumn(content, QStringLiteral("search"), QMargins(16, 0, 16, 0), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(scroll, 1);
    layout->addWidget(_buildFootBar());
    // Links each collected widget to the next: for a chain a, b, c this sets a before b and b
    // before c. The list is needed only during construction and is cleared afterwards.
    for (qsizetype i = 1; i < _tabChain.size(); ++i) {
        QWidget::setTabOrder(_tabChain.at(i - 1), _tabChain.at(i));
    }
    _tabChain.clear();
}

QWidget* SearchScreen::_buildPresetsSection() {
    auto* card = new SearchSectionCard(QStringLiteral("searchPresetsSection"),
                                       QStringLiteral("شروط جاهزة (One-tap)"), false);
    auto* buttons = new QWidget(card);
    auto* flow = new FlowLayout(buttons, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setFlowDirection(Qt::RightToLeft);
    // The id and label arrays are parallel; entry i of each makes one button, and the loop count
    // of 5 must match both lengths.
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
        flow->addWidget(_presetButton(QStringLiteral("searchPreset_") + QLatin1String(ids[i].first),
                                      labels[i], ids[i].second, buttons));
    }
    card->body()->addWidget(buttons);
    // Starts empty; each _rebuild sets the counting text, and the count result then replaces it.
    _expectedLine = boldLine(QStringLiteral("searchExpectedResults"), QString(), card);
    card->body()->addWidget(_expectedLine);
    return card;
}

QPushButton* SearchScreen::_presetButton(const QString& objectName, const QString& label,
                                         QuickPreset preset, QWidget* parent) {
    QPushButton* button = roleButton(objectName, label, ButtonRole::Tonal, parent);
    _inTabChain(button);
    // A preset only refills the form; nothing reaches the filter state until apply is pressed.
    _actions->connectGuarded(button, &QPushButton::clicked, this,
                             [this, preset] { _applyQuickPreset(preset); });
    return button;
}

KeepValueComboBox* SearchScreen::_selector(const QString& objectName, const QString& label,
                                           const QStringList& options, QString* controller,
                                           QWidget* parent) {
    KeepValueComboBox* box =
        dropDown(objectName, options, KeepValueComboBox::Unlisted::Hold, parent);
    box->setPlaceholderText(QStringLiteral("اختر…"));
    box->setAccessibleName(label);
    // The chosen value goes into the member the controller points at, then _rebuild writes every
    // selector's member back into its box, keeping widget and member in step.
    _actions->connectGuarded(box, &KeepValueComboBox::valueChosen, this,
                             [this, controller](const QString& value) {
                                 *controller = value;
                                 _rebuild();
                             });
    // Kept for _rebuild; the controller points at a member of this screen, so it stays valid as
    // long as the box does.
    _selectors.append({box, controller});
    return _inTabChain(box);
}

QWidget* SearchScreen::_buildFamilySection() {
    _familySection = new SearchSectionCard(QStringLiteral("searchFamilySection"),
                                           QStringLiteral("العائلة"), true);
    // The open state lives in _familyOpen; the card changes only when _rebuild calls setOpen with
    // it.
    _actions->connectGuarded(_familySection, &SearchSectionCard::toggleRequested, this, [this] {
        _familyOpen = !_familyOpen;
        _rebuild();
    });
    _inTabChain(_familySection->header());
    QWidget* card = _familySection;
    QVBoxLayout* body = _familySection->body();
    _membersMin = _inTabChain(numberField(QStringLiteral("searchMembersMin"), card));
    _membersMax = _inTabChain(numberField(QStringLiteral("searchMembersMax"), card));
    body->addWidget(sideBySide({labelled(QStringLiteral("عدد الأفراد من"), _membersMin, card),
                                labelled(QStringLiteral("عدد الأفراد إلى"), _membersMax, card)},
                               card));
    const QString housing = QStringLiteral("حالة السكن");
    body->addWidget(labelled(housing,
                             _selector(QStringLiteral("searchHousingStatus"), housing,
                                       housingStatusOptions(), &_housingStatus, card),
                             card));
    const QString marital = QStringLiteral("الحالة الاجتماعية (لربّ الأسرة)");
    body->addWidget(labelled(marital,
                             _selector(QStringLiteral("searchMaritalHead"), marital,
                                       maritalStatusOptions(), &_maritalHead, card),
                             card));
    _preAddr = _inTabChain(lineField(QStringLiteral("searchPreAddr"), card));
    body->addWidget(labelled(QStringLiteral("العنوان قبل النزوح يحتوي"), _preAddr, card));
    _postAddr = _inTabChain(lineField(QStringLiteral("searchPostAddr"), card));
    body->addWidget(labelled(QStringLiteral("العنوان بعد النزوح يحتوي"), _postAddr, card));
    const QString work = QStringLiteral("حالة العمل");
    body->addWidget(labelled(work,
                             _selector(QStringLiteral("searchWorkStatus"), work,
                                       workStatusOptions(), &_workStatus, card),
                             card));
    const QString displacement = QStringLiteral("حالة النزوح");
    body->addWidget(labelled(displacement,
                             _selector(QStringLiteral("searchAccommodation"), displacement,
                                       displacementStatusOptions(), &_accommodation, card),
                             card));
    _workType = _inTabChain(lineField(QStringLiteral("searchWorkType"), card));
    body->addWidget(labelled(QStringLiteral("نوع العمل يحتوي"), _workType, card));
    _familyNotes = _inTabChain(lineField(QStringLiteral("searchFamilyNotes"), card));
    body->addWidget(labelled(QStringLiteral("ملاحظات العائلة تحتوي"), _familyNotes, card));
    return card;
}

QWidget* SearchScreen::_buildPersonsSection() {
    _personsSection = new SearchSectionCard(QStringLiteral("searchPersonsSection"),
                                            QStringLiteral("الأفراد"), true);
    _actions->connectGuarded(_personsSection, &SearchSectionCard::toggleRequested, this, [this] {
        _personsOpen = !_personsOpen;
        _rebuild();
    });
    _inTabChain(_personsSection->header());
    QWidget* card = _personsSection;
    QVBoxLayout* body = _personsSection->body();
    const QString gender = QStringLiteral("الجنس (فرد)");
    body->addWidget(labelled(
        gender,
        _selector(QStringLiteral("searchGender"), gender, genderSelectorOptions(), &_gender, card),
        card));

    body->addWidget(boldLine(QString(), QStringLiteral("العلاقة بربّ الأسرة"), card));
    QPushButton* relationsButton =
        roleButton(QStringLiteral("searchRelationsButton"), QStringLiteral("اختيار الصلات"),
                   ButtonRole::Outlined, card);
    _inTabChain(relationsButton);
    _actions->connectGuarded(relationsButton, &QPushButton::clicked, this,
                             [this] { _openRelationPicker(); });
    body->addWidget(relationsButton, 0, kArabicAlignment);
    _relationsLine = textLabel(QStringLiteral("searchRelationsLine"), QString(), card);
    body->addWidget(_relationsLine);

    body->addWidget(boldLine(QString(), QStringLiteral("العمر"), card));
    _byAgeChoice = new QRadioButton(QStringLiteral("بعمر (من/إلى)"), card);
    _byAgeChoice->setObjectName(QStringLiteral("searchByAge"));
    _byBirthDateChoice = new QRadioButton(QStringLiteral("حسب تاريخ الميلاد"), card);
    _byBirthDateChoice->setObjectName(QStringLiteral("searchByBirthDate"));
    _inTabChain(_byAgeChoice);
    _inTabChain(_byBirthDateChoice);
    auto* modes = new QButtonGroup(card);
    auto* modeRow = new QWidget(card);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->addStretch();
    // Both radio buttons join one exclusive group so only one mode can be checked; _rebuild also
    // sets both from _byAge.
    for (QRadioButton* choice : {_byBirthDateChoice, _byAgeChoice}) {
        choice->setLayoutDirection(Qt::RightToLeft);
        choice->setParent(modeRow);
        modes->addButton(choice);
    }
    // In the form's order for the keyboard, shown with the first choice at the right edge.
    modeLayout->addWidget(_byBirthDateChoice);
    modeLayout->addWidget(_byAgeChoice);
    body->addWidget(modeRow);
    // Switching mode changes only _byAge and the preview; the other mode's fields keep their text,
    // and _buildDraftFilterModel ignores them.
    const auto chooseMode = [this](bool byAge) {
        _actions->guard(this, [&] {
            _byAge = byAge;
            _refreshAgePreview();
        });
    };
    connect(_byAgeChoice, &QRadioButton::clicked, this, [chooseMode] { chooseMode(true); });
    connect(_byBirthDateChoice, &QRadioButton::clicked, this, [chooseMode] { chooseMode(false); });

    _minAge = _inTabChain(numberField(QStringLiteral("searchMinAge"), card));
    _maxAge = _inTabChain(numberField(QStringLiteral("searchMaxAge"), card));
    _ageRangeFields = sideBySide({labelled(QStringLiteral("العمر من"), _minAge, card),
                                  labelled(QStringLiteral("العمر إلى"), _maxAge, card)},
                                 card);
    _ageRangeFields->setObjectName(QStringLiteral("searchAgeRangeFields"));
    body->addWidget(_ageRangeFields);

    _birthDateFields = new QWidget(card);
    _birthDateFields->setObjectName(QStringLiteral("searchBirthDateFields"));
    auto* dates = new QVBoxLayout(_birthDateFields);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(4);
    // Fills the three pointer members passed by reference and names the fields from the prefix,
    // for example searchDobFromDay, searchDobFromMonth and searchDobFromYear.
    const auto dateRow = [&](const QString& title, const QString& prefix, QLineEdit*& day,
                             QLineEdit*& month, QLineEdit*& year) {
        dates->addWidget(caption(title, _birthDateFields));
        day = _inTabChain(numberField(prefix + QStringLiteral("Day"), _birthDateFields));
        month = _inTabChain(numberField(prefix + QStringLiteral("Month"), _birthDateFields));
        year = _inTabChain(numberField(prefix + QStringLiteral("Year"), _birthDateFields));
        dates->addWidget(sideBySide({labelled(QStringLiteral("اليوم"), day, _birthDateFields),
                                     labelled(QStringLiteral("الشهر"), month, _birthDateFields),
                                     labelled(QStringLiteral("السنة"), year, _birthDateFields)},
                                    _birthDateFields));
    };
    dateRow(QStringLiteral("من تاريخ الميلاد"), QStringLiteral("searchDobFrom"), _dobFromDay,
            _dobFromMonth, _dobFromYear);
    dateRow(QStringLiteral("إلى تاريخ الميلاد"), QStringLiteral("searchDobTo"), _dobToDay,
            _dobToMonth, _dobToYear);
    body->addWidget(_birthDateFields);

    _agePreviewLine = textLabel(QStringLiteral("searchAgePreview"), QString(), card);
    body->addWidget(_agePreviewLine);
    _ageCategoryLine = textLabel(QStringLiteral("searchAgeCategory"), QString(), card);
    // The category line is drawn in the muted surface-variant colour so it reads as secondary to
    // the preview.
    QPalette grey = _ageCategoryLine->palette();
    grey.setColor(QPalette::WindowText, appColors().onSurfaceVariant);
    _ageCategoryLine->setPalette(grey);
    body->addWidget(_ageCategoryLine);

    _personNotes = _inTabChain(lineField(QStringLiteral("searchPersonNotes"), card));
    body->addWidget(labelled(QStringLiteral("ملاحظات الفرد تحتوي"), _personNotes, card));
    return card;
}

QCheckBox* SearchScreen::_healthSwitch(const QString& objectName, const QString& label, bool* flag,
                                       QWidget* parent) {
    QCheckBox* box = tickBox(objectName, label, parent);
    box->setMinimumHeight(32);
    // Writes the flag and rebuilds; _rebuild blocks this box's signals when it sets the check
    // state back, so that write does not come back here.
    _actions->connectGuarded(box, &QCheckBox::toggled, this, [this, flag](bool on) {
        *flag = on;
        _rebuild();
    });
    // Kept for _rebuild, which restores each box from the flag it points at.
    _switches.append({box, flag});
    return _inTabChain(box);
}

QWidget* SearchScreen::_buildHealthSection() {
    _healthSection =
        new SearchSectionCard(QStringLiteral("searchHealthSection"), QStringLiteral("الصحة"), true);
    _actions->connectGuarded(_healthSection, &SearchSectionCard::toggleRequested, this, [this] {
        _healthOpen = !_healthOpen;
        _rebuild();
    });
    _inTabChain(_healthSection->header());
    QWidget* card = _healthSection;
    QVBoxLayout* body = _healthSection->body();
    // One row per health condition: its switch flag, code list, chosen codes and picker title,
    // plus the members that receive the button and the summary line.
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
         &_diseaseCodes, QStringLiteral("الأمراض المزمنة"), &_diseasePick, &_diseaseLine},
        {"Disability", QStringLiteral("عنده إعاقة؟"), &_hasDisability, &disabilityCodes(),
         &_disabilityCodes, QStringLiteral("أنواع الإعاقة"), &_disabilityPick, &_disabilityLine},
        {"WarInjury", QStringLiteral("عنده إصابة حرب؟"), &_hasWarInjury, &warInjuryCodes(),
         &_warInjuryCodes, QStringLiteral("إصابات الحرب"), &_warInjuryPick, &_warInjuryLine},
    };
    for (const Picker& p : pickers) {
        const QString name = QLatin1String(p.name);
        body->addWidget(_healthSwitch(QStringLiteral("searchHas") + name, p.label, p.flag, card), 0,
                        kArabicAlignment);
        QPushButton* button =
            roleButton(QStringLiteral("search") + name + QStringLiteral("PickButton"),
                       QStringLiteral("اختيار الأنواع"), ButtonRole::Outlined, card);
        _inTabChain(button);
        // The fields are copied out of p because pickers is a local array that no longer exists
        // when the button is clicked; the lambda holds only these copies.
        const QVector<HealthCodeName>* list = p.list;
        QStringList* chosen = p.chosen;
        const QString title = p.title;
        _actions->connectGuarded(button, &QPushButton::clicked, this, [this, list, chosen, title] {
            _openHealthPicker(*list, chosen, title);
        });
        body->addWidget(button, 0, kArabicAlignment);
        *p.button = button;
        *p.line =
            textLabel(QStringLiteral("search") + name + QStringLiteral("Line"), QString(), card);
        body->addWidget(*p.line);
    }
    body->addWidget(
        _healthSwitch(QStringLiteral("searchPregnant"), QStringLiteral("حامل"), &_pregnant, card),
        0, kArabicAlignment);
    body->addWidget(
        _healthSwitch(QStringLiteral("searchLactating"), QStringLiteral("مرضع"), &_lactating, card),
        0, kArabicAlignment);
    return card;
}

QWidget* SearchScreen::_buildFootBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchFootBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addStretch();

    _applyButton = roleButton(QStringLiteral("searchApplyButton"), kApply, ButtonRole::Filled, bar);
    _inTabChain(_applyButton);
    _applyButton->setIcon(checkIcon(appColors().onPrimary));
    // The spinner is a child of the apply button, placed over it by _rebuild, and starts hidden.
    _applySpinner = new BusySpinner(18, _applyButton);
    _applySpinner->setObjectName(QStringLiteral("searchApplySpinner"));
    _applySpinner->setColor(appColors().outline);
    _applySpinner->hide();
    // Apply is connected directly rather than through connectGuarded; _apply runs its own work
    // under the _applying action.
    connect(_applyButton, &QPushButton::clicked, this, &SearchScreen::_apply);
    row->addWidget(_applyButton);

    _footClearAll =
        roleButton(QStringLiteral("searchClearAllButton"), kClearAll, ButtonRole::Outlined, bar);
    _inTabChain(_footClearAll);
    connect(_footClearAll, &QPushButton::clicked, this, &SearchScreen::_clearAllAndApply);
    row->addWidget(_footClearAll);
    return bar;
}

// Every free-text field of the form, used by _resetInputs to clear them all; a new text field is
// cleared only if it is added here.
QList<QLineEdit*> SearchScreen::_textControllers() const {
    return {_membersMin,  _membersMax, _preAddr,    _postAddr,    _workType,
            _familyNotes, _minAge,     _maxAge,     _dobFromYear, _dobFromMonth,
            _dobFromDay,  _dobToYear,  _dobToMonth, _dobToDay,    _personNotes};
}

// Optional texts become empty strings, numbers go through _n, and each birth date is split by
// _splitIso into year, month and day, in that order.
void SearchScreen::_fillFromState(const FilterStateModel& m) {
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
    // An optional flag counts as on only when present and true; absent and false both read as off.
    _pregnant = m.isPregnant == true;
    _lactating = m.isLactating == true;
    _hasDisease = m.hasChronicDisease == true;
    _hasDisability = m.hasDisability == true;
    _hasWarInjury = m.hasWarInjury == true;
    // Age mode is chosen unless the state holds either birth-date bound; one bound alone is enough
    // to open birth-date mode.
    _byAge = !m.birthDateFrom && !m.birthDateTo;
}

void SearchScreen::_listenToAgeFields() {
    for (QLineEdit* field : {_minAge, _maxAge, _dobFromYear, _dobFromMonth, _dobFromDay, _dobToYear,
                             _dobToMonth, _dobToDay}) {
        // Each edit of an age or birth-date field recomputes the preview, except during a
        // BulkEdit, where the caller refreshes once at the end.
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (_bulkEdit) {
                return;
            }
            _actions->guard(this, [&] { _refreshAgePreview(); });
        });
    }
}

// With strict true (apply), an inverted members or age range, or an unreadable birth-date range,
// shows a message and yields nothing. With strict false (the live count) those checks are skipped
// and a model is always returned, inverted ranges included.
std::optional<FilterStateModel> SearchScreen::_buildDraftFilterModel(bool strict) {
    FilterStateModel m;
    m.membersMin = _int(_membersMin->text());
    m.membersMax = _int(_membersMax->text());
    // For example, members from 8 to 3 fail only when both are numbers; a blank bound is no bound
    // and passes.
    if (strict && m.membersMin && m.membersMax && *m.membersMax < *m.membersMin) {
        _showMessage(kMembersOrder);
        return std::nullopt;
    }
    // Only the active age mode contributes: in age mode the birth dates stay unset, in birth-date
    // mode the ages do.
    if (_byAge) {
        m.ageMin = _int(_minAge->text());
        m.ageMax = _int(_maxAge->text());
        if (strict && m.ageMin && m.ageMax && *m.ageMax < *m.ageMin) {
            _showMessage(kAgeOrder);
            return std::nullopt;
        }
    } else if (const std::optional<DobRange> range = _buildDobRange()) {
        m.birthDateFrom = range->from;
        m.birthDateTo = range->to;
    } else if (strict) {
        _showMessage(kBadBirthDate);
        return std::nullopt;
    }
    for (const QString& relation : _relations) {
        // Relations the normaliser rejects are left out of the model, while _relations still keeps
        // them.
        if (const std::optional<QString> name = _normalizeRelationForFilter(relation)) {
            m.relations.append(*name);
        }
    }
    // The relation mode is 1 whenever at least one relation survived normalisation, else 0.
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
    // An off switch leaves its field absent rather than false, so it adds no condition.
    const auto trueOrAbsent = [](bool on) {
        return on ? std::optional<bool>(true) : std::nullopt;
    };
    m.isPregnant = trueOrAbsent(_pregnant);
    m.isLactating = trueOrAbsent(_lactating);
    m.hasChronicDisease = trueOrAbsent(_hasDisease);
    m.hasDisability = trueOrAbsent(_hasDisability);
    m.hasWarInjury = trueOrAbsent(_hasWarInjury);
    // Codes enter the model only while their switch is on; codes picked under a switch that is off
    // stay in the form but are not sent.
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
    // A second click during an apply is ignored.
    if (_actions->isBusy(_applying)) {
        return;
    }
    // Tracks whether the screen still exists after the state change; _closeScreen runs only while
    // it does.
    QPointer<SearchScreen> self(this);
    // Every path ends the apply, a failure on the way too: the buttons would otherwise stay
    // disabled for good.
    _actions->guard(_applying, this, [this, &self] {
        std::optional<FilterStateModel> model = _buildDraftFilterModel(true);
        if (!model) {
            return;
        }
        // isValid is a whole-model check after the ordering checks, reported with a general bounds
        // message.
        if (!model->isValid()) {
            _showMessage(kBadBounds);
            return;
        }
        // The new model replaces the shared filter state as one shared immutable object.
        _container.notifier(filterStateProvider)
            .setState(std::make_shared<const FilterStateModel>(std::move(*model)));
        if (self) {
            _closeScreen();
        }
    });
}

void SearchScreen::_clearAllAndApply() {
    if (_actions->isBusy(_applying)) {
        return;
    }
    // The reset runs under BulkEdit so that neither the field listeners nor _rebuild fire per
    // field; one _rebuild afterwards brings the widgets in line before the state is cleared and
    // the screen closes.
    _actions->guard(this, [this] {
        {
            const BulkEdit bulk(_bulkEdit);
            _resetInputs();
        }
        _rebuild();
        _container.notifier(filterStateProvider).clear();
        _closeScreen();
    });
}

void SearchScreen::_clearFromAppBar() {
    if (_actions->isBusy(_applying)) {
        return;
    }
    // Clears the shared state and closes without touching the form's fields.
    _actions->guard(this, [&] {
        _container.notifier(filterStateProvider).clear();
        _closeScreen();
    });
}

void SearchScreen::_resetInputs() {
    for (QLineEdit* field : _textControllers()) {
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
    // The sections' open flags are not reset here, so a reset or a preset only ever opens
    // sections, never closes them.
    _pregnant = _lactating = _hasDisease = _hasDisability = _hasWarInjury = false;
    _byAge = true;
    _agePreview = kNoAgePreview;
    _ageCategory = kNoAgeCategory;
}

void SearchScreen::_applyQuickPreset(QuickPreset preset) {
    {
        const BulkEdit bulk(_bulkEdit);
        _resetInputs();
        // Each preset starts from an empty form; the under-two preset, for example, sets ages 0 to
        // 1 in age mode with two relations and opens the persons section.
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
    // Refreshing once after the BulkEdit recomputes the age preview and performs the single
    // rebuild for all these changes.
    _refreshAgePreview();
}

void SearchScreen::_refreshAgePreview() {
    if (_byAge) {
        const std::optional<qint64> from = _int(_minAge->text());
        const std::optional<qint64> to = _int(_maxAge->text());
        // Both bounds blank shows the placeholders.
        if (!from && !to) {
            _agePreview = kNoAgePreview;
            _ageCategory = kNoAgeCategory;
        } else {
            // Isolated, a negative age keeps its sign before its digits.
            const auto shown = [](qint64 age) {
                return ltrIsolate(QString::number(age));
            };
            if (!from) {
                _agePreview = QStringLiteral("الأعمار: حتى %1 سنة").arg(shown(*to));
            } else if (!to) {
                _agePreview = QStringLiteral("الأعمار: من %1 سنة فما فوق").arg(shown(*from));
            } else {
                _agePreview =
                    QStringLiteral("الأعمار: من %1 إلى %2 سنة").arg(shown(*from), shown(*to));
            }
            // Example: from 60 with a blank upper bound gives low 60 and high 60; a blank lower
            // bound with 10 gives low 0 and high 10.
            const qint64 low = from.value_or(0);
            const qint64 high = to ? *to : low;
            _ageCategory = QStringLiteral("الفئة: ") + _ageClass(low, high);
        }
    } else if (const std::optional<DobRange> range = _buildDobRange()) {
        _agePreview = QStringLiteral("تاريخ الميلاد: من ") + ltrIsolate(range->from) +
                      QStringLiteral(" إلى ") + ltrIsolate(range->to) +
                      QStringLiteral(" • الأعمار التقريبية: ") +
                      ltrIsolate(QString::number(range->youngestAge) + u'-' +
                                 QString::number(range->oldestAge)) +
                      QStringLiteral(" سنة");
        _ageCategory = QStringLiteral("الفئة: ") + _ageClass(range->youngestAge, range->oldestAge);
    } else {
        _agePreview = kNoAgePreview;
        _ageCategory = kNoAgeCategory;
    }
    // Every refresh ends in a rebuild, which also re-queues the result count.
    _rebuild();
}

QStringList SearchScreen::_buildAppliedChips() const {
    QStringList chips;
    const auto add = [&chips](bool when, const char16_t* tag) {
        if (when) {
            chips.append(QString::fromUtf16(tag));
        }
    };
    // One short tag per criterion group, in a fixed order. The health tag rests on the switches
    // alone, and the age and birth-date tags count only in the active mode. With nothing set, a
    // single placeholder tag is returned.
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
        // The dialog's rows follow the order of relationOptions, ticked for the names already in
        // _relations.
        ticks.append(_relations.contains(name));
    }
    auto* dialog = new SearchPickerDialog(QStringLiteral("العلاقة بربّ الأسرة"), names, ticks, this);
    // Deleted when closed; open() shows it without blocking, and the result arrives through
    // accepted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _actions->connectGuarded(dialog, &QDialog::accepted, this, [this, dialog] {
        const QList<bool> chosen = dialog->ticks();
        const QStringList& names = relationOptions();
        // _relations is rebuilt in option order, so a stored relation that is not among the
        // options is dropped once the dialog is accepted; cancelling changes nothing.
        _relations.clear();
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (chosen.value(i)) {
                _relations.append(names.at(i));
            }
        }
        _rebuild();
    });
    dialog->open();
}

void SearchScreen::_openHealthPicker(const QVector<HealthCodeName>& list, QStringList* chosen,
                                     const QString& title) {
    QStringList labels;
    QList<bool> ticks;
    // Rows show the Arabic names, while the ticks and the stored list use the codes; accepted
    // codes come back in list order.
    for (const HealthCodeName& entry : list) {
        labels.append(entry.nameAr);
        ticks.append(chosen->contains(entry.code));
    }
    auto* dialog = new SearchPickerDialog(title, labels, ticks, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    _actions->connectGuarded(dialog, &QDialog::accepted, this, [this, dialog, &list, chosen] {
        const QList<bool> ticked = dialog->ticks();
        chosen->clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (ticked.value(i)) {
                chosen->append(list.at(i).code);
            }
        }
        _rebuild();
    });
    dialog->open();
}

void SearchScreen::_rebuild() {
    // During a BulkEdit the caller rebuilds once afterwards.
    if (_bulkEdit) {
        return;
    }
    _familySection->setOpen(_familyOpen);
    _personsSection->setOpen(_personsOpen);
    _healthSection->setOpen(_healthOpen);
    for (const Selector& s : _selectors) {
        // The members are the source of truth; each rebuild writes them into the widgets.
        s.box->setValue(*s.controller);
    }
    for (const Switch& s : _switches) {
        // Blocked so that setChecked does not emit toggled and call back into _rebuild.
        const QSignalBlocker blocker(s.box);
        s.box->setChecked(*s.flag);
    }
    // Relations are listed joined by a bullet, or the placeholder when there are none.
    _relationsLine->setText(_relations.isEmpty() ? kNoRelations : _relations.join(kBullet));
    _byAgeChoice->setChecked(_byAge);
    _byBirthDateChoice->setChecked(!_byAge);
    // Only the active mode's fields are visible.
    _ageRangeFields->setVisible(_byAge);
    _birthDateFields->setVisible(!_byAge);
    _agePreviewLine->setText(_agePreview);
    _ageCategoryLine->setText(_ageCategory);
    _diseasePick->setEnabled(_hasDisease);
    _disabilityPick->setEnabled(_hasDisability);
    _warInjuryPick->setEnabled(_hasWarInjury);
    // Each summary falls back to its placeholder when _selectedLabels yields nothing.
    _diseaseLine->setText(
        _selectedLabels(chronicDiseaseCodes(), _diseaseCodes).value_or(kNoDiseases));
    _disabilityLine->setText(
        _selectedLabels(disabilityCodes(), _disabilityCodes).value_or(kNoTypes));
    _warInjuryLine->setText(_selectedLabels(warInjuryCodes(), _warInjuryCodes).value_or(kNoTypes));
    _rebuildTags();

    // The buttons and the spinner follow the apply action's busy state.
    const bool applying = _actions->isBusy(_applying);
    _applyButton->setEnabled(!applying);
    _applyButton->setText(applying ? kApplying : kApply);
    // The check icon is removed while applying, so the spinner takes its place.
    _applyButton->setIcon(applying ? QIcon() : checkIcon(appColors().onPrimary));
    // Where the icon sits: at the leading side of the centred label.
    const int labelWidth = _applyButton->fontMetrics().horizontalAdvance(_applyButton->text());
    // Example: a 200-pixel button with an 80-pixel label gives (200 − 80) / 2 − 26 = 34; the
    // result is never less than 4.
    _applySpinner->move(std::max(4, (_applyButton->width() - labelWidth) / 2 - 26),
                        (_applyButton->height() - _applySpinner->height()) / 2);
    _applySpinner->setVisible(applying);
    _appBarClearAll->setEnabled(!applying);
    _footClearAll->setEnabled(!applying);
    // Every rebuild, even one caused only by opening a section, restarts the count.
    _scheduleExpectedCount();
}

void SearchScreen::_rebuildTags() {
    const QStringList chips = _buildAppliedChips();
    QStringList shown;
    const QList<Chip*> current = _tags->findChildren<Chip*>(Qt::FindDirectChildrenOnly);
    for (const Chip* chip : current) {
        shown.append(chip->text());
    }
    // Unchanged tag texts keep the existing chips, so a rebuild does not recreate them.
    if (shown == chips) {
        return;
    }
    // The old chips are deleted and new ones are added to the flow layout in tag order.
    qDeleteAll(current);
    for (const QString& text : chips) {
        auto* chip = new Chip(text, Chip::Style::Tag, _tags);
        chip->setObjectName(QStringLiteral("searchTag"));
        _tags->layout()->addWidget(chip);
    }
}

// Several rebuilds in one turn of the event loop (a preset, a reset) count once; only the
// latest count is ever shown.
void SearchScreen::_scheduleExpectedCount() {
    // The generation rises on every call, even when a count is already queued, so any result
    // started before this call is ignored.
    ++_countGeneration;
    _expectedLine->setText(kCounting);
    // While closing, no count is queued, and the line keeps the counting text.
    if (_countQueued || _closing) {
        return;
    }
    _countQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { _startExpectedCount(); }, Qt::QueuedConnection);
}

void SearchScreen::_startExpectedCount() {
    // Cleared first so that a rebuild during this count queues a fresh one.
    _countQueued = false;
    if (_closing) {
        return;
    }
    // Example: rebuilds raise the generation to 7 and this count starts with 7; another rebuild
    // makes it 8, and the result for 7 is then dropped.
    const quint64 generation = _countGeneration;
    // A count that fails says so in its own line, not in the message bar.
    try {
        // Built non-strictly, so a model is always present here, even for inverted ranges.
        const std::optional<FilterStateModel> model = _buildDraftFilterModel(false);
        vasync::whenFinished(
            _container.read(filterQueriesProvider)->countFilteredFamilies(*model), this,
            [this, generation](QFuture<qint64> done) {
                if (generation != _countGeneration) {
                    return;
                }
                try {
                    // done.result() rethrows a failure of the query, which this catch turns into
                    // the failure text.
                    _expectedLine->setText(
                        QStringLiteral("النتائج المتوقعة الآن: %1 عائلة").arg(done.result()));
                } catch (...) {
                    _expectedLine->setText(kCountFailed);
                }
            });
    } catch (...) {
        // Covers failures while building the model or starting the query.
        _expectedLine->setText(kCountFailed);
    }
}

void SearchScreen::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the screen as the back arrow does; other keys go to the base class.
    if (event->key() == Qt::Key_Escape) {
        _goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SearchScreen::_goBack() {
    _actions->guard(this, [this] { _container.read(appRouterProvider)->back(); });
}

void SearchScreen::_closeScreen() {
    // Set before pop so that rebuilds during the pop queue no count; if pop reports false, the
    // screen stays and counting resumes.
    _closing = true;
    if (!_container.read(appRouterProvider)->pop()) {
        _closing = false;
    }
}

void SearchScreen::_showMessage(const QString& text) {
    MessageBar::show(this, text);
}
