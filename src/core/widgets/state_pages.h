#pragma once

#include <QWidget>
#include <array>

class QBoxLayout;
class QStackedLayout;

// The pages a region of a screen shows for the state of its data, one at a time: loading,
// error, empty or content. Under TallestPage the widget is as tall as its tallest page, as a
// QStackedWidget is; under ShownPage as tall as the page shown, so that a short message that
// replaces a long list stands at the top of a scrolling column rather than in the middle of the
// list's room.
class StatePages : public QWidget {
    Q_OBJECT
  public:
    enum class State { Loading, Error, Empty, Content };
    enum class Sizing { TallestPage, ShownPage };

    explicit StatePages(Sizing sizing, QWidget* parent = nullptr);

    // Takes ownership of the state's page (one per state). The first page given is shown until
    // a state is chosen.
    void setPage(State state, QWidget* page);
    QWidget* page(State state) const { return pages_[index(state)]; }
    State state() const { return state_; }

    // Shows the state's page; a state without a page leaves the page shown as it is.
    void showState(State state);
    // Shows the error page, a label, with the text.
    void showError(const QString& text);

    // A page with a spinner of the diameter in its middle, within the layout's usual margins.
    static QWidget* spinnerPage(const QString& spinnerName, int diameter, QWidget* parent);

  private:
    static int index(State state) { return static_cast<int>(state); }

    QStackedLayout* stacked_ = nullptr;
    QBoxLayout* column_ = nullptr;
    std::array<QWidget*, 4> pages_{};
    State state_ = State::Loading;
    bool anyPage_ = false;
};
