#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// A transient one-line message at the foot of a screen's window. It lasts its duration, goes
// with the screen that asked for it, and replaces the bar shown before in the same window.
class MessageBar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kDefaultDurationMs = 4000;
    // A widget with this property true is a bar at the window's foot that the user presses next
    // (a screen's save bar, a row of closing buttons): the message stands above it, as above a
    // shown BottomNavigationBar.
    static constexpr const char* kBottomBarProperty = "bottomBar";

    struct Action {
        QString label;
        std::function<void()> onTriggered;
    };

    // Text shown as plain text; a screen without a window shows nothing.
    static MessageBar* show(QWidget* screen, const QString& text,
                            std::optional<Action> action = std::nullopt,
                            int durationMs = kDefaultDurationMs);

    // The bar shown in this widget's window, or null.
    static MessageBar* current(const QWidget* anyWidgetInWindow);

    QString text() const { return text_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    MessageBar(QWidget* window, QWidget* screen, QString text, std::optional<Action> action);
    void place();
    int footLimit();
    int freeTop(int limit, int height);
    void updateElision();
    void triggerAction();

    QPointer<QWidget> screen_;
    QLabel* label_ = nullptr;
    QPushButton* actionButton_ = nullptr;
    QString text_;
    std::optional<Action> action_;
};
