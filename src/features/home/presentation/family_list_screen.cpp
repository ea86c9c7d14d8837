#include "src/features/home/presentation/family_list_screen.h"

#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/async/failure.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/floating_action_button.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/home/presentation/family_list_order.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/providers/filter_providers.h"

namespace {

constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;

const QString kOutlinedButtonStyle = QStringLiteral(
    "QPushButton { background: transparent; color: #0061A4; border: 1px solid #73777F;"
    " border-radius: 20px; padding: 9px 16px; font-weight: 600; }"
    "QPushButton:hover { background: #EEF3FB; }"
    "QPushButton:focus { border: 2px solid #0061A4; padding: 8px 15px; }"
    "QPushButton:disabled { color: #8B9098; border-color: #C3C7CF; }");

struct _HomeCounters {
    qint64 familyCount = 0;
    qint64 personCount = 0;
};

// Read once per run: a camp name changed in the settings shows here after the next start.
const vprov::FutureProvider<std::optional<QString>> _campNameProvider(
    "_campNameProvider", [](vprov::Ref& ref) {
        return QtFuture::makeReadyFuture(ref.read(appProfilePrefsProvider).getCampName());
    });

const vprov::StreamProvider<_HomeCounters> _homeCountersProvider(
    "_homeCountersProvider",
    [](vprov::Ref& ref) {
        const std::shared_ptr<AppDatabase> db = ref.watch(appDatabaseProvider);
        return db->connection().watch<_HomeCounters>(
            {QStringLiteral("Family"), QStringLiteral("Person")}, [](vsql::Session& s) {
                const vsql::ResultSet rows = s.select(QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM Family) AS familyCount, (SELECT COUNT(*) FROM "
                    "Person) AS personCount"));
                _HomeCounters counters;
                if (!rows.isEmpty()) {
                    counters.familyCount =
                        rows.first().value(QStringLiteral("familyCount")).toInt();
                    counters.personCount =
                        rows.first().value(QStringLiteral("personCount")).toInt();
                }
                return counters;
            });
    },
    vprov::Options{.autoDispose = true});

QLabel* plainLabel(const QString& objectName, QWidget* parent,
                   Qt::Alignment alignment = kArabicAlignment | Qt::AlignVCenter) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QLabel* smallLabel(const QString& objectName, QWidget* parent) {
    QLabel* label = plainLabel(objectName, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    label->setProperty("fieldLabel", true);
    return label;
}

QToolButton* appBarAction(const QString& objectName, AppIcon icon, const QString& tooltip,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* outlinedButton(const QString& objectName, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setStyleSheet(kOutlinedButtonStyle);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

FamilyListScreen::FamilyListScreen(vprov::ProviderContainer& container, bool embedded,
                                   QWidget* parent)
    : QWidget(parent), container_(container), embedded_(embedded) {
    setObjectName(QStringLiteral("familyListScreen"));
    setAutoFillBackground(true);

    _debounce.setSingleShot(true);
    _debounce.setInterval(kDebounceMs);
    connect(&_debounce, &QTimer::timeout, this, &FamilyListScreen::onDebounceFired);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!embedded_) {
        layout->addWidget(buildAppBar());
    }
    layout->addWidget(buildBody(), 1);

    addButton_ = new FloatingActionButton(appIcon(AppIcon::Add, QColor(0x00, 0x1D, 0x36)),
                                          QStringLiteral("إضافة عائلة"), this);
    addButton_->setObjectName(QStringLiteral("familyListAddButton"));
    connect(addButton_, &QPushButton::clicked, this,
            [this] { push(QStringLiteral("/family/new")); });

    connect(_searchController, &GrowingTextEdit::textChanged, this,
            &FamilyListScreen::_onSearchChanged);
    connect(_searchController, &GrowingTextEdit::cursorPositionChanged, this,
            &FamilyListScreen::_onSearchChanged);
    QScrollBar* bar = _scrollController->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &FamilyListScreen::_onListScroll);
    // A shorter list pulls the position back to its new end: that is no scroll of the user's
    // and loads nothing. The bar announces the new range while it still holds the old value and
    // re-bounds it at once, so the one value change to skip is known here.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int min, int max) {
        rangeClampPending_ = bar->value() < min || bar->value() > max;
    });

    try {
        _filterSub = container_.listen(
            filterStateProvider, [this](const FilterStateModelPtr&, const FilterStateModelPtr&) {
                _visibleCount = kPageSize;
                showRows();
            });
        summarySub_ = container_.listen(
            filterSummaryProvider,
            [this](const std::optional<QString>&, const std::optional<QString>& next) {
                summary_ = next;
                filterBox_->setVisible(next.has_value());
                filterText_->setText(QStringLiteral("الفلترة: ") + next.value_or(QString()));
                updateActionRow();
            },
            true);
        campSub_ = container_.listen(
            _campNameProvider,
            [this](const vasync::AsyncValue<std::optional<QString>>&,
                   const vasync::AsyncValue<std::optional<QString>>& next) {
                if (!next.isData()) {
                    campHeader_->hide();
                    return;
                }
                const std::optional<QString>& name = next.value();
                const QString tent = QStringLiteral("\U0001F3D5\uFE0F ");
                campHeader_->setText(tent + (name && !name->trimmed().isEmpty()
                                                 ? name->trimmed()
                                                 : QStringLiteral("لم يتم تحديد اسم المخيم")));
                campHeader_->show();
            },
            true);
        countersSub_ = container_.listen(
            _homeCountersProvider,
            [this](const vasync::AsyncValue<_HomeCounters>&,
                   const vasync::AsyncValue<_HomeCounters>& next) {
                if (next.hasError()) {
                    countersError_->setText(QStringLiteral("تعذر تحميل الإحصائيات: ") +
                                            vasync::failureText(next.error()));
                    counters_->setCurrentWidget(countersError_);
                } else if (next.hasValue()) {
                    familyCount_->setText(QStringLiteral("العائلات: ") +
                                          QString::number(next.value().familyCount));
                    personCount_->setText(QStringLiteral("الأشخاص: ") +
                                          QString::number(next.value().personCount));
                    counters_->setCurrentIndex(1);
                } else {
                    counters_->setCurrentIndex(0);
                }
            },
            true);
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
    listenToResult();
}

