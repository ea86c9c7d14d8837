#include "src/core/widgets/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/form_builders.h"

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
                // A stand-in says nothing: a step back that fails leaves it where it is.
                try {
                    onBack();
                } catch (...) {
                }
            });
        }
        layout->addWidget(bar);
    }
    // Its size and colour come from the app stylesheet.
    QLabel* label = plainLabel(QStringLiteral("placeholderTitle"), this, Qt::AlignCenter);
    label->setText(title);
    layout->addWidget(label, 1);
}
