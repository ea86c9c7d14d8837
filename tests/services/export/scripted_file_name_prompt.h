#pragma once

#include <QFuture>
#include <QPromise>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <optional>

#include "src/services/excel_file_name_prompt.h"

// The name dialog answered from a script: each request takes the next answer (a name, or
// nothing for a cancel); a request with none queued fails, so an unexpected dialog shows up.
class ScriptedFileNamePrompt : public ExcelFileNamePrompt {
  public:
    void answer(const QString& name) { _script.enqueue(name); }
    void cancel() { _script.enqueue(std::nullopt); }

    // The initial field texts asked with, in order.
    const QStringList& requests() const { return _requests; }

    QFuture<std::optional<QString>> askFileName(QObject*, const QString& initialName) override {
        _requests << initialName;
        QPromise<std::optional<QString>> promise;
        promise.start();
        if (_script.isEmpty()) {
            promise.setException(
                std::make_exception_ptr(vasync::Failure(QStringLiteral("unexpected name dialog"))));
        } else {
            promise.addResult(_script.dequeue());
        }
        promise.finish();
        return promise.future();
    }

  private:
    QQueue<std::optional<QString>> _script;
    QStringList _requests;
};
