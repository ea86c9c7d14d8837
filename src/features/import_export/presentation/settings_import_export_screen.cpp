/*
 * The import screen: a page with template and import cards, an options sheet, a progress panel and
 * a result card, plus a BusyBarrier overlay that covers the page while a run is busy. An import is
 * a chain of asynchronous steps: pick a file, choose sheet and mapping, dry run and confirm,
 * import with progress, then show the outcome. Each step carries the run id from _beginRun, and
 * every exit, whether declined, failed or finished, goes through _endRun with that id. The run
 * state (_busy, _progress, _progressText, _cancellation, _resultText, _lastReport) is written by
 * the steps and drawn by _render, which each step calls after writing. An action chosen in a
 * dialog is stored in _followUp and started by _endRun only after the busy state is cleared.
 */
#include "src/features/import_export/presentation/settings_import_export_screen.h"

#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "platform/launcher/url_launcher.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/app_settings_providers.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/features/import_export/presentation/import_failure_dialog.h"
#include "src/features/import_export/presentation/import_mapping_dialog.h"
#include "src/features/import_export/presentation/import_summary_dialogs.h"
#include "src/services/excel_import_messages.h"
#include "src/services/excel_import_service_provider.h"
#include "src/services/import_file_failure.h"

namespace {

// Used twice in place, for the card's height-for-width and for centring it, as well as for the
// fixed width.
constexpr int kBarrierCardWidth = 380;
// At most this many error row numbers are listed in the summary text; the count line above the
// list still gives the full number.
constexpr int kListedErrorRows = 12;

// Lets presses pass through the label to the card beneath, so a tap on a card's icon or text still
// clicks the card.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// How an import ended, when it did not run to its end; `done` otherwise.
QString stoppedOrDone(const ExcelImportReport& report, const QString& done) {
    // Disk full outranks a cancel when both flags are set.
    if (report.stoppedDiskFull) {
        return excelimport::kStoppedDiskFull;
    }
    return report.cancelled ? QStringLiteral("تم إيقاف الاستيراد.") : done;
}

// One line per count in a fixed order, each ending in a newline, the last one included; _render
// trims that trailing newline before showing the text.
QString summaryOf(const ExcelSheetPreview& preview, const ExcelImportReport& report) {
    QStringList lines;
    lines << stoppedOrDone(report, QStringLiteral("تمت عملية الاستيراد."));
    lines << QStringLiteral("الورقة: ") + preview.selectedSheetName;
    lines << QStringLiteral("صف العناوين المكتشف: ") + QString::number(preview.headerRowIndex + 1);
    lines << QStringLiteral("الصفوف المقروءة: ") + QString::number(report.rowsRead);
    lines << QStringLiteral("عائلات جديدة: ") + QString::number(report.created);
    lines << QStringLiteral("عائلات محدّثة: ") + QString::number(report.updated);
    lines << QStringLiteral("تخطي (صفوف تالفة): ") + QString::number(report.skippedCorrupt);
    lines << QStringLiteral("تخطي (هوية رب الأسرة فارغة): ") +
                 QString::number(report.skippedEmptyHeadId);
    lines << QStringLiteral("تخطي (هوية غير صالحة): ") + QString::number(report.skippedInvalidHeadId);
    lines << QStringLiteral("تخطي (تكرار داخل الملف): ") +
                 QString::number(report.skippedDuplicatesInFile);
    lines << QStringLiteral("تخطي (حسب الوضع): ") + QString::number(report.skippedByMode);
    if (!report.errorRows.isEmpty()) {
        lines << QStringLiteral("صفوف فيها أخطاء: ") + QString::number(report.errorRows.size());
        QStringList numbers;
        // With 20 error rows, only the first 12 row numbers are listed, joined by commas.
        for (qsizetype i = 0; i < std::min<qsizetype>(kListedErrorRows, report.errorRows.size());
             ++i) {
            numbers << QString::number(report.errorRows.at(i).rowNumber);
        }
        lines << QStringLiteral("أرقام الصفوف: ") + numbers.join(QStringLiteral(", "));
    }
    QString text;
    for (const QString& line : lines) {
        text += line + QLatin1Char('\n');
    }
    return text;
}

// The text as shown: the row numbers and Latin words of each line keep their order inside the
// Arabic line ("12, 22, 32" would read backwards).
QString shown(const QString& text) {
    // Split and rejoined on '\n' so that each line is isolated on its own.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = isolateLatinRuns(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// Only the ten ASCII digits count; digits of other scripts are copied through as plain characters.
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A progress line as shown: each group of numbers ("45 / 45 (100%)") in one left-to-right
// isolate. Left bare, the numbers after the Arabic take the line's direction one by one and the
// group reads scrambled ("100) 45 / 45%)"); the brackets and the percent sign belong to it too.
QString shownProgress(const QString& line) {
    QString out;
    out.reserve(line.size() + 8);
    qsizetype i = 0;
    // A single pass over the line: characters that are not digits are copied as they are, and each
    // digit starts a group that is wrapped in one isolate and then skipped past.
    while (i < line.size()) {
        if (!isAsciiDigit(line.at(i))) {
            out.append(line.at(i));
            ++i;
            continue;
        }
        qsizetype end = i + 1;  // just past the group's last digit, percent sign or closing bracket
        int open = 0;
        // The group runs on over digits, '%', spaces, '/' and brackets, and any other character
        // ends the scan. end only moves on a digit, a '%' or a ')' that closes a '(' of the group.
        // In "45 / 45 (100%) • 7" the group is "45 / 45 (100%)", stopping at the bullet.
        for (qsizetype j = end; j < line.size(); ++j) {
            const QChar c = line.at(j);
            if (isAsciiDigit(c) || c == u'%') {
                end = j + 1;
            } else if (c == u'(') {
                ++open;
            } else if (c == u')' && open > 0) {
                --open;
                end = j + 1;
            } else if (c != u' ' && c != u'/') {
                break;
            }
        }
        // A bracket left open inside the group stays outside of it, with what follows.
        int depth = 0;
        for (qsizetype j = i; j < end; ++j) {
            if (line.at(j) == u'(') {
                ++depth;
            } else if (line.at(j) == u')') {
                --depth;
            }
        }
        // A '(' whose ')' never came cuts the group just before it. In "3 (4" the group first
        // spans all four characters, is cut to "3 " at the '(', then trimmed to "3"; the "(4" is
        // handled on later passes, with the 4 as a group of its own.
        for (qsizetype j = end - 1; depth > 0 && j > i; --j) {
            if (line.at(j) == u'(') {
                end = j;
                --depth;
            }
        }
        // Trailing spaces are left outside the group and copied by the next pass.
        while (end > i + 1 && line.at(end - 1) == u' ') {
            --end;
        }
        // i jumps to end, so whatever follows the group is examined afresh.
        out.append(ltrIsolate(line.mid(i, end - i)));
        i = end;
    }
    return out;
}

// No report counts as zero error rows.
int errorRowCount(const std::optional<ExcelImportReport>& report) {
    return report ? static_cast<int>(report->errorRows.size()) : 0;
}

}  // namespace

// A tappable card of one of the two main choices: a round icon at the right, the title over the
// subtitle, and a chevron pointing on to the left. A disabled card ignores taps.
class SettingsImportExportScreen::ImportChoiceCard : public QPushButton {
  public:
    // emphasised sets a stylesheet property and tints the icon and chevron with the primary
    // colour; otherwise the tint is onSurfaceVariant.
    ImportChoiceCard(const QString& objectName, AppIcon icon, const QString& title,
                     const QString& subtitle, bool emphasised, QWidget* parent)
        : QPushButton(parent) {
        setObjectName(objectName);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setProperty("importChoiceCard", true);
        setProperty("emphasised", emphasised);
        const QColor tint = emphasised ? appColors().primary : appColors().onSurfaceVariant;

        auto* badge = passive(new QLabel(this));
        badge->setObjectName(objectName + QStringLiteral("Icon"));
        badge->setProperty("importChoiceBadge", true);
        badge->setFixedSize(44, 44);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(appIcon(icon, tint).pixmap(24, 24));

        auto* titleLabel = passive(plainLabel(objectName + QStringLiteral("Title"), this));
        titleLabel->setText(title);
        setFontSize(titleLabel, 16, QFont::Bold);
        auto* subtitleLabel = passive(plainLabel(objectName + QStringLiteral("Subtitle"), this));
        subtitleLabel->setText(subtitle);
        subtitleLabel->setProperty("importChoiceSubtitle", true);
        // An empty subtitle hides its label, so an entry without one, like the error-rows entry in
        // the options sheet, shows only its title.
        subtitleLabel->setVisible(!subtitle.isEmpty());
        setFontSize(subtitleLabel, 13);

        auto* chevron = passive(new QLabel(this));
        chevron->setPixmap(appIcon(AppIcon::ChevronLeft, tint).pixmap(20, 20));

        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(titleLabel);
        texts->addWidget(subtitleLabel);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(14);
        row->addWidget(chevron);
        // The texts take the row's spare width (stretch 1) between the chevron and the badge.
        row->addLayout(texts, 1);
        row->addWidget(badge);
    }