FamilyListScreen::~FamilyListScreen() {
    _debounce.stop();
    _filterSub.cancel();
    resultSub_.cancel();
    summarySub_.cancel();
    countersSub_.cancel();
    campSub_.cancel();
}

QWidget* FamilyListScreen::buildAppBar() {
    appBar_ = new AppBar(QStringLiteral("العائلات"), true, this);
    const struct {
        const char* name;
        AppIcon icon;
        QString tooltip;
        QString location;
    } actions[] = {
        {"familyListDashboard", AppIcon::Dashboard, QStringLiteral("لوحة التحكم"),
         QStringLiteral("/dashboard")},
        {"familyListSmsBatch", AppIcon::Sms, QStringLiteral("إرسال جماعي SMS"),
         QStringLiteral("/sms-batch")},
        {"familyListAid", AppIcon::Aid, QStringLiteral("توزيع المساعدات"),
         QStringLiteral("/aid-distribution")},
        {"familyListSearch", AppIcon::Filter, QStringLiteral("فلترة متقدمة"),
         QStringLiteral("/search")},
        {"familyListSettings", AppIcon::Settings, QStringLiteral("الإعدادات"),
         QStringLiteral("/settings")},
    };
    for (const auto& a : actions) {
        QToolButton* button = appBarAction(QString::fromLatin1(a.name), a.icon, a.tooltip, appBar_);
        const QString location = a.location;
        connect(button, &QToolButton::clicked, this, [this, location] { push(location); });
        appBar_->addAction(button);
    }
    connect(appBar_, &AppBar::backRequested, this, [this] {
        try {
            container_.read(appRouterProvider)->pop();
        } catch (...) {
            showMessage(vasync::failureText(std::current_exception()));
        }
    });
    return appBar_;
}

