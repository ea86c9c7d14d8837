#pragma once

#include <memory>

#include "host/windows/engine_api.h"
#include "host/windows/project_settings.h"
#include "host/windows/win32_window.h"

// The application's main window: holds the engine's view as its only content and is shown only
// once the engine has drawn the first frame.
class HostWindow : public Win32Window {
  public:
    explicit HostWindow(const ProjectSettings& project);
    // Releases the controller here: the base destructor's call of OnWindowDestroying reaches
    // only the base's own.
    ~HostWindow() override;

  protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnWindowCreated() override;
    void OnWindowDestroying() override;

  private:
    struct ControllerRelease {
        void operator()(VelmoraViewControllerRef controller) const {
            velmora_view_controller_destroy(controller);
        }
    };
    using Controller = std::unique_ptr<VelmoraViewController, ControllerRelease>;

    static void RevealAfterFrame(void* window);

    ProjectSettings project_;
    Controller controller_;
};
