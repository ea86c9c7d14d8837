#pragma once

#include <QString>
#include <QVector>
#include <optional>

// The family list's hand-over is applied by one screen at a time, once. An attempt that failed
// is not made again for the same aid type, date and ids until an aid screen is opened again.
class PendingAidScopeClaim {
  public:
    struct Attempt {
        qint64 typeId = 0;
        QString date;
        QVector<qint64> ids;
        bool operator==(const Attempt&) const = default;
    };

    // Claims the hand-over for this attempt; false while another claim runs or when the same
    // attempt failed before.
    bool claim(const Attempt& attempt) {
        if (inFlight_ || failed_ == attempt) {
            return false;
        }
        inFlight_ = true;
        return true;
    }
    // Claims it for a new aid type, which takes the ids whatever failed before.
    bool claimForNewType() {
        if (inFlight_) {
            return false;
        }
        inFlight_ = true;
        return true;
    }
    void succeeded() {
        inFlight_ = false;
        failed_.reset();
    }
    void failed(std::optional<Attempt> attempt) {
        inFlight_ = false;
        if (attempt) {
            failed_ = std::move(attempt);
        }
    }
    void screenOpened() { failed_.reset(); }
    bool inFlight() const { return inFlight_; }

  private:
    bool inFlight_ = false;
    std::optional<Attempt> failed_;
};
