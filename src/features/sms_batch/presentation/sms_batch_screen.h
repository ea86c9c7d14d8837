#pragma once

#include <QList>
#include <QVector>
#include <QWidget>
#include <exception>
#include <memory>

#include "platform/async/action_runner.h"
#include "platform/async/async_value.h"
#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/records.h"
#include "src/features/sms_batch/application/sms_batch_models.h"

class GrowingTextEdit;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;
class ScreenActionRunner;
class StatePages;

// The page of "/sms-batch": plans a bulk SMS to the heads of the families the current advanced
// filter selects, shows the stored batch status, and lists who the last plan left out and why.
// Starting and cancelling report no failure; this platform answers every start with the
// Android-only message.
class SmsBatchScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDelayMin = 1200;
    static constexpr int kDelayMax = 10000;
    static constexpr int kDelayStep = 400;
    static constexpr int kShownExcluded = 20;

    explicit SmsBatchScreen(vprov::ProviderContainer& container, QWidget* parent = nullptr);
    ~SmsBatchScreen() override;

    int delayMs() const { return _delayMs; }
    bool starting() const;
    const QList<SmsExcludedRecipient>& lastExcluded() const { return _lastExcluded; }
    ScreenActionRunner* actions() const { return _actions; }

  private:
    QWidget* _buildContent();
    QWidget* _buildScopeCard(QWidget* parent);
    QWidget* _buildProgressCard(const SmsBatchSnapshot& snapshot);
    void _onFamilies(const vasync::AsyncValue<QVector<Family>>& value);
    void _onSnapshot(const vasync::AsyncValue<SmsBatchSnapshot>& value);
    void _onSliderMoved(int value);
    void _showDelay();
    void _showExcluded();
    void _startSend(const QList<SmsRecipientInput>& recipients);
    void _cancelSend();
    void _goBack();
    void _showError(const std::exception_ptr& error);

    vprov::ProviderContainer& _container;
    ScreenActionRunner* _actions = nullptr;
    // Planning and starting a batch, one at a time.
    const vasync::ActionRunner::Action _start;
    GrowingTextEdit* _messageController = nullptr;
    int _delayMs = 2500;
    QList<SmsExcludedRecipient> _lastExcluded;

    QList<SmsRecipientInput> _recipients;
    vasync::Subscription _familiesSub;
    vasync::Subscription _snapshotSub;

    StatePages* _state = nullptr;
    QLabel* _scopeText = nullptr;
    QLabel* _delayLine = nullptr;
    QLabel* _delayLabel = nullptr;
    QSlider* _delaySlider = nullptr;
    QVBoxLayout* _progressSlot = nullptr;
    QWidget* _progressCard = nullptr;
    QPushButton* _startButton = nullptr;
    QPushButton* _cancelButton = nullptr;
    QWidget* _excludedBox = nullptr;
    QLabel* _excludedHeading = nullptr;
    QVBoxLayout* _excludedList = nullptr;
};