    // At least 240 by 76, and larger when the layout asks for more.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(240, 76)); }
};

// A dimming layer over the whole screen, app bar included, that takes every pointer and key
// event that would reach the screen beneath it and keeps the keyboard's focus among its own
// controls.
class SettingsImportExportScreen::Overlay : public QWidget {
  public:
    // Starts hidden until a subclass shows it. WA_NoMousePropagation keeps mouse events that reach
    // it from going on to the parent screen.
    explicit Overlay(QWidget* screen) : QWidget(screen) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoMousePropagation);
        hide();
    }

    // Fills the parent and goes above its siblings, the page among them. It has to be called again
    // after the parent resizes.
    void cover() {
        setGeometry(parentWidget()->rect());
        raise();
    }

    // The first control that takes focus, or the layer itself.
    void takeFocus() {
        // Descendants are tried in the order findChildren returns them, and only those visible
        // within the layer, enabled and accepting tab focus qualify.
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        setFocus(Qt::OtherFocusReason);
    }

  protected:
    virtual void pressedOutside() {}
    virtual QWidget* panel() const = 0;

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // An alpha of 0x73 out of 255 dims the screen beneath by about 45 per cent.
        painter.fillRect(rect(), QColor(0, 0, 0, 0x73));
    }
    // Every press is accepted so none reaches the page. A press outside the panel's rectangle
    // calls pressedOutside, which does nothing here and closes the OptionsSheet.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (!panel()->geometry().contains(event->position().toPoint())) {
            pressedOutside();
        }
    }
    // The remaining pointer, wheel and key events are swallowed the same way.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
    bool event(QEvent* event) override {
        // No window shortcut (the back step among them) passes while the layer is up.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    // Tab and Shift+Tab cycle among the layer's own focusable descendants and wrap at both ends.
    // With three controls and focus on the last, next goes to (2 + 1) % 3 = 0; back from the first
    // goes to (0 + 2) % 3 = 2. Focus outside the chain restarts at the first control.
    bool focusNextPrevChild(bool next) override {
        QList<QWidget*> chain;
        for (QWidget* w : findChildren<QWidget*>()) {
            if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                chain << w;
            }
        }
        // With no control able to take focus, the layer itself holds it.
        if (chain.isEmpty()) {
            setFocus(Qt::TabFocusReason);
            return true;
        }
        const qsizetype at = chain.indexOf(focusWidget());
        const qsizetype size = chain.size();
        const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : size - 1)) % size;
        chain.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

