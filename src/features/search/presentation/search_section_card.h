#pragma once

#include <QString>

#include "src/core/widgets/card_frame.h"

class QFrame;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class QPushButton;

// A card with a bold title over a body that shows only while the section is open. Tapping the
// header reports a request; the owner decides and sets the state. A card that cannot be
// collapsed has no arrow and its header does nothing.
class SearchSectionCard : public CardFrame {
    Q_OBJECT
  public:
    static constexpr int kTurnMs = 150;

    SearchSectionCard(const QString& objectName, const QString& title, bool collapsible,
                      QWidget* parent = nullptr);

    // The layout the section's fields go into.
    QVBoxLayout* body() const { return bodyLayout_; }
    QPushButton* header() const { return header_; }

    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // 0 closed, 180 open; in between while the arrow turns.
    qreal arrowAngle() const { return angle_; }

  signals:
    void toggleRequested();

  private:
    void paintArrow(qreal angle);

    QPushButton* header_ = nullptr;
    QLabel* arrow_ = nullptr;
    QFrame* divider_ = nullptr;
    QWidget* bodyWidget_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QVariantAnimation* turn_ = nullptr;
    bool collapsible_;
    bool open_;
    qreal angle_ = 0;
};
