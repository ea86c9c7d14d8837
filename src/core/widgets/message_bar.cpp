#include "src/core/widgets/message_bar.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "src/core/theme/app_colors.h"
#include "src/core/widgets/bottom_navigation_bar.h"
#include "src/core/widgets/form_builders.h"

namespace {

constexpr const char* kObjectName = "messageBar";
constexpr int kMargin = 12;

// Where a widget shows in its window, clipped by its parents (a button scrolled out of its page
// shows nowhere); empty when it is hidden.
QRect shownRect(const QWidget* widget, const QWidget* window) {
    if (!widget->isVisibleTo(window)) {
        return {};
    }
    QRect rect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget()) {
        rect &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    }
    return rect & window->rect();
}

// Inside the page of a scroll area: it moves with the page, so the bar may stand over it.
bool onScrollingPage(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w) {
            return true;
        }
    }
    return false;
}

bool isBottomBar(const QWidget* widget) {
    return qobject_cast<const BottomNavigationBar*>(widget) ||
           widget->property(MessageBar::kBottomBarProperty).toBool();
}

// The top of a dialog's lowest row of push buttons, or -1.
int buttonRowTop(const QWidget* dialog, const QWidget* bar) {
    QList<QRect> buttons;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        const QRect rect = shownRect(button, dialog);
        if (!rect.isEmpty() && !bar->isAncestorOf(button)) {
            buttons.append(rect);
        }
    }
    if (buttons.isEmpty()) {
        return -1;
    }
    const QRect lowest =
        *std::max_element(buttons.cbegin(), buttons.cend(),
                          [](const QRect& a, const QRect& b) { return a.bottom() < b.bottom(); });
    int top = lowest.top();
    for (const QRect& rect : buttons) {
        if (rect.bottom() >= lowest.top()) {
            top = std::min(top, rect.top());
        }
    }
    return top;
}

// Set on the bar itself, not in the app stylesheet: it shows the same over any window, themed
// or not.
QString barStyleSheet() {
    const AppColors& c = appColors();
    return QStringLiteral(
               "QFrame#messageBar { background: %1; border-radius: 4px; }"
               "QLabel#messageBarText { color: %2; font-size: 14px; }"
               "QPushButton#messageBarAction { color: %3; background: transparent; border: none;"
               " font-weight: 600; padding: 6px 8px; }"
               "QPushButton#messageBarAction:focus { border: 1px solid %3; border-radius: 4px;"
               " padding: 5px 7px; }")
        .arg(c.messageBarBackground.name(), c.inverseOnSurface.name(), c.inversePrimary.name());
}

}  // namespace

MessageBar* MessageBar::show(QWidget* screen, const QString& text, std::optional<Action> action,
                             int durationMs) {
    if (!screen) {
        return nullptr;
    }
    QWidget* window = screen->window();
    if (MessageBar* previous = current(window)) {
        previous->hide();
        previous->deleteLater();
    }
    auto* bar = new MessageBar(window, screen, text, std::move(action));
    QTimer::singleShot(durationMs, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    return bar;
}

MessageBar* MessageBar::current(const QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) {
        return nullptr;
    }
    const QList<MessageBar*> bars = anyWidgetInWindow->window()->findChildren<MessageBar*>(
        QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
    for (MessageBar* bar : bars) {
        if (!bar->isHidden()) {
            return bar;
        }
    }
    return nullptr;
}

MessageBar::MessageBar(QWidget* window, QWidget* screen, QString text, std::optional<Action> action)
    : QFrame(window), screen_(screen), text_(std::move(text)), action_(std::move(action)) {
    setObjectName(QString::fromLatin1(kObjectName));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(barStyleSheet());

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("messageBarText"));
    label_->setTextFormat(Qt::PlainText);
    // An Arabic line, whatever it starts with; the technical text inside it comes isolated.
    label_->setAlignment(kArabicLine);
    label_->setLayoutDirection(Qt::RightToLeft);
    label_->setWordWrap(false);
    label_->setToolTip(text_);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_->setText(text_);
    label_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->addWidget(label_, 1);
    if (action_) {
        actionButton_ = new QPushButton(action_->label, this);
        actionButton_->setObjectName(QStringLiteral("messageBarAction"));
        actionButton_->setCursor(Qt::PointingHandCursor);
        connect(actionButton_, &QPushButton::clicked, this, &MessageBar::triggerAction);
        layout->addWidget(actionButton_);
    }
    setMinimumHeight(48);

    window->installEventFilter(this);
    connect(screen, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    QFrame::show();
    place();
    raise();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == label_) {
        if (type == QEvent::Resize) {
            updateElision();
        }
    } else if (watched == parent()) {
        if (type == QEvent::Resize) {
            place();
        }
    } else if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show ||
               type == QEvent::Hide) {
        // A bar it keeps above.
        place();
    }
    return false;
}

void MessageBar::place() {
    QWidget* window = parentWidget();
    const int width = std::max(0, window->width() - 2 * kMargin);
    ensurePolished();
    const int height = std::max(minimumHeight(), sizeHint().height());
    const int top = freeTop(footLimit(), height);
    setGeometry(kMargin, top >= 0 ? top : kMargin, width, height);
}

// The bar climbs from the foot limit until it covers none of the window's fixed controls (a
// button or field outside any scrolling page: the foot's own buttons, a floating button, a
// dialog's fields) and not the focused control either, the one just used. Returns the bar's top,
// or -1 when no such place is left below the window's top.
int MessageBar::freeTop(int limit, int height) {
    QWidget* window = parentWidget();
    QList<QRect> keepFree;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool focus = widget->hasFocus();
        if (isAncestorOf(widget) || !(focus || (widget->focusPolicy() & Qt::TabFocus)) ||
            qobject_cast<QAbstractScrollArea*>(widget) || (!focus && onScrollingPage(widget))) {
            continue;
        }
        const QRect rect = shownRect(widget, window);
        if (!rect.isEmpty()) {
            keepFree.append(rect);
        }
    }
    int top = limit - kMargin - height;
    for (bool moved = true; moved && top >= 0;) {
        moved = false;
        const QRect band(0, top, window->width(), height + kMargin);
        for (const QRect& rect : keepFree) {
            if (rect.intersects(band) && rect.top() - kMargin - height < top) {
                top = rect.top() - kMargin - height;
                moved = true;
            }
        }
    }
    return top;
}

// What the user must press next stays free: the bar's foot stands above the highest bottom bar
// shown and, in a dialog, above its row of buttons.
int MessageBar::footLimit() {
    QWidget* window = parentWidget();
    int limit = window->height();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!isBottomBar(widget) || isAncestorOf(widget)) {
            continue;
        }
        // Watched even while hidden: it may show while the message does.
        widget->installEventFilter(this);
        const QRect rect = shownRect(widget, window);
        if (!rect.isEmpty()) {
            limit = std::min(limit, rect.top());
        }
    }
    if (qobject_cast<QDialog*>(window)) {
        const int top = buttonRowTop(window, this);
        if (top >= 0) {
            limit = std::min(limit, top);
        }
    }
    return limit;
}

void MessageBar::updateElision() {
    label_->setText(
        label_->fontMetrics().elidedText(text_, Qt::ElideRight, std::max(0, label_->width())));
}

void MessageBar::triggerAction() {
    // The bar goes first: the action may show another one.
    std::optional<Action> action = std::exchange(action_, std::nullopt);
    hide();
    deleteLater();
    if (action && action->onTriggered && screen_) {
        // The bar is already going: a failing action has nowhere here to be shown.
        try {
            action->onTriggered();
        } catch (...) {
        }
    }
}
