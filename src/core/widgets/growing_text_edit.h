#pragma once

#include <QPlainTextEdit>

// A plain-text field that grows with its wrapped text between a least and a most number of
// lines, and scrolls beyond that. As a single paragraph it takes no line breaks: Enter goes to
// the parent (a dialog's default button) and pasted breaks become spaces.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
  public:
    GrowingTextEdit(int minLines, int maxLines, QWidget* parent = nullptr);

    void setSingleParagraph(bool single) { singleParagraph_ = single; }
    bool isSingleParagraph() const { return singleParagraph_; }

    int minLines() const { return minLines_; }
    int maxLines() const { return maxLines_; }
    // The lines the text takes now, wrapped at the current width.
    int visualLineCount() const;
    // The lines the field is sized for now: visualLineCount clamped to min..max.
    int shownLineCount() const;

    // Room beside the text, for icons laid over the field's ends.
    void setSideMargins(int left, int right) { setViewportMargins(left, 0, right, 0); }

    // The placeholder, drawn with the document's alignment (the base class draws it at the
    // left whatever the text's alignment).
    void setHint(const QString& hint);
    QString hint() const { return hint_; }

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void updateHeight();

    int minLines_;
    int maxLines_;
    bool singleParagraph_ = false;
    QString hint_;
};
