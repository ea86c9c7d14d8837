#include "src/core/widgets/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "src/core/widgets/app_bar.h"

PlaceholderScreen::PlaceholderScreen(const QString& objectName, const QString& title, bool embedded,
                                     std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), title_(title), embedded_(embedded) {
    setObjectName(objectName);
    setProperty("embedded", embedded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!embedded) {
        auto* bar = new AppBar(title, static_cast<bool>(onBack), this);
        if (onBack) {
            connect(bar, &AppBar::backRequested, this, [onBack] {
                try {
                    onBack();
                } catch (...) {
                }
            });
        }
        layout->addWidget(bar);
    }
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 22px; color: #43474E;"));
    layout->addWidget(label, 1);
}