// The busy card at the centre of the barrier: what runs, how far, and the import's stop.
class SettingsImportExportScreen::BusyBarrier : public Overlay {
  public:
    // line, text and stop are public so the screen's _render and constructor can fill and wire
    // them.
    explicit BusyBarrier(QWidget* screen) : Overlay(screen) {
        setObjectName(QStringLiteral("importBusyBarrier"));
        _card = new CardFrame(this);
        _card->setObjectName(QStringLiteral("importBusyCard"));
        _card->setFixedWidth(kBarrierCardWidth);
        auto* layout = new QVBoxLayout(_card);
        layout->setContentsMargins(24, 22, 24, 20);
        layout->setSpacing(12);
        QLabel* title = plainLabel(QStringLiteral("importBusyTitle"), _card);
        title->setText(QStringLiteral("جاري استيراد الملف"));
        setFontSize(title, 17, QFont::Bold);
        layout->addWidget(title);
        line = new ProgressLine(_card);
        line->setObjectName(QStringLiteral("importBusyProgress"));
        layout->addWidget(line);
        text = textLabel(QStringLiteral("importBusyText"), QString(), _card);
        text->setAlignment(kArabicLine);
        layout->addWidget(text);
        QLabel* hint = textLabel(QStringLiteral("importBusyHint"),
                                 QStringLiteral("يرجى الانتظار وعدم إغلاق التطبيق حتى اكتمال العملية."),
                                 _card);
        hint->setAlignment(kArabicLine);
        hint->setProperty("importTone", QStringLiteral("details"));
        layout->addWidget(hint);
        stop = roleButton(QStringLiteral("importBusyStop"), QStringLiteral("إيقاف الاستيراد"),
                          ButtonRole::Danger, _card);
        layout->addWidget(stop, 0, Qt::AlignHCenter);
        // The flow's dialogs open over the barrier, narrower than the card: the card steps
        // aside while one is shown, so that none of it stands beside the dialog.
        screen->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Any QDialog polished as a direct child of the screen gets this filter too, so its show
        // and hide events reach the branch below.
        if (event->type() == QEvent::ChildPolished && watched == parent()) {
            if (auto* dialog = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child())) {
                dialog->installEventFilter(this);
            }
        } else if (qobject_cast<QDialog*>(watched) &&
                   (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
            // Rechecked one event-loop turn later rather than inside the event. The card shows
            // again once no direct-child dialog of the screen is visible.
            QTimer::singleShot(0, this, [this] { _card->setVisible(!dialogShown()); });
        }
        // Returns false so the watched object still receives every event.
        return false;
    }

    // Covers the screen and centres the card at its fixed width. The height comes from
    // heightForWidth, or from the size hint when that gives 0 or less, as it does (-1) for a
    // layout without height-for-width.
    void place() {
        cover();
        _card->adjustSize();
        const QSize size(kBarrierCardWidth, _card->heightForWidth(kBarrierCardWidth) > 0
                                                ? _card->heightForWidth(kBarrierCardWidth)
                                                : _card->sizeHint().height());
        _card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                                 size));
    }

    ProgressLine* line = nullptr;
    QLabel* text = nullptr;
    QPushButton* stop = nullptr;

  protected:
    QWidget* panel() const override { return _card; }
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    // Only the screen's direct children are checked; the flow's dialogs are created with the
    // screen as their parent.
    bool dialogShown() const {
        for (const QDialog* dialog : parentWidget()->findChildren<QDialog*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (dialog->isVisible()) {
                return true;
            }
        }
        return false;
    }

    CardFrame* _card = nullptr;
};

