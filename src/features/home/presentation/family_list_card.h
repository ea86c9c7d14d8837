#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "src/core/widgets/card_frame.h"
#include "src/data/local/models/family_with_filter_match.h"

class Chip;

// One row of the family list: the position badge, the head's name and id with the member
// count, a tag per matched member, and a check mark or a chevron. Painted by itself but for the
// tags, and rebound to another entry rather than rebuilt, so that a list can keep a small pool.
class FamilyListCard : public CardFrame {
    Q_OBJECT
  public:
    explicit FamilyListCard(QWidget* parent = nullptr);

    // `position` is 1-based in the displayed order.
    void bind(const FamilyWithFilterMatch& entry, int position, bool selected);
    void setSelected(bool selected);

    qint64 familyId() const { return familyId_; }
    int position() const { return position_; }
    bool isSelected() const { return selected_; }
    QString titleText() const { return title_; }
    QString subtitleText() const { return subtitle_; }
    QStringList tagTexts() const;

    // One line of text as the card draws it: its box, font and direction, and the text cut at
    // its end to the box.
    struct PaintedLine {
        QRect box;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QString text;
    };
    PaintedLine titleLine() const;
    PaintedLine subtitleLine() const;

    // The tag of one matched member: name, then " (id)", " • age" and " • relation" when known.
    static QString tagText(const FilterMatchPerson& person);
    // Geometry shared with the list, so that it sizes rows without building cards.
    static int baseHeight(const QFont& font);
    static int tagsWidth(int cardWidth);
    static int heightFor(const FamilyWithFilterMatch& entry, int cardWidth, const QFont& font);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeTags();

    qint64 familyId_ = 0;
    int position_ = 0;
    bool selected_ = false;
    QString title_;
    QString subtitle_;
    QList<Chip*> chips_;
    int shownChips_ = 0;
};