QWidget* FamilyListScreen::buildBody() {
    _scrollController = new QScrollArea(this);
    _scrollController->setObjectName(QStringLiteral("familyListScroll"));
    _scrollController->setFrameShape(QFrame::NoFrame);
    _scrollController->setWidgetResizable(true);
    _scrollController->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("familyListContent"));
    auto* column = new QVBoxLayout(content);
    // Room at the foot for the floating button over the last row.
    column->setContentsMargins(16, 12, 16, 88);
    column->setSpacing(12);

    campHeader_ = plainLabel(QStringLiteral("familyListCampHeader"), content);
    QFont bold = campHeader_->font();
    bold.setPixelSize(18);
    bold.setWeight(QFont::Bold);
    campHeader_->setFont(bold);
    campHeader_->hide();
    column->addWidget(campHeader_);
    column->addWidget(buildCountersCard(content));
    column->addWidget(buildFilterBox(content));
    column->addWidget(buildSearchField(content));

    // The bulk SMS progress card's place.
    auto* smsProgress = new QWidget(content);
    smsProgress->setObjectName(QStringLiteral("familyListSmsProgressSlot"));
    smsProgress->hide();
    column->addWidget(smsProgress);

    column->addWidget(buildButtonsRow(content));

    actionRow_ = new QWidget(content);
    actionRow_->setObjectName(QStringLiteral("familyListActionRow"));
    auto* actions = new QHBoxLayout(actionRow_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    clearButton_ = outlinedButton(QStringLiteral("familyListClearButton"), QString(), actionRow_);
    connect(clearButton_, &QPushButton::clicked, this, [this] {
        try {
            if (_selectionMode && _selectedVisibleCount() > 0) {
                _clearSelection();
            } else {
                _clearFilters();
            }
        } catch (...) {
            showMessage(vasync::failureText(std::current_exception()));
        }
    });
    actions->addStretch();
    actions->addWidget(clearButton_);
    column->addWidget(actionRow_);

    auto* section = plainLabel(QStringLiteral("familyListSectionTitle"), content);
    section->setText(QStringLiteral("العائلات المضافة:"));
    QFont sectionFont = section->font();
    sectionFont.setPixelSize(16);
    sectionFont.setWeight(QFont::DemiBold);
    section->setFont(sectionFont);
    column->addWidget(section);
    column->addWidget(buildResultArea(content), 1);

    _scrollController->setWidget(content);
    _scrollController->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    updateActionRow();
    return _scrollController;
}

QWidget* FamilyListScreen::buildCountersCard(QWidget* parent) {
    auto* card = new CardFrame(parent);
    card->setObjectName(QStringLiteral("familyListCounters"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    counters_ = new QStackedWidget(card);

    countersLoading_ = new ProgressLine(counters_);
    countersLoading_->setObjectName(QStringLiteral("familyListCountersLoading"));
    auto* loadingBox = new QWidget(counters_);
    auto* loadingLayout = new QVBoxLayout(loadingBox);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addStretch();
    loadingLayout->addWidget(countersLoading_);
    loadingLayout->addStretch();

    auto* values = new QWidget(counters_);
    auto* row = new QHBoxLayout(values);
    row->setContentsMargins(0, 0, 0, 0);
    familyCount_ = plainLabel(QStringLiteral("familyListFamilyCount"), values, Qt::AlignCenter);
    personCount_ = plainLabel(QStringLiteral("familyListPersonCount"), values, Qt::AlignCenter);
    QFont countFont = familyCount_->font();
    countFont.setPixelSize(16);
    countFont.setWeight(QFont::DemiBold);
    familyCount_->setFont(countFont);
    personCount_->setFont(countFont);
    auto* divider = new QFrame(values);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #C3C7CF;"));
    // Right to left: families first.
    row->addWidget(personCount_, 1);
    row->addWidget(divider);
    row->addWidget(familyCount_, 1);

    countersError_ =
        plainLabel(QStringLiteral("familyListCountersError"), counters_, Qt::AlignCenter);
    countersError_->setWordWrap(true);

    counters_->addWidget(loadingBox);
    counters_->addWidget(values);
    counters_->addWidget(countersError_);
    counters_->setFixedHeight(40);
    layout->addWidget(counters_);
    return card;
}

QWidget* FamilyListScreen::buildFilterBox(QWidget* parent) {
    filterBox_ = new CardFrame(parent);
    filterBox_->setObjectName(QStringLiteral("familyListFilterBox"));
    auto* layout = new QVBoxLayout(filterBox_);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    filterText_ = plainLabel(QStringLiteral("familyListFilterSummary"), filterBox_);
    filterText_->setWordWrap(true);
    auto* hint = smallLabel(QStringLiteral("familyListFilterHint"), filterBox_);
    hint->setWordWrap(true);
    hint->setText(
        QStringLiteral("بعد ضبط الشروط، استخدم زر \"تصدير\" أسفل النتائج لحفظ كشف Excel."));
    layout->addWidget(filterText_);
    layout->addWidget(hint);
    filterBox_->hide();
    return filterBox_;
}

QWidget* FamilyListScreen::buildSearchField(QWidget* parent) {
    _searchController = new GrowingTextEdit(1, 2, parent);
    _searchController->setObjectName(QStringLiteral("familyListSearchField"));
    _searchController->setSingleParagraph(true);
    _searchController->setHint(QStringLiteral("ابحث باسم العائلة أو الفرد أو رقم الهوية"));
    QTextOption option = _searchController->document()->defaultTextOption();
    option.setAlignment(kArabicAlignment);
    _searchController->document()->setDefaultTextOption(option);
    _searchController->setSideMargins(28, 28);

    auto* icon = new QLabel(_searchController);
    icon->setObjectName(QStringLiteral("familyListSearchIcon"));
    icon->setPixmap(appIcon(AppIcon::Search).pixmap(20, 20));
    icon->setFixedSize(20, 20);
    clearSearch_ = new QToolButton(_searchController);
    clearSearch_->setObjectName(QStringLiteral("familyListSearchClear"));
    clearSearch_->setIcon(appIcon(AppIcon::Clear));
    clearSearch_->setIconSize(QSize(18, 18));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setToolTip(QStringLiteral("مسح"));
    clearSearch_->setCursor(Qt::PointingHandCursor);
    clearSearch_->setFixedSize(24, 24);
    clearSearch_->hide();
    connect(clearSearch_, &QToolButton::clicked, _searchController, &GrowingTextEdit::clear);

    // Icons at the field's two ends, kept there as the field grows: the search icon where the
    // Arabic text begins (the right), the clear icon where it ends.
    struct Placer : QObject {
        QWidget* icon;
        QWidget* clear;
        Placer(QObject* parent, QWidget* i, QWidget* c) : QObject(parent), icon(i), clear(c) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                auto* field = static_cast<QWidget*>(watched);
                const int h = field->height();
                icon->move(field->width() - icon->width() - 12, (h - icon->height()) / 2);
                clear->move(10, (h - clear->height()) / 2);
            }
            return false;
        }
    };
    _searchController->installEventFilter(new Placer(_searchController, icon, clearSearch_));
    return _searchController;
}