// The extra choices at the window's foot; Esc or a press outside the panel closes it.
class SettingsImportExportScreen::OptionsSheet : public Overlay {
  public:
    // WA_DeleteOnClose makes every close delete the sheet, so each opening of the options builds a
    // new one.
    explicit OptionsSheet(QWidget* screen) : Overlay(screen) {
        setObjectName(QStringLiteral("importOptionsSheet"));
        setAttribute(Qt::WA_DeleteOnClose);
        _panel = new QFrame(this);
        _panel->setObjectName(QStringLiteral("importOptionsPanel"));
        _layout = new QVBoxLayout(_panel);
        _layout->setContentsMargins(20, 10, 20, 20);
        _layout->setSpacing(6);
        auto* handle = new QFrame(_panel);
        handle->setObjectName(QStringLiteral("importOptionsHandle"));
        handle->setFixedSize(36, 4);
        _layout->addWidget(handle, 0, Qt::AlignHCenter);
        _layout->addSpacing(8);
        QLabel* title = plainLabel(QStringLiteral("importOptionsTitle"), _panel, Qt::AlignCenter);
        title->setText(QStringLiteral("خيارات الاستيراد"));
        setFontSize(title, 17, QFont::Bold);
        _layout->addWidget(title);
        QLabel* note = textLabel(
            QStringLiteral("importOptionsNote"),
            QStringLiteral("الزوج/ة اختياري. المساعدات تُسجَّل لاحقًا من شاشة توزيع المساعدات."),
            _panel);
        note->setAlignment(Qt::AlignCenter);
        setFontSize(note, 13);
        note->setProperty("importTone", QStringLiteral("details"));
        _layout->addWidget(note);
        _layout->addSpacing(6);
    }

    // Closes the sheet, then runs the action.
    void addEntry(const QString& objectName, AppIcon icon, const QString& title,
                  const QString& subtitle, std::function<void()> action) {
        // Entries reuse the choice card, never emphasised, stacked in the panel under the note.
        auto* entry = new ImportChoiceCard(objectName, icon, title, subtitle, false, _panel);
        entry->setProperty("sheetEntry", true);
        _layout->addWidget(entry);
        // close() with WA_DeleteOnClose schedules deletion rather than deleting at once, so the
        // action copy held by this slot is still alive when it runs right after.
        connect(entry, &QPushButton::clicked, this, [this, action = std::move(action)] {
            close();
            action();
        });
    }

    // Placed after it is shown, then focus goes to the first tab-focusable control in the sheet,
    // or to the sheet itself.
    void open() {
        show();
        place();
        takeFocus();
    }

  protected:
    QWidget* panel() const override { return _panel; }
    void pressedOutside() override { close(); }
    // Escape closes the sheet, and every key, Escape or not, is accepted so none leaks through to
    // the page.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
        }
        event->accept();
    }
    void resizeEvent(QResizeEvent*) override { place(); }

  private:
    // The panel spans the full width at the bottom. Its height is the larger of its
    // height-for-width and its size hint, capped at the sheet's height. On a 600-high screen with
    // a 320 hint it covers y 280 to 600.
    void place() {
        cover();
        const int height =
            std::min(std::max(_panel->heightForWidth(width()), _panel->sizeHint().height()),
                     this->height());
        _panel->setGeometry(0, this->height() - height, width(), height);
    }

    QFrame* _panel = nullptr;
    QVBoxLayout* _layout = nullptr;
};

// The content column is built first, then _page wraps the app bar and the scroll column. The
// barrier comes last as a direct child of the screen, and _render sets the first state.
SettingsImportExportScreen::SettingsImportExportScreen(vprov::ProviderContainer& container,
                                                       QWidget* parent)
    : QWidget(parent),
      _container(container),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _savingTemplate(_actions->newAction()) {
    setObjectName(QStringLiteral("settingsImportExportScreen"));

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("importExportContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(14);
    column->addWidget(_introCard());
    _templateCard = new ImportChoiceCard(
        QStringLiteral("importTemplateCard"), AppIcon::Download,
        QStringLiteral("تنزيل النموذج الجاهز"),
        QStringLiteral("ملف Excel فارغ بالعناوين الصحيحة — املأ من الصف الرابع ثم استورده"), false,
        content);
    _importCard = new ImportChoiceCard(
        QStringLiteral("importFileCard"), AppIcon::Upload, QStringLiteral("استيراد ملف Excel"),
        QStringLiteral("لديك ملف عائلات جاهز ") + ltrIsolate(QStringLiteral("(.xlsx)")) +
            QStringLiteral(" — سيتم ربط الأعمدة قبل البدء"), true, content);
    _actions->connectGuarded(_templateCard, &QPushButton::clicked, this,
                             [this] { _downloadImportTemplate(); });
    _actions->connectGuarded(_importCard, &QPushButton::clicked, this, [this] { _importExcel(); });
    column->addWidget(_templateCard);
    column->addWidget(_importCard);
    _optionsButton = roleButton(QStringLiteral("importOptionsButton"),
                                QStringLiteral("خيارات إضافية"), ButtonRole::Outlined, content);
    _actions->connectGuarded(_optionsButton, &QPushButton::clicked, this,
                             [this] { _showImportOptionsSheet(); });
    column->addWidget(_optionsButton, 0, Qt::AlignRight);
    column->addWidget(_progressBox());
    column->addWidget(_resultCard());
    column->addStretch();

    _page = new QWidget(this);
    _page->setObjectName(QStringLiteral("importExportPage"));
    auto* pageLayout = new QVBoxLayout(_page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    auto* appBar = new AppBar(QStringLiteral("الاستيراد"), true, _page);
    appBar->setObjectName(QStringLiteral("importExportAppBar"));
    _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                             [this] { _container.read(appRouterProvider)->back(); });
    pageLayout->addWidget(appBar);
    pageLayout->addWidget(
        centredScrollColumn(content, QStringLiteral("importExport"), QMargins(16, 0, 16, 0), _page),
        1);
    // _page is the layout's only item; the barrier sits outside any layout and is placed by hand.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    // Asks the current cancellation to stop; with none the press does nothing, and _render hides
    // the button in that case.
    _barrier = new BusyBarrier(this);
    connect(_barrier->stop, &QPushButton::clicked, this, [this] {
        if (_cancellation) {
            _cancellation->requestCancel();
        }
    });
    _render();
}

SettingsImportExportScreen::~SettingsImportExportScreen() = default;

QWidget* SettingsImportExportScreen::_introCard() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("importIntroCard"));
    auto* icon = new QLabel(card);
    icon->setPixmap(appIcon(AppIcon::Table, appColors().primary).pixmap(28, 28));
    QLabel* title = plainLabel(QStringLiteral("importIntroTitle"), card);
    title->setText(QStringLiteral("استيراد العائلات من Excel"));
    setFontSize(title, 17, QFont::Bold);
    QLabel* text = textLabel(
        QStringLiteral("importIntroText"),
        QStringLiteral("اختر إما تنزيل نموذج فارغ وتعبئته، أو استيراد ملف ") +
            ltrIsolate(QStringLiteral(".xlsx")) +
            QStringLiteral(" جاهز. يُكتشف صف العناوين تلقائيًا (هوية رب الأسرة في «رقم الهوية 2»)."),
        card);
    text->setAlignment(kArabicLine);
    // The stretch goes first, pushing the title and icon to the far end of the row.
    auto* heading = new QHBoxLayout;
    heading->addStretch();
    heading->addWidget(title);
    heading->addWidget(icon);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    layout->addLayout(heading);
    layout->addWidget(text);
    return card;
}

