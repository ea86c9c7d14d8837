#pragma once

#include <functional>
#include <utility>

namespace vprov {

namespace detail {
template <class N>
class NotifierElement;
}

// Base of the objects a StateNotifierProvider holds: an immutable state S, replaced as a whole.
template <class S>
class StateNotifier {
  public:
    using State = S;

    explicit StateNotifier(S initial) : state_(std::move(initial)) {}
    virtual ~StateNotifier() = default;
    StateNotifier(const StateNotifier&) = delete;
    StateNotifier& operator=(const StateNotifier&) = delete;

    const S& state() const { return state_; }

    // Notifies the container's listeners and watchers, also when the new state equals the old.
    void setState(S next) {
        state_ = std::move(next);
        // A copy: a listener may drop this notifier while the call is running.
        if (auto changed = onChange_) {
            changed();
        }
    }

  private:
    template <class N>
    friend class detail::NotifierElement;

    std::function<void()> onChange_;
    S state_;
};

}  // namespace vprov