QWidget* FamilyListScreen::buildButtonsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("familyListButtonsRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The bulk SMS button's place, the equal other half of the row.
    auto* smsSlot = new QWidget(row);
    smsSlot->setObjectName(QStringLiteral("familyListSmsButtonSlot"));
    QPushButton* search = outlinedButton(QStringLiteral("familyListAdvancedSearch"),
                                         QStringLiteral("بحث متقدم"), row);
    search->setIcon(appIcon(AppIcon::Tune, QColor(0x00, 0x61, 0xA4)));
    connect(search, &QPushButton::clicked, this, [this] { push(QStringLiteral("/search")); });
    layout->addWidget(smsSlot, 1);
    layout->addWidget(search, 1);
    return row;
}

QWidget* FamilyListScreen::buildResultArea(QWidget* parent) {
    resultState_ = new QStackedWidget(parent);
    resultState_->setObjectName(QStringLiteral("familyListResult"));

    auto* loading = new QWidget(resultState_);
    auto* loadingLayout = new QVBoxLayout(loading);
    resultLoading_ = new BusySpinner(32, loading);
    resultLoading_->setObjectName(QStringLiteral("familyListLoading"));
    loadingLayout->addWidget(resultLoading_, 0, Qt::AlignHCenter | Qt::AlignTop);
    loadingLayout->addStretch();

    resultError_ = plainLabel(QStringLiteral("familyListError"), resultState_,
                              Qt::AlignHCenter | Qt::AlignTop);
    resultError_->setWordWrap(true);

    auto* data = new QWidget(resultState_);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(8);
    countLine_ = smallLabel(QStringLiteral("familyListCountLine"), data);
    noResults_ = plainLabel(QStringLiteral("familyListNoResults"), data, Qt::AlignCenter);
    noResults_->setText(QStringLiteral("لا توجد نتائج مطابقة."));
    _familiesList = new FamilyListRows(_scrollController, data);
    connect(_familiesList, &FamilyListRows::tapped, this, &FamilyListScreen::onCardTapped);
    connect(_familiesList, &FamilyListRows::longPressed, this, [this](qint64 id) {
        try {
            _toggleSelection(id);
        } catch (...) {
            showMessage(vasync::failureText(std::current_exception()));
        }
    });
    moreSpinner_ = new BusySpinner(24, data);
    moreSpinner_->setObjectName(QStringLiteral("familyListMoreSpinner"));
    dataLayout->addWidget(countLine_);
    dataLayout->addWidget(noResults_);
    dataLayout->addWidget(_familiesList);
    dataLayout->addWidget(moreSpinner_, 0, Qt::AlignHCenter);
    dataLayout->addStretch();

    resultState_->addWidget(loading);
    resultState_->addWidget(resultError_);
    resultState_->addWidget(data);
    return resultState_;
}