QWidget* SettingsImportExportScreen::_progressBox() {
    _progressPanel = new QWidget;
    _progressPanel->setObjectName(QStringLiteral("importProgressPanel"));
    auto* layout = new QVBoxLayout(_progressPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _progressLine = new ProgressLine(_progressPanel);
    _progressLine->setObjectName(QStringLiteral("importProgressLine"));
    layout->addWidget(_progressLine);
    _progressLabel = textLabel(QStringLiteral("importProgressText"), QString(), _progressPanel);
    _progressLabel->setAlignment(kArabicLine);
    layout->addWidget(_progressLabel);
    _stopButton = roleButton(QStringLiteral("importStopButton"), QStringLiteral("إيقاف الاستيراد"),
                             ButtonRole::Danger, _progressPanel);
    // The same cancel path as the barrier's stop button; both read _cancellation at the moment of
    // the press.
    connect(_stopButton, &QPushButton::clicked, this, [this] {
        if (_cancellation) {
            _cancellation->requestCancel();
        }
    });
    layout->addWidget(_stopButton, 0, Qt::AlignRight);
    return _progressPanel;
}

QWidget* SettingsImportExportScreen::_resultCard() {
    auto* card = new CardFrame;
    card->setObjectName(QStringLiteral("importResultCard"));
    _resultPanel = card;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);
    _resultLabel = textLabel(QStringLiteral("importResultText"), QString(), card);
    _resultLabel->setAlignment(kArabicAlignment | Qt::AlignTop);
    // Mouse selection only, so the summary can be copied but not edited.
    _resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_resultLabel);
    _errorRowsButton = roleButton(QStringLiteral("importErrorRowsButton"), QString(),
                                  ButtonRole::Tonal, card);
    _actions->connectGuarded(_errorRowsButton, &QPushButton::clicked, this,
                             [this] { _exportErrorRowsToExcel(); });
    layout->addWidget(_errorRowsButton, 0, Qt::AlignRight);
    return card;
}

// The barrier has no layout to follow the screen's size, so a visible one is re-placed here; a
// hidden one is placed when _render shows it.
void SettingsImportExportScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_barrier->isVisible()) {
        _barrier->place();
    }
}

// Reads the run state and writes none of it back, so it can be called after any change, as often
// as needed.
void SettingsImportExportScreen::_render() {
    const int errors = errorRowCount(_lastReport);
    _templateCard->setEnabled(!_busy);
    _importCard->setEnabled(!_busy);
    _optionsButton->setEnabled(!_busy);

    _progressPanel->setVisible(_busy);
    _progressLine->setValue(_progress);
    _progressLabel->setText(shownProgress(_progressText.value_or(QString())));
    _progressLabel->setVisible(_progressText && !_progressText->isEmpty());
    _stopButton->setVisible(_cancellation != nullptr);

    // The result card shows whenever _resultText is set, even to an empty string. summaryOf's
    // trailing newline is trimmed before the text is isolated.
    _resultPanel->setVisible(_resultText.has_value());
    _resultLabel->setText(shown(_resultText.value_or(QString()).trimmed()));
    _errorRowsButton->setVisible(errors > 0);
    _errorRowsButton->setEnabled(!_busy);
    _errorRowsButton->setText(QStringLiteral("تصدير صفوف الأخطاء إلى Excel (") +
                              QString::number(errors) + QStringLiteral(")"));

    _barrier->line->setValue(_progress);
    // With no progress text yet, the barrier falls back to a preparing line, while the page's own
    // label stays hidden.
    _barrier->text->setText(_progressText && !_progressText->isEmpty()
                                ? shownProgress(*_progressText)
                                : QStringLiteral("جاري التحضير..."));
    _barrier->stop->setVisible(_cancellation != nullptr);
    // The page beneath takes no input while the barrier is up; the barrier takes it all.
    _page->setEnabled(!_busy);
    if (_busy) {
        // Tells a fresh show apart from a re-render while the barrier is already up.
        const bool wasShown = _barrier->isVisible();
        _barrier->show();
        _barrier->place();
        // The focus stays on the barrier, on its stop while there is one.
        const QWidget* focused = window()->focusWidget();
        const bool inside = focused && (focused == _barrier || _barrier->isAncestorOf(focused));
        // Focus is pulled back when the barrier first appears, when focus has left it, or when a
        // stop button exists but does not hold focus. takeFocus then picks the first tab-focusable
        // control on the barrier.
        if (!wasShown || !inside || (_cancellation && focused != _barrier->stop)) {
            _barrier->takeFocus();
        }
    } else {
        _barrier->hide();
    }
}

