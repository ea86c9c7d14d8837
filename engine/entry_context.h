#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "engine/binary_messenger.h"

namespace vengine {

// What the app module's entry routine gets from the engine. The entry routine is the module's
// exported C symbol kEntryRoutineName with the type EntryRoutine; it returns 0 once its root
// widget is installed, anything else when the module cannot start. It must not throw.
class EntryContext {
  public:
    // The arguments the host gave the project.
    virtual QStringList arguments() const = 0;
    // The engine takes ownership; the root fills the engine's view.
    virtual void setRootWidget(QWidget* root) = 0;
    // The widget the root goes into, to make the root as its child: moving a finished tree into
    // another later polishes every widget of it again under the application's style sheet.
    virtual QWidget* rootParent() = 0;
    virtual BinaryMessenger& messenger() = 0;
    // Run when the engine shuts down, after the root widget is deleted, latest added first.
    virtual void addShutdownStep(std::function<void()> step) = 0;

  protected:
    ~EntryContext() = default;
};

using EntryRoutine = int (*)(EntryContext* context);
inline constexpr const char kEntryRoutineName[] = "main";

}  // namespace vengine