void FamilyListScreen::setLongPressDelay(int ms) {
    _familiesList->setLongPressDelay(ms);
}

void FamilyListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!appBar_) {
        return;
    }
    // A back arrow only when there is a page to go back to.
    if (auto* back = appBar_->findChild<QWidget*>(QStringLiteral("appBarBack"))) {
        try {
            back->setVisible(container_.read(appRouterProvider)->canPop());
        } catch (...) {
            back->hide();
        }
    }
}

// --- quick search ---------------------------------------------------------------------------

void FamilyListScreen::_onSearchChanged() {
    const QString text = _searchController->text().trimmed();
    if (text == _searchText) {
        return;
    }
    _searchText = text;
    clearSearch_->setVisible(!_searchText.isEmpty());
    pendingQuery_ = text;
    _debounce.start();
}

void FamilyListScreen::onDebounceFired() {
    try {
        const bool changed = pendingQuery_ != _query;
        _query = pendingQuery_;
        _visibleCount = kPageSize;
        if (changed) {
            listenToResult();
        } else {
            showRows();
        }
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
}

// --- the result -----------------------------------------------------------------------------

void FamilyListScreen::listenToResult() {
    try {
        // The old key's entry goes once the new one is listened to: no gap without a listener
        // on a key that is kept.
        vasync::Subscription previous = std::move(resultSub_);
        resultSub_ = container_.listen(
            filteredFamiliesWithMatchProvider(std::optional<QString>(_query)),
            [this](const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>&,
                   const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& next) {
                onResult(next);
            },
            true);
    } catch (...) {
        resultError_->setText(QStringLiteral("خطأ بالفلترة: ") +
                              vasync::failureText(std::current_exception()));
        resultState_->setCurrentWidget(resultError_);
    }
}

void FamilyListScreen::onResult(const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& value) {
    try {
        if (value.hasError()) {
            hasResult_ = false;
            result_.clear();
            order_.clear();
            resultError_->setText(QStringLiteral("خطأ بالفلترة: ") +
                                  vasync::failureText(value.error()));
            resultState_->setCurrentWidget(resultError_);
            updateActionRow();
            return;
        }
        if (!value.hasValue()) {
            hasResult_ = false;
            resultState_->setCurrentIndex(0);
            updateActionRow();
            return;
        }
        hasResult_ = true;
        retire(std::exchange(result_, value.value()));
        order_ = orderCache_.order(result_);
        _pruneSelectionAgainstVisible(result_);
        resultState_->setCurrentIndex(2);
        showRows();
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
}

// A large result takes milliseconds to free. The one replaced is kept until the emission that
// replaced it has been handled (the container's copy of it goes then), and its last reference
// is then dropped on a pool thread, not between an emission and the page that shows it. Its
// data is implicitly shared with atomic counts, so the release is safe there.
void FamilyListScreen::retire(QVector<FamilyWithFilterMatch> old) {
    if (old.size() < kPageSize * 20) {
        return;
    }
    retired_.append(std::move(old));
    if (retired_.size() > 1) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            QThreadPool::globalInstance()->start(
                [old = std::exchange(retired_, {})]() mutable { old.clear(); });
        },
        Qt::QueuedConnection);
}