// Read from the container on each call, not kept.
std::shared_ptr<ExcelImportService> SettingsImportExportScreen::_service() const {
    return _container.read(excelImportServiceProvider);
}

// Each run gets a new id. Only the latest id clears the busy state in _endRun, so callbacks from a
// superseded run leave the current one alone.
int SettingsImportExportScreen::_beginRun() {
    return ++_runId;
}

// A stale id skips the reset but still runs any pending follow-up. The follow-up is moved out and
// the field nulled before it runs, so it may set a new _followUp or start a new run without being
// run twice.
void SettingsImportExportScreen::_endRun(int run) {
    if (run == _runId) {
        _busy = false;
        _progress.reset();
        _progressText.reset();
        _cancellation.reset();
        _render();
    }
    if (_followUp) {
        const std::function<void()> next = std::move(_followUp);
        _followUp = nullptr;
        _actions->guard(this, next);
    }
}

void SettingsImportExportScreen::_failRun(int run, const std::exception_ptr& error) {
    // A failure that cannot be told (its dialog fails) still ends the run.
    try {
        _handleImportFailure(run, error);
    } catch (...) {
        _endRun(run);
    }
}

// Every asynchronous step of a run sends its failures here, with the run's id bound in.
std::function<void(std::exception_ptr)> SettingsImportExportScreen::_runFailure(int run) {
    return [this, run](const std::exception_ptr& error) { _failRun(run, error); };
}

// Clearing the last report first hides the error-rows button before the picker opens. A cancelled
// pick ends the run without the screen ever going busy.
void SettingsImportExportScreen::_importExcel() {
    _lastReport.reset();
    _render();
    const int run = _beginRun();
    _actions->runHandled(
        vasync::futureFrom([this] { return _service()->pickExcelFile(); }), this,
        [this, run](const std::optional<PickedExcelFile>& file) {
            if (!file) {
                _endRun(run);
                return;
            }
            // The screen goes busy only once a file is picked, and the barrier then covers the
            // page through the mapping dialog and the rest of the run.
            _busy = true;
            _progress = 0.0;
            _progressText = QStringLiteral("جاري تجهيز ملف الاستيراد...");
            _render();
            _importWithConfig(run, *file);
        },
        _runFailure(run));
}

void SettingsImportExportScreen::_importWithConfig(int run, const PickedExcelFile& file) {
    // A preview with default header row and sheet feeds the mapping dialog; the choices made there
    // are used for a second preview later.
    const ExcelSheetPreview preview = _service()->preview(file);
    vasync::whenFinished(
        _pickSheetAndMapping(file, preview), this,
        [this, run, file](const QFuture<std::optional<ImportDialogResult>>& f) {
            // A future with no result counts as cancelled, the same as a nullopt choice.
            const std::optional<ImportDialogResult> choice =
                f.resultCount() > 0 ? f.result() : std::nullopt;
            if (!choice) {
                _endRun(run);
                return;
            }
            _actions->quietly([&] { _dryRunThenImport(run, file, *choice); }, _runFailure(run));
        });
}

void SettingsImportExportScreen::_dryRunThenImport(int run, const PickedExcelFile& file,
                                                   const ImportDialogResult& choice) {
    // Previewed again with the header row and sheet the user chose, so the dry run and the import
    // both take the header index and sheet name from this preview.
    const ExcelSheetPreview preview =
        _service()->preview(file, choice.headerRowIndex, choice.sheetName);
    _progress = 0.0;
    _progressText = QStringLiteral("جاري معاينة الاستيراد...");
    _render();
    // One turn of the event loop first, so that the busy card is drawn before the work.
    QTimer::singleShot(0, this, [this, run, file, preview, choice] {
        _actions->runHandled(
            vasync::futureFrom([&] {
                return _service()->dryRunImport(choice.mapping, file, preview.headerRowIndex,
                                                choice.mode, preview.selectedSheetName);
            }),
            this,
            [this, run, file, preview, choice](const ExcelImportDryRunSummary& summary) {
                vasync::whenFinished(
                    _showDryRunPreviewDialog(choice.mode, summary), this,
                    [this, run, file, preview, choice](const QFuture<bool>& start) {
                        // A future with no result counts as a no.
                        if (start.resultCount() == 0 || !start.result()) {
                            _endRun(run);
                            return;
                        }
                        _actions->quietly([&] { _runImport(run, file, preview, choice); },
                                          _runFailure(run));
                    });
            },
            _runFailure(run));
    });
}

