#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <memory>

class QDialog;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The common frame of the import dialogs: the dialog made window-modal over the screen's window,
// with its title as heading, its content in a scrolling column, and a row of buttons at its foot
// (laid from the right end).
struct ImportDialogFrame {
    QDialog* dialog = nullptr;
    QWidget* body = nullptr;  // the scrolling column's widget, parent of the content
    QVBoxLayout* content = nullptr;
    QHBoxLayout* buttons = nullptr;
};

ImportDialogFrame importDialogFrame(QDialog* dialog, const QString& objectName,
                                    const QString& title, int maxWidth = 520);

// One wrapped, right-aligned line of plain text; `tone` picks its look from the stylesheet
// ("", "strong", "notice", "alert", "details").
QLabel* importDialogLine(const QString& objectName, const QString& text, QWidget* parent,
                         const char* tone = "");

// Shows the dialog and answers the future once, with `answer()` when it finishes and with
// `fallback` when it goes unanswered (with its parent).
template <class T, class Answer>
QFuture<T> answerWhenClosed(QDialog* dialog, Answer answer, T fallback);

void showImportDialog(QDialog* dialog);

#include <QDialog>

template <class T, class Answer>
QFuture<T> answerWhenClosed(QDialog* dialog, Answer answer, T fallback) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    const auto settle = [promise](T value) {
        if (promise->future().isFinished()) {
            return;
        }
        promise->addResult(std::move(value));
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [settle, answer = std::move(answer)](int result) { settle(answer(result)); });
    QObject::connect(dialog, &QObject::destroyed, [settle, fallback] { settle(fallback); });
    showImportDialog(dialog);
    return promise->future();
}