void FamilyListScreen::showRows() {
    if (!hasResult_) {
        updateActionRow();
        return;
    }
    const int total = static_cast<int>(order_.size());
    const int shown = std::min(_visibleCount, total);
    countLine_->setText(QStringLiteral("عرض ") + QString::number(shown) + QStringLiteral(" من ") +
                        QString::number(total));
    noResults_->setVisible(total == 0);
    _familiesList->setVisible(total > 0);
    _familiesList->setEntries(result_, order_, shown);
    _familiesList->setSelected(selectedSet_);
    moreSpinner_->setVisible(shown < total);
    updateActionRow();
}

// --- paging ---------------------------------------------------------------------------------

void FamilyListScreen::_onListScroll() {
    if (std::exchange(rangeClampPending_, false)) {
        return;
    }
    try {
        const QScrollBar* bar = _scrollController->verticalScrollBar();
        if (bar->maximum() <= 0 || bar->maximum() - bar->value() >= kLoadMoreDistance) {
            return;
        }
        const int total = hasResult_ ? static_cast<int>(order_.size()) : 0;
        if (total > 0 && _visibleCount < total) {
            _loadMoreFamilies(total);
        }
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
}

void FamilyListScreen::_loadMoreFamilies(int total) {
    _visibleCount = std::clamp(_visibleCount + kPageSize, kPageSize, total);
    showRows();
}

// --- selection and filters ------------------------------------------------------------------

void FamilyListScreen::_toggleSelection(qint64 familyId) {
    if (selectedSet_.remove(familyId)) {
        _selectedIds.removeOne(familyId);
    } else {
        selectedSet_.insert(familyId);
        _selectedIds.append(familyId);
    }
    _selectionMode = !_selectedIds.isEmpty();
    _familiesList->setSelected(selectedSet_);
    updateActionRow();
}

void FamilyListScreen::_clearSelection() {
    _selectedIds.clear();
    selectedSet_.clear();
    _selectionMode = false;
    _familiesList->setSelected(selectedSet_);
    updateActionRow();
}

void FamilyListScreen::_pruneSelectionAgainstVisible(
    const QVector<FamilyWithFilterMatch>& entries) {
    if (_selectedIds.isEmpty()) {
        return;
    }
    QSet<qint64> shown;
    shown.reserve(entries.size());
    for (const FamilyWithFilterMatch& e : entries) {
        shown.insert(e.family.id);
    }
    const qsizetype before = _selectedIds.size();
    _selectedIds.removeIf([&](qint64 id) { return !shown.contains(id); });
    if (_selectedIds.size() != before) {
        selectedSet_ = QSet<qint64>(_selectedIds.begin(), _selectedIds.end());
        _selectionMode = !_selectedIds.isEmpty();
    }
}

int FamilyListScreen::_selectedVisibleCount() const {
    if (!hasResult_ || _selectedIds.isEmpty()) {
        return 0;
    }
    int k = 0;
    for (const FamilyWithFilterMatch& e : result_) {
        k += selectedSet_.contains(e.family.id) ? 1 : 0;
    }
    return k;
}

bool FamilyListScreen::_isFilteredOrSearched(const std::optional<QString>& summary) const {
    return (summary && !summary->trimmed().isEmpty()) || !_query.isEmpty();
}

void FamilyListScreen::updateActionRow() {
    const bool filtered = _isFilteredOrSearched(summary_);
    const bool selected = _selectionMode && _selectedVisibleCount() > 0;
    clearButton_->setText(selected ? QStringLiteral("إلغاء التحديد")
                                   : QStringLiteral("مسح الفلاتر"));
    clearButton_->setVisible(filtered || selected);
    actionRow_->setVisible(filtered || selected);
}

void FamilyListScreen::_clearFilters() {
    container_.notifier(filterStateProvider).clear();
    _searchController->clear();
    _clearSelection();
    _visibleCount = kPageSize;
    showRows();
    showMessage(QStringLiteral("تم مسح الفلاتر."));
}

void FamilyListScreen::onCardTapped(qint64 familyId) {
    try {
        if (_selectionMode) {
            _toggleSelection(familyId);
        } else {
            push(QStringLiteral("/family/") + QString::number(familyId));
        }
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
}

void FamilyListScreen::push(const QString& location) {
    try {
        // The result is not awaited.
        (void)container_.read(appRouterProvider)->push(location);
    } catch (...) {
        showMessage(vasync::failureText(std::current_exception()));
    }
}

void FamilyListScreen::showMessage(const QString& text) {
    MessageBar::show(this, text);
}
