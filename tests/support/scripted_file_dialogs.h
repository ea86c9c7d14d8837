#pragma once

#include <QFuture>
#include <QPromise>
#include <QQueue>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>
#include <variant>

#include "platform/files/file_dialogs.h"

// File dialogs that answer from a script, for tests of whatever asks the user for a workbook:
//
//   auto dialogs = std::make_shared<testsupport::ScriptedFileDialogs>();
//   container.setState(fileDialogsProvider, std::shared_ptr<vfiles::FileDialogs>(dialogs));
//   dialogs->answer(path);   // the next dialog returns this path
//   dialogs->cancel();       // the next dialog is cancelled
//   dialogs->fail("...");    // the next dialog cannot be shown (FileDialogError)
//   dialogs->hold();         // the next dialog stays open until release(answer)
//   ... dialogs->requests() // what was asked, in order
//
// Each request takes the next queued answer. A request with none queued fails with
// FileDialogError ("unexpected file dialog"), so a dialog the test did not expect shows up.
// Answers are finished futures; hold() leaves one open, as a dialog the user has not closed.
namespace testsupport {

class ScriptedFileDialogs : public vfiles::FileDialogs {
  public:
    enum class Kind { open, save };
    struct Request {
        Kind kind = Kind::open;
        QString title;          // save dialogs only
        QString suggestedName;  // save dialogs only

        bool operator==(const Request&) const = default;
    };

    void answer(const QString& path) { script_.enqueue(Answer{std::optional<QString>(path)}); }
    void cancel() { script_.enqueue(Answer{std::optional<QString>()}); }
    void fail(const QString& message) { script_.enqueue(Answer{Failure{message}}); }
    void hold() { script_.enqueue(Answer{Held{}}); }

    // Closes the dialog left open by hold(), oldest first; false when none is open.
    bool release(const std::optional<QString>& path) {
        if (held_.isEmpty()) {
            return false;
        }
        std::shared_ptr<QPromise<std::optional<QString>>> promise = held_.dequeue();
        promise->addResult(path);
        promise->finish();
        return true;
    }

    const QVector<Request>& requests() const { return requests_; }
    int pendingAnswers() const { return static_cast<int>(script_.size()); }
    int openDialogs() const { return static_cast<int>(held_.size()); }

    QFuture<std::optional<QString>> openXlsx() override { return ask(Request{Kind::open, {}, {}}); }
    QFuture<std::optional<QString>> saveXlsx(const QString& title,
                                             const QString& suggestedName) override {
        return ask(Request{Kind::save, title, suggestedName});
    }

  private:
    struct Failure {
        QString message;
    };
    struct Held {};
    using Answer = std::variant<std::optional<QString>, Failure, Held>;

    QFuture<std::optional<QString>> ask(Request request) {
        requests_.append(std::move(request));
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        QFuture<std::optional<QString>> future = promise->future();
        promise->start();
        const Answer next = script_.isEmpty()
                                ? Answer{Failure{QStringLiteral("unexpected file dialog")}}
                                : script_.dequeue();
        if (const auto* path = std::get_if<std::optional<QString>>(&next)) {
            promise->addResult(*path);
            promise->finish();
        } else if (const auto* failure = std::get_if<Failure>(&next)) {
            promise->setException(
                std::make_exception_ptr(vfiles::FileDialogError(failure->message)));
            promise->finish();
        } else {
            held_.enqueue(promise);
        }
        return future;
    }

    QQueue<Answer> script_;
    QQueue<std::shared_ptr<QPromise<std::optional<QString>>>> held_;
    QVector<Request> requests_;
};

}  // namespace testsupport
