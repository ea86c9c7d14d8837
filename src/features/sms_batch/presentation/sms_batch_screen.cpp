/*
 * Shows the bulk SMS screen, which holds a scope card for the currently filtered families, a
 * message box, a delay slider, a progress card and a list of excluded recipients. Two
 * subscriptions feed it. The family stream rebuilds the recipient list and picks the loading,
 * error or content page, and the batch snapshot stream replaces the progress card on each change.
 * Start builds a plan through the controller, shows the exclusions, then asks the controller to
 * start. Cancel asks the controller to cancel and shows a note.
 */
#include "src/features/sms_batch/presentation/sms_batch_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "platform/async/failure.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/elided_label.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/state_pages.h"
#include "src/core/widgets/wheel_guard.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/sms_batch/providers/sms_batch_providers.h"

namespace {

const QString kTitle = QStringLiteral("الإرسال الجماعي SMS");

// Shows milliseconds as seconds with one decimal, so 1500 gives "1.5".
QString _seconds(int ms) {
    return QString::number(ms / 1000.0, 'f', 1);
}

QLabel* _line(const QString& objectName, const QString& text, QWidget* parent) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(kArabicLine);
    return label;
}

}  // namespace

// _start is taken from _actions in the initialiser list, so _actions must come before _start in
// the member order.
SmsBatchScreen::SmsBatchScreen(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _start(_actions->newAction()) {
    setObjectName(QStringLiteral("smsBatchScreen"));

    auto* appBar = new AppBar(kTitle, true, this);
    appBar->setObjectName(QStringLiteral("smsBatchAppBar"));
    connect(appBar, &AppBar::backRequested, this, &SmsBatchScreen::_goBack);

    // The three pages are the spinner, a word-wrapped error label and the scrolling content, and
    // StatePages switches between them.
    _state = new StatePages(StatePages::Sizing::TallestPage, this);
    _state->setPage(StatePages::State::Loading,
                    StatePages::spinnerPage(QStringLiteral("smsBatchLoading"), 32, _state));
    QLabel* error = plainLabel(QStringLiteral("smsBatchError"), _state, Qt::AlignCenter);
    error->setWordWrap(true);
    _state->setPage(StatePages::State::Error, error);
    _state->setPage(StatePages::State::Content,
                    centredScrollColumn(_buildContent(), QStringLiteral("smsBatch"),
                                        QMargins(16, 12, 16, 16), _state));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(_state, 1);

    // A failure to subscribe to the families shows on the error page in place of the content.
    _actions->quietly(
        [this] {
            _familiesSub = _container.listen(
                filteredFamiliesProvider(std::optional<QString>(QString())),
                [this](const auto&, const vasync::AsyncValue<QVector<Family>>& next) {
                    _onFamilies(next);
                },
                true);
        },
        [this](const std::exception_ptr& error) { _showError(error); });
    // A failure to subscribe to snapshots is turned into an error value, which _onSnapshot treats
    // as non-data, so no progress card is shown.
    _actions->quietly(
        [this] {
            _snapshotSub = _container.listen(
                smsBatchSnapshotProvider,
                [this](const auto&, const vasync::AsyncValue<SmsBatchSnapshot>& next) {
                    _onSnapshot(next);
                },
                true);
        },
        [this](const std::exception_ptr& error) {
            _onSnapshot(vasync::AsyncValue<SmsBatchSnapshot>::error(error));
        });
}

void SmsBatchScreen::_showError(const std::exception_ptr& error) {
    _state->showError(QStringLiteral("خطأ: ") + vasync::failureText(error));
}

bool SmsBatchScreen::starting() const {
    return _actions->isBusy(_start);
}

SmsBatchScreen::~SmsBatchScreen() {
    // Both subscriptions are cancelled here, so no later notification reaches a screen that is
    // being destroyed.
    _familiesSub.cancel();
    _snapshotSub.cancel();
}

QWidget* SmsBatchScreen::_buildContent() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(_buildScopeCard(content));

    column->addWidget(fieldLabel(QStringLiteral("نص الرسالة"), content));
    _messageController = new GrowingTextEdit(3, 6, content);
    _messageController->setObjectName(QStringLiteral("smsBatchMessage"));
    _messageController->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(_messageController);

    _delayLine = plainLabel(QStringLiteral("smsBatchDelayLine"), content);
    column->addWidget(_delayLine);
    auto* sliderRow = new QHBoxLayout();
    _delaySlider = new QSlider(Qt::Horizontal, content);
    _delaySlider->setObjectName(QStringLiteral("smsBatchDelaySlider"));
    _delaySlider->setRange(kDelayMin, kDelayMax);
    _delaySlider->setSingleStep(kDelayStep);
    _delaySlider->setPageStep(kDelayStep);
    _delaySlider->setTickInterval(kDelayStep);
    _delaySlider->setTickPosition(QSlider::TicksBelow);
    _delaySlider->setValue(_delayMs);
    // WheelGuard is installed on the slider to control how it responds to the mouse wheel while
    // the page scrolls.
    WheelGuard::install(_delaySlider);
    connect(_delaySlider, &QSlider::valueChanged, this, &SmsBatchScreen::_onSliderMoved);
    _delayLabel = plainLabel(QStringLiteral("smsBatchDelayLabel"), content, Qt::AlignCenter);
    _delayLabel->setMinimumWidth(48);
    sliderRow->addWidget(_delaySlider, 1);
    sliderRow->addWidget(_delayLabel);
    column->addLayout(sliderRow);
    // This fills both delay texts once at build time, before the slider has ever moved.
    _showDelay();

    // This is an empty slot; _onSnapshot puts the progress card into it and takes it out again.
    _progressSlot = new QVBoxLayout();
    _progressSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_progressSlot);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    _startButton = roleButton(QStringLiteral("smsBatchStart"), QStringLiteral("بدء الإرسال"),
                              ButtonRole::Filled, content);
    _cancelButton = roleButton(QStringLiteral("smsBatchCancel"), QStringLiteral("إلغاء"),
                               ButtonRole::Outlined, content);
    // The click passes the recipient list as it stands at that moment, which the last family
    // update produced.
    connect(_startButton, &QPushButton::clicked, this, [this] { _startSend(_recipients); });
    // The start button stays disabled for as long as the _start action is busy, and that covers
    // both the plan and the start.
    _actions->onBusyChanged(_start, this, [this](bool busy) { _startButton->setEnabled(!busy); });
    connect(_cancelButton, &QPushButton::clicked, this, &SmsBatchScreen::_cancelSend);
    // Right to left: the start button stands at the right.
    buttons->addWidget(_cancelButton, 1);
    buttons->addWidget(_startButton, 1);
    column->addLayout(buttons);

    _excludedBox = new QWidget(content);
    _excludedBox->setObjectName(QStringLiteral("smsBatchExcluded"));
    auto* excludedLayout = new QVBoxLayout(_excludedBox);
    excludedLayout->setContentsMargins(0, 8, 0, 0);
    _excludedHeading = plainLabel(QStringLiteral("smsBatchExcludedHeading"), _excludedBox);
    setFontSize(_excludedHeading, 15, QFont::Bold);
    excludedLayout->addWidget(_excludedHeading);
    _excludedList = new QVBoxLayout();
    _excludedList->setSpacing(6);
    excludedLayout->addLayout(_excludedList);
    // The box stays hidden until a plan has excluded at least one recipient.
    _excludedBox->hide();
    column->addWidget(_excludedBox);

    column->addStretch(1);
    return content;
}

