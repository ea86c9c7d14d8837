#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

// A drop-down over a fixed option list whose value is a text: empty means nothing chosen. A
// stored value that is not an option is kept either way: offered as an extra last option
// (Offer), or held without a choice being shown until the user picks an option (Hold).
class KeepValueComboBox : public QComboBox {
    Q_OBJECT
  public:
    enum class Unlisted { Offer, Hold };

    explicit KeepValueComboBox(const QStringList& options, Unlisted unlisted = Unlisted::Offer,
                               QWidget* parent = nullptr);

    const QStringList& options() const { return options_; }
    // The value as set or chosen; with Offer it is held trimmed, as it is shown.
    QString value() const { return value_; }
    // Does not emit valueChosen.
    void setValue(const QString& value);

    // The choices on offer now: the options, then the unlisted value under Offer.
    QStringList choices() const;

  protected:
    // The value reads from the right, as Arabic text does, in a left-to-right frame.
    void paintEvent(QPaintEvent* event) override;

  signals:
    // The user picked an option (not emitted by setValue).
    void valueChosen(const QString& value);

  private:
    void rebuild();
    void onActivated(int index);

    QStringList options_;
    Unlisted unlisted_;
    QString value_;
};