void SettingsImportExportScreen::_runImport(int run, const PickedExcelFile& file,
                                            const ExcelSheetPreview& preview,
                                            const ImportDialogResult& choice) {
    // The same object goes to importFile and into _cancellation, where both stop buttons call
    // requestCancel on it.
    auto cancellation = std::make_shared<ImportCancellation>();
    _progress = 0.0;
    _progressText = QStringLiteral("جاري تجهيز الاستيراد...");
    _cancellation = cancellation;
    _render();
    QTimer::singleShot(0, this, [this, run, file, preview, choice, cancellation] {
        // Starts the throttle clock, so importing updates within the first interval are dropped
        // unless they are the last.
        _lastProgressShown.start();
        // Reports for a screen that is gone, or for a run that a newer one has replaced, are
        // dropped by the QPointer and the run id check.
        QPointer<SettingsImportExportScreen> self(this);
        const ExcelImportProgressCallback onProgress = [self, run](const ExcelImportProgress& p) {
            if (self && self->_runId == run) {
                self->_showProgress(p);
            }
        };
        _actions->runHandled(
            vasync::futureFrom([&] {
                return _service()->importFile(cancellation, choice.mapping, file,
                                              preview.headerRowIndex, choice.mode, onProgress,
                                              preview.selectedSheetName);
            }),
            this,
            [this, run, preview](const ExcelImportReport& report) {
                _finishImport(run, preview, report);
            },
            _runFailure(run));
    });
}

void SettingsImportExportScreen::_finishImport(int run, const ExcelSheetPreview& preview,
                                               const ExcelImportReport& report) {
    // The result text and report are stored even if a newer run has begun; only the cancellation
    // reset depends on the run id.
    _resultText = summaryOf(preview, report);
    _lastReport = report;
    if (run == _runId) {
        _cancellation.reset();
    }
    _render();
    MessageBar::show(this, stoppedOrDone(report, QStringLiteral("اكتمل الاستيراد.")));
    vasync::whenFinished(_showImportResultDialog(preview, report), this,
                         [this, run](const QFuture<bool>& exportErrors) {
                             if (exportErrors.resultCount() > 0 && exportErrors.result()) {
                                 // Stored rather than run: _exportErrorRowsToExcel returns at once
                                 // while _busy is true, and _endRun starts the follow-up only
                                 // after clearing it.
                                 _followUp = [this] { _exportErrorRowsToExcel(); };
                             }
                             _endRun(run);
                         });
}

void SettingsImportExportScreen::_showProgress(const ExcelImportProgress& report) {
    // done >= total marks the last update, which is never throttled; with total 0, any
    // non-negative done counts as last.
    const bool last = report.done >= report.total;
    // Only importing updates are held to one per kProgressIntervalMs; every other phase always
    // draws.
    if (report.phase == ExcelImportPhase::importing && !last &&
        _lastProgressShown.isValid() && _lastProgressShown.elapsed() < kProgressIntervalMs) {
        return;
    }
    _lastProgressShown.start();
    // Maps done/total onto a band of the bar: the fraction times scale plus offset, clamped to
    // [low, high]. A total of 0 or less gives low.
    const auto share = [&report](double scale, double offset, double low, double high) {
        if (report.total <= 0) {
            return low;
        }
        return std::clamp(double(report.done) / report.total * scale + offset, low, high);
    };
    double progress = 0.0;
    QString text;
    switch (report.phase) {
        case ExcelImportPhase::preparing:
            text = QStringLiteral("جاري التحضير...");
            break;
        case ExcelImportPhase::decoding:
            progress = 0.05;
            text = QStringLiteral("جاري قراءة ملف Excel...");
            break;
        case ExcelImportPhase::scanning:
            // Scanning fills 12% to 40%: 50 of 100 rows gives 0.5 × 0.28 + 0.12 = 0.26.
            progress = share(0.28, 0.12, 0.12, 0.40);
            text = QStringLiteral("جاري فحص الصفوف: ") + QString::number(report.done) +
                   QStringLiteral(" / ") + QString::number(report.total);
            break;
        case ExcelImportPhase::importing: {
            // Importing fills 45% to 100%: 30 of 120 gives 0.25 × 0.55 + 0.45 = 0.5875, shown as
            // 59%. The percent is this overall value, not the share of rows saved.
            progress = share(0.55, 0.45, 0.45, 1.0);
            const int percent = static_cast<int>(std::lround(std::clamp(progress * 100, 0.0, 100.0)));
            text = QStringLiteral("جاري حفظ العائلات: ") + QString::number(report.done) +
                   QStringLiteral(" / ") + QString::number(report.total) + QStringLiteral(" (") +
                   QString::number(percent) + QStringLiteral("%) • السطر ") +
                   QString::number(report.currentRow);
            break;
        }
    }
    // Preparing stays at 0 and decoding at 5%.
    _progress = std::clamp(progress, 0.0, 1.0);
    _progressText = text;
    _render();
}