QWidget* SmsBatchScreen::_buildScopeCard(QWidget* parent) {
    auto* card = new CardFrame(parent);
    card->setObjectName(QStringLiteral("smsBatchScopeCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    auto* texts = new QVBoxLayout();
    QLabel* title = plainLabel(QStringLiteral("smsBatchScopeTitle"), card);
    title->setText(QStringLiteral("نطاق الإرسال"));
    setFontSize(title, 15, QFont::Bold);
    _scopeText = textLabel(QStringLiteral("smsBatchScopeText"), QString(), card);
    _scopeText->setAlignment(kArabicLine);
    texts->addWidget(title);
    texts->addWidget(_scopeText);
    auto* icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("smsBatchScopeIcon"));
    icon->setPixmap(appIcon(AppIcon::Filter).pixmap(24, 24));
    icon->setAlignment(Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(icon, 0, Qt::AlignTop);
    return card;
}

void SmsBatchScreen::_onFamilies(const vasync::AsyncValue<QVector<Family>>& value) {
    // The checks run in order: an error wins, then loading or no value, and only then is the list
    // rebuilt.
    _actions->quietly([&] {
        if (value.hasError()) {
            _showError(value.error());
            return;
        }
        if (!value.hasValue() || value.isLoading()) {
            _state->showState(StatePages::State::Loading);
            return;
        }
        const QVector<Family>& families = *value.valueOrNull();
        // Each update replaces the list completely, so families that have left the filter are no
        // longer sent to.
        _recipients.clear();
        _recipients.reserve(families.size());
        for (const Family& family : families) {
            _recipients.append({family.id, family.headName, family.phone, family.altPhone});
        }
        _scopeText->setText(
            QStringLiteral("سيتم الإرسال لنتائج الفلترة المتقدمة الحالية فقط.\nالعائلات داخل النطاق: ") +
            QString::number(families.size()));
        _state->showState(StatePages::State::Content);
    }, [this](const std::exception_ptr& error) { _showError(error); });
}

void SmsBatchScreen::_onSnapshot(const vasync::AsyncValue<SmsBatchSnapshot>& value) {
    // The old card is taken out before anything else, so a non-data value leaves the slot empty
    // and does not keep stale progress.
    if (_progressCard) {
        _progressCard->deleteLater();
        _progressSlot->removeWidget(_progressCard);
        _progressCard = nullptr;
    }
    if (!value.isData()) {
        return;
    }
    // The status card only reports; a snapshot it cannot show leaves the screen without it.
    _actions->quietly(
        [&] {
            _progressCard = _buildProgressCard(*value.valueOrNull());
            _progressSlot->addWidget(_progressCard);
        },
        [this] { _progressCard = nullptr; });
}

QWidget* SmsBatchScreen::_buildProgressCard(const SmsBatchSnapshot& snapshot) {
    auto* card = new CardFrame(this);
    card->setObjectName(QStringLiteral("smsBatchProgressCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(_line(QStringLiteral("smsBatchStatus"),
                            labelledValue(QStringLiteral("الحالة: "), snapshot.status), card));
    auto* bar = new ProgressLine(card);
    bar->setObjectName(QStringLiteral("smsBatchProgressBar"));
    // Without a positive total no fraction is given, which avoids a division by zero. For example,
    // 30 sent of 120 gives 0.25.
    bar->setValue(snapshot.total > 0
                      ? std::optional<double>(static_cast<double>(snapshot.sent) /
                                              static_cast<double>(snapshot.total))
                      : std::nullopt);
    column->addWidget(bar);
    column->addWidget(_line(QStringLiteral("smsBatchProgress"),
                            QStringLiteral("التقدم: ") +
                                ltrIsolate(QStringLiteral("%1 / %2").arg(snapshot.sent).arg(
                                    snapshot.total)),
                            card));
    if (!snapshot.failedNumbers.isEmpty()) {
        column->addWidget(_line(QStringLiteral("smsBatchFailedCount"),
                                labelledValue(QStringLiteral("فشل: "),
                                              QString::number(snapshot.failedNumbers.size())),
                                card));
    }
    // An error or a path made only of whitespace adds no line.
    if (snapshot.error && !snapshot.error->trimmed().isEmpty()) {
        column->addWidget(_line(QStringLiteral("smsBatchErrorLine"),
                                labelledValue(QStringLiteral("الخطأ: "), *snapshot.error), card));
    }
    if (snapshot.failedFilePath && !snapshot.failedFilePath->trimmed().isEmpty()) {
        column->addWidget(_line(QStringLiteral("smsBatchFailedFile"),
                                labelledValue(QStringLiteral("ملف الأرقام الفاشلة: "),
                                              *snapshot.failedFilePath),
                                card));
    }
    return card;
}

void SmsBatchScreen::_onSliderMoved(int value) {
    // The value snaps to the nearest step above the minimum. With minimum M and step S, M+1.6S
    // rounds to 2 steps and becomes M+2S; the clamp keeps the result within the range.
    const double steps = std::round(static_cast<double>(value - kDelayMin) / kDelayStep);
    const int snapped = std::clamp(kDelayMin + static_cast<int>(steps) * kDelayStep, kDelayMin,
                                   kDelayMax);
    _delayMs = snapped;
    if (value != snapped) {
        // The blocker stops the corrective setValue from calling this method again.
        const QSignalBlocker blocker(_delaySlider);
        _delaySlider->setValue(snapped);
    }
    _showDelay();
}

void SmsBatchScreen::_showDelay() {
    _delayLine->setText(QStringLiteral("المهلة بين الرسائل: ") + _seconds(_delayMs) +
                        QStringLiteral(" ثانية"));
    _delayLabel->setText(_seconds(_delayMs) + QStringLiteral("s"));
}

void SmsBatchScreen::_showExcluded() {
    // Old entries are emptied first. Each widget is deleted later and each layout item right away,
    // so repeated plans do not stack up.
    while (QLayoutItem* item = _excludedList->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    _excludedBox->setVisible(!_lastExcluded.isEmpty());
    if (_lastExcluded.isEmpty()) {
        return;
    }
    // The heading counts every excluded entry, even when fewer are listed below it.
    _excludedHeading->setText(QStringLiteral("مستبعدون من الإرسال (") +
                              QString::number(_lastExcluded.size()) + QStringLiteral(")"));
    // At most kShownExcluded entries are listed, taken from the front in plan order.
    const qsizetype shown = std::min<qsizetype>(_lastExcluded.size(), kShownExcluded);
    for (qsizetype i = 0; i < shown; ++i) {
        const SmsExcludedRecipient& entry = _lastExcluded[i];
        auto* tile = new QWidget(_excludedBox);
        tile->setObjectName(QStringLiteral("smsBatchExcludedEntry"));
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(8, 4, 8, 4);
        tileLayout->setSpacing(2);
        // One line each, cut at its end: a long name never widens the screen.
        auto* title = new ElidedLabel(QStringLiteral("smsBatchExcludedTitle"), tile);
        title->setText(entry.headName);
        title->setToolTip(entry.headName);
        auto* subtitle = new ElidedLabel(QStringLiteral("smsBatchExcludedSubtitle"), tile);
        subtitle->setText(ltrIsolate(entry.phone) + QStringLiteral(" — ") + entry.reason);
        tileLayout->addWidget(title);
        tileLayout->addWidget(subtitle);
        _excludedList->addWidget(tile);
    }
}

// Starting and cancelling report no failure of their own: this platform answers every start
// with its message, and a plan or a start that fails only gives the button back.
void SmsBatchScreen::_startSend(const QList<SmsRecipientInput>& recipients) {
    // A second click is ignored while the plan or the start is still running.
    if (starting()) {
        return;
    }
    // The message is taken when the click happens, but _delayMs is read only once the plan
    // arrives, so a slider move made in between still counts.
    const QString message = _messageController->text();
    std::shared_ptr<SmsBatchController> controller;
    // The controller is read inside futureFrom, so a read that throws reaches runHandled through
    // the future. The shared_ptr captured below keeps the controller alive for startBatch.
    const QFuture<SmsBatchPlan> planned = vasync::futureFrom([&] {
        controller = _container.read(smsBatchControllerProvider);
        return controller->buildPlan(recipients);
    });
    _actions->runHandled(
        _start, planned, this,
        [this, controller, message](const SmsBatchPlan& plan) {
            // Exclusions are shown before the start is attempted, so they stay visible even when
            // the start fails.
            _lastExcluded = plan.excluded;
            _showExcluded();
            // The start runs under the same _start action, and the controller's message, whatever
            // it says, is shown in the message bar.
            _actions->runHandled(
                _start, controller->startBatch(_delayMs, message, plan.numbers), this,
                [this](const SmsStartResult& started) { MessageBar::show(this, started.message); },
                {});
        },
        {});
}

void SmsBatchScreen::_cancelSend() {
    // The empty failure handler means a failed cancel shows no message.
    _actions->runHandled(
        vasync::futureFrom(
            [this] { return _container.read(smsBatchControllerProvider)->cancelBatch(); }),
        this, [this] { MessageBar::show(this, QStringLiteral("تم طلب إلغاء الإرسال.")); }, {});
}

void SmsBatchScreen::_goBack() {
    // The back navigation is run through the action guard rather than called directly.
    _actions->guard(this, [this] { _container.read(appRouterProvider)->back(); });
}
