#pragma once

#include <QDialog>
#include <QFuture>

#include "src/core/services/update_manifest.h"
#include "src/core/services/update_prompt.h"

class QPushButton;

// The offer of a newer version: its number and notes, "لاحقًا" and "تحميل التحديث". Only its
// two buttons close it: not Escape, not the window's close button.
class UpdateDialog : public QDialog {
    Q_OBJECT
  public:
    UpdateDialog(const UpdateManifest& manifest, QWidget* parent);

    // Window-modal, without a nested event loop; the future gives the button pressed (none
    // when the dialog goes unanswered with its parent).
    static QFuture<UpdatePrompt::Choice> showFor(const UpdateManifest& manifest, QWidget* parent);

    QPushButton* laterButton() const { return later_; }
    QPushButton* downloadButton() const { return download_; }

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPushButton* later_ = nullptr;
    QPushButton* download_ = nullptr;
};
