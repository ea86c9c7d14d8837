#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"

class QLabel;
class ScreenActionRunner;
class StatePages;

// The first tab (embedded) and the "/dashboard" screen: live counters, the ways to the main
// tasks, the one-time tabs hint, the operator's announcement once per id, an update check asked
// for by a pending push payload, and the support chat.
class DashboardScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    static constexpr const char* kTabsHintShownKey = "dashboard_prefs.tabs_hint_shown";

    DashboardScreen(vprov::ProviderContainer& container, bool embedded, QWidget* parent = nullptr);

    bool embedded() const { return _embedded; }
    ScreenActionRunner* actions() const { return _actions; }
    // The hint, the announcement and the pending payload, started once in the screen's life.
    void runFirstFrameSteps();
    // The support message as it is sent (public for its exact lines).
    static QString supportMessage(const std::optional<QString>& camp,
                                  const std::optional<QString>& delegate,
                                  const std::optional<QString>& mobile);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* _headerCard();
    QWidget* _hintCard();
    QWidget* _counters();
    QWidget* _mainActionsCard();
    void _addFullWidthButtons(class QVBoxLayout* column);
    void _listenToCounts();
    void _loadHintState();
    void _dismissTabsHintCard();
    void _maybeShowAnnouncement();
    void _handlePushNotificationOpen();
    void _openQuickActionsSheet();
    void _openSupportWhatsApp();
    void _goSearch();
    void _push(const QString& location);
    void _go(const QString& location);
    static QString _safe(const std::optional<QString>& text);

    vprov::ProviderContainer& _container;
    bool _embedded;
    ScreenActionRunner* _actions = nullptr;
    QWidget* _hint = nullptr;
    StatePages* _countersStack = nullptr;
    QLabel* _familiesValue = nullptr;
    QLabel* _personsValue = nullptr;
    QLabel* _aidsValue = nullptr;
    vasync::Subscription _countsSub;
    bool _started = false;
};