QFuture<std::optional<ImportDialogResult>> SettingsImportExportScreen::_pickSheetAndMapping(
    const PickedExcelFile& file, const ExcelSheetPreview& preview) {
    return ImportMappingDialog::askAsync(this, _service(), file, preview);
}

QFuture<bool> SettingsImportExportScreen::_showDryRunPreviewDialog(
    ExcelImportMode mode, const ExcelImportDryRunSummary& summary) {
    return askToStartImport(this, mode, summary);
}

QFuture<bool> SettingsImportExportScreen::_showImportResultDialog(const ExcelSheetPreview& preview,
                                                                  const ExcelImportReport& report) {
    return showImportOutcome(this, preview, report);
}

// The failure's title and message go into the result card at once. The dialog's two choices only
// set _followUp, one to the template download and one to a fresh import, and _endRun starts it
// once the dialog finishes.
void SettingsImportExportScreen::_handleImportFailure(int run, const std::exception_ptr& error) {
    const ImportFileFailure failure = classifyImportError(error);
    _resultText = failure.title + QLatin1Char('\n') + failure.message;
    _render();
    const ImportSupportChat support{_container.read(appSettingsProvider),
                                    _container.read(urlLauncherProvider)};
    vasync::whenFinished(
        showImportFailureDialog(
            this, failure, [this] { _followUp = [this] { _downloadImportTemplate(); }; },
            [this] { _followUp = [this] { _importExcel(); }; }, support),
        this, [this, run](const QFuture<void>&) { _endRun(run); });
}

void SettingsImportExportScreen::_exportErrorRowsToExcel() {
    // Ignored while busy or with no error rows, which also keeps a second tap from opening a
    // second save dialog.
    if (_busy || errorRowCount(_lastReport) == 0) {
        return;
    }
    // A run of its own: busy with no progress text and no cancellation, so the barrier shows its
    // preparing line and no stop button.
    const int run = _beginRun();
    _busy = true;
    _progress.reset();
    _progressText.reset();
    _render();
    _actions->runHandled(
        vasync::futureFrom([this] { return _service()->saveImportErrorsWithPicker(*_lastReport); }),
        this,
        [this, run](const std::optional<QString>& saved) {
            MessageBar::show(this, saved ? QStringLiteral("تم حفظ ملف صفوف الأخطاء بنجاح.")
                                         : QStringLiteral("تم إلغاء التصدير."));
            _endRun(run);
        },
        [this, run](const std::exception_ptr& error) {
            _showError(QStringLiteral("فشل تصدير صفوف الأخطاء: "), error);
            _endRun(run);
        });
}

void SettingsImportExportScreen::_downloadImportTemplate() {
    // One save dialog at a time.
    if (_actions->isBusy(_savingTemplate)) {
        return;
    }
    // Runs under its own _savingTemplate action and never sets _busy, so the page stays usable
    // while the save dialog is open.
    _actions->runHandled(
        _savingTemplate,
        vasync::futureFrom([this] { return _service()->saveImportTemplateWithPicker(); }), this,
        [this](const std::optional<QString>& path) {
            if (!path) {
                return;
            }
            // A path containing a slash or backslash is shown in full; any other result gets the
            // plain downloaded line.
            const bool folder = path->contains(QLatin1Char('/')) || path->contains(QLatin1Char('\\'));
            MessageBar::show(this, folder ? QStringLiteral("تم حفظ القالب: ") + ltrIsolate(*path)
                                          : QStringLiteral("تم تنزيل قالب الاستيراد."));
        },
        [this](const std::exception_ptr& error) {
            _showError(QStringLiteral("تعذر حفظ القالب: "), error);
        });
}

void SettingsImportExportScreen::_showImportOptionsSheet() {
    if (_busy) {
        return;
    }
    // A fresh sheet each time, which deletes itself when closed.
    auto* sheet = new OptionsSheet(this);
    sheet->addEntry(QStringLiteral("importOptionsTemplate"), AppIcon::Download,
                    QStringLiteral("تنزيل النموذج الجاهز"),
                    QStringLiteral("قالب فارغ بالعناوين والاتجاه العربي"),
                    _actions->guarded(this, [this] { _downloadImportTemplate(); }));
    sheet->addEntry(QStringLiteral("importOptionsImport"), AppIcon::Upload,
                    QStringLiteral("استيراد ملف Excel"),
                    QStringLiteral("اختيار ملف ") + ltrIsolate(QStringLiteral(".xlsx")) +
                        QStringLiteral(" من الجهاز"),
                    _actions->guarded(this, [this] { _importExcel(); }));
    // The error-rows entry appears only when the last report has error rows, with their count in
    // its title.
    if (const int errors = errorRowCount(_lastReport); errors > 0) {
        sheet->addEntry(
            QStringLiteral("importOptionsErrorRows"), AppIcon::Table,
            QStringLiteral("تصدير صفوف الأخطاء (") + QString::number(errors) + QStringLiteral(")"),
            QString(), _actions->guarded(this, [this] { _exportErrorRowsToExcel(); }));
    }
    sheet->open();
}

void SettingsImportExportScreen::_showError(const QString& prefix, const std::exception_ptr& error) {
    // The failure line goes into the result card and onto the message bar alike.
    const QString text = _actions->failureLineOf(prefix, error);
    _resultText = text;
    _render();
    MessageBar::show(this, text);
}
