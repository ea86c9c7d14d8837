#include "src/core/widgets/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "src/core/theme/app_colors.h"

namespace {

constexpr const char* kObjectName = "messageBar";

// Set on the bar itself, not in the app stylesheet: it shows the same over any window, themed
// or not.
QString barStyleSheet() {
    const AppColors& c = appColors();
    return QStringLiteral(
               "QFrame#messageBar { background: %1; border-radius: 4px; }"
               "QLabel#messageBarText { color: %2; font-size: 14px; }"
               "QPushButton#messageBarAction { color: %3; background: transparent; border: none;"
               " font-weight: 600; padding: 6px 8px; }")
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
    if (event->type() == QEvent::Resize) {
        if (watched == parent()) {
            place();
        } else if (watched == label_) {
            updateElision();
        }
    }
    return false;
}

void MessageBar::place() {
    const QWidget* window = parentWidget();
    constexpr int kMargin = 12;
    const int width = std::max(0, window->width() - 2 * kMargin);
    ensurePolished();
    const int height = std::max(minimumHeight(), sizeHint().height());
    setGeometry(kMargin, window->height() - height - kMargin, width, height);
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
