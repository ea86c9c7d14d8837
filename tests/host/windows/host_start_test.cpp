// velmora.exe started as a program, with the test engine beside it: what the engine's log and
// the exit status show.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/windows/registry_value.h"

namespace {

// The folder of the test executable, where velmora.exe and the test engine's log are expected.
// GetModuleFileNameW with a null module gives this process's own path, which is cut at the last
// slash or backslash.
std::wstring Folder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L"\\/"));
}

// The first call, with no buffer, returns the UTF-8 byte count; the second fills a string of
// exactly that size. Passing the length explicitly keeps the terminator out of the result.
std::string Narrow(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// status starts at 0xFFFFFFFF, so a process that never started is not mistaken for a clean exit;
// log holds the engine log's lines in order.
struct ProgramRun {
    DWORD status = 0xFFFFFFFF;
    std::vector<std::string> log;

    // The first line starting with `prefix`, or empty.
    std::string Line(const std::string& prefix) const {
        for (const std::string& line : log) {
            // rfind with position 0 only tests whether the line starts with prefix.
            if (line.rfind(prefix, 0) == 0) {
                return line;
            }
        }
        return {};
    }
    // Index of the first line from `from` on starting with `prefix`, or -1.
    int Index(const std::string& prefix, int from = 0) const {
        // Starting at `from` lets a test find an entry that follows a given step, as the DPI test
        // does with WM_SIZE.
        for (size_t i = static_cast<size_t>(from); i < log.size(); ++i) {
            if (log[i].rfind(prefix, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

// The value of `field=` in a log line, up to the next space (or the line's end for args=).
std::string Field(const std::string& line, const std::string& field) {
    const size_t start = line.find(" " + field + "=");
    if (start == std::string::npos) {
        return "<none>";
    }
    const size_t value = start + field.size() + 2;
    // args is taken to the end of the line because arguments such as "two words" contain spaces.
    if (field == "args") {
        return line.substr(value);
    }
    return line.substr(value, line.find(' ', value) - value);
}

ProgramRun Start(const std::wstring& folder, const std::string& scenario,
                 const std::wstring& arguments = L"", const std::wstring& working_folder = L"") {
    // The old log is deleted first, so a run that writes nothing leaves no log instead of the
    // previous run's lines.
    const std::wstring log_path = Folder() + L"\\start_test_engine.log";
    DeleteFileW(log_path.c_str());
    // Both variables are set in this process; CreateProcessW with a null environment lets the
    // child inherit them.
    SetEnvironmentVariableW(L"VELMORA_TEST_ENGINE_LOG", log_path.c_str());
    // Widened one byte per character, which is only right for ASCII scenario names such as the
    // ones these tests use.
    const std::wstring wide_scenario(scenario.begin(), scenario.end());
    SetEnvironmentVariableW(L"VELMORA_TEST_ENGINE_SCENARIO", wide_scenario.c_str());

    // The path is quoted so a folder with spaces stays one token. arguments is appended as given,
    // so each caller starts it with a space.
    std::wstring command = L"\"" + folder + L"\\velmora.exe\"" + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ProgramRun run;
    // command.data() is passed because CreateProcessW may write into its command line buffer.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_folder.empty() ? nullptr : working_folder.c_str(), &startup,
                        &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return run;
    }
    // A child that does not end in 20 s is terminated with 99 and waited for up to 5 s, so the
    // test goes on and reports it.
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "velmora.exe did not end within 20 s";
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    // The log is read only after the child has ended, when the engine has stopped writing to it.
    std::ifstream file(Narrow(log_path), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        run.log.push_back(line);
    }
    return run;
}

ProgramRun Start(const std::string& scenario, const std::wstring& arguments = L"") {
    return Start(Folder(), scenario, arguments);
}

// The exit status and every log line, indented, are attached to failure messages so a failed run
// can be read in full.
std::string Dump(const ProgramRun& run) {
    std::ostringstream text;
    text << "status " << run.status << "\n";
    for (const std::string& line : run.log) {
        text << "  " << line << "\n";
    }
    return text.str();
}

class HostStartTest : public testing::Test {
  protected:
    // Every run starts at 96 DPI unless a test sets another.
    void SetUp() override { ASSERT_TRUE(log_pixels_.Set(96)); }

    // Set(96) in SetUp means a DPI left by an earlier case or test does not carry over into the
    // next run.
    ScopedRegistryValue log_pixels_{L"Control Panel\\Desktop", L"LogPixels"};
};

struct DpiCase {
    DWORD log_pixels;
    const char* window;
};

// The rectangle scales by log_pixels / 96. At 120 the factor is 1.25: 10 becomes 12 and 1280x720
// becomes 1600x900. At 144 the factor is 1.5, giving 15,15,1920x1080.
TEST_F(HostStartTest, WindowIsPlacedAndSizedByTheMonitorDpi) {
    const DpiCase cases[] = {
        {96, "10,10,1280x720"},
        {120, "12,12,1600x900"},
        {144, "15,15,1920x1080"},
    };
    for (const DpiCase& c : cases) {
        ASSERT_TRUE(log_pixels_.Set(c.log_pixels));
        const ProgramRun run = Start("close");
        EXPECT_EQ(run.status, 0u) << Dump(run);
        EXPECT_EQ(run.Line("monitor_dpi "), "monitor_dpi " + std::to_string(c.log_pixels))
            << Dump(run);
        const std::string created = run.Line("create ");
        EXPECT_EQ(Field(created, "window"), c.window) << Dump(run);
        // The view is made with the client area's size, the window still hidden.
        const std::string client = Field(created, "client");
        // The first word after "create " (seven characters) is the size the view was made with.
        // The client rectangle must be 0,0 with that same size.
        EXPECT_EQ("0,0," + created.substr(7, created.find(' ', 7) - 7), client) << Dump(run);
        EXPECT_EQ(Field(created, "visible"), "0");
    }
}

// Scaled past the monitor (the test display is 2560 x 1600, no taskbar), the window moves and,
// when it still does not fit, shrinks into the work area: no edge is off the screen.
TEST_F(HostStartTest, AWindowTooBigForTheMonitorIsMovedAndShrunkIntoItsWorkArea) {
    // The cases below assume a 2560x1600 work area at the origin; on any other monitor the ASSERTs
    // stop the test.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONEAREST), &info));
    ASSERT_EQ(info.rcWork.left, 0);
    ASSERT_EQ(info.rcWork.top, 0);
    ASSERT_EQ(info.rcWork.right, 2560);
    ASSERT_EQ(info.rcWork.bottom, 1600);
    // At 192 (factor 2) the window is 2560x1440 at 20,20. Its right edge, 2580, is past 2560, so x
    // becomes 0, while its bottom, 1460, fits, so y stays 20. At 240 (factor 2.5) it would be
    // 3200x1800, larger on both axes, so it shrinks to the whole work area at 0,0.
    const DpiCase cases[] = {
        {192, "0,20,2560x1440"},
        {240, "0,0,2560x1600"},
    };
    for (const DpiCase& c : cases) {
        ASSERT_TRUE(log_pixels_.Set(c.log_pixels));
        const ProgramRun run = Start("close");
        EXPECT_EQ(run.status, 0u) << Dump(run);
        EXPECT_EQ(Field(run.Line("create "), "window"), c.window) << c.log_pixels << Dump(run);
    }
}

TEST_F(HostStartTest, StartsInOrderAndShowsTheWindowOnlyAfterTheFirstFrame) {
    const ProgramRun run = Start("close");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    const std::vector<std::string> order = {
        "monitor_dpi",
        "create ",
        "engine yes",
        "view yes",
        "registrar connectivity_monitor",
        "set_handler velmora/connectivity_monitor",
        "registrar permission_handler",
        "set_handler velmora/permission_handler",
        "registrar url_launcher",
        "set_handler velmora/url_launcher",
        "native_window",
        "next_frame_callback",
        "force_redraw",
        "frame ",
        "after-frame-callback ",
        "step close",
        "hook WM_CLOSE",
        "hook WM_DESTROY",
        "destroy ",
    };
    // Each entry's first occurrence must come after the previous one's. A missing entry gives -1,
    // which fails against any earlier index, the first entry included.
    int previous = -1;
    for (const std::string& entry : order) {
        const int index = run.Index(entry);
        EXPECT_GT(index, previous) << entry << "\n" << Dump(run);
        previous = index;
    }
    // Hidden when the frame arrives and visible in the callback after it: the window is shown only
    // after the first frame.
    EXPECT_EQ(Field(run.Line("frame "), "visible"), "0") << Dump(run);
    const std::string shown = run.Line("after-frame-callback ");
    EXPECT_EQ(Field(shown, "visible"), "1") << Dump(run);
    EXPECT_EQ(Field(shown, "parent"), "host");
    // The view covers the client area exactly.
    const std::string client = Field(shown, "client");
    const std::string view = Field(shown, "view");
    // The text after the last comma is the WxH part, so the view's size must equal the client
    // area's size.
    EXPECT_EQ(client.substr(client.rfind(',') + 1), view.substr(view.rfind(',') + 1)) << Dump(run);
}

TEST_F(HostStartTest, ProjectIsFoundNextToTheExecutableWhateverTheWorkingFolder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The working folder is the temporary folder, yet every path below must still point into the
    // data folder beside the executable.
    const ProgramRun run = Start(Folder(), "close", L"", temp);
    ASSERT_EQ(run.status, 0u) << Dump(run);
    const std::string created = run.Line("create ");
    const std::string data = Narrow(Folder()) + "\\data";
    EXPECT_EQ(Field(created, "module"), data + "\\app.dll");
    EXPECT_EQ(Field(created, "assets"), data + "\\assets");
    EXPECT_EQ(Field(created, "icu"), data + "\\icudtl.dat");
}

TEST_F(HostStartTest, ArgumentsReachTheEngineInUtf8WithoutTheProgramPath) {
    // The quoted pair must stay one argument. The engine's log joins arguments with '|', and the
    // program path must not appear among them.
    const ProgramRun run = Start("close", L" \"two words\" \u0645\u062e\u064a\u0645 plain");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    EXPECT_EQ(Field(run.Line("create "), "args"),
              "two words|\xd9\x85\xd8\xae\xd9\x8a\xd9\x85|plain");
}

TEST_F(HostStartTest, SuggestedDpiRectangleIsAppliedAndTheViewFollows) {
    const ProgramRun run = Start("dpi-changed,close");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    const std::string after = run.Line("after-dpi ");
    // The window takes exactly the rectangle that the dpi-changed step suggests.
    EXPECT_EQ(Field(after, "window"), "100,120,800x600") << Dump(run);
    const std::string client = Field(after, "client");
    const std::string view = Field(after, "view");
    EXPECT_EQ(client.substr(client.rfind(',') + 1), view.substr(view.rfind(',') + 1)) << Dump(run);
    // WM_SIZE is searched for from the dpi-changed step on, so it must be a result of that step.
    EXPECT_NE(run.Index("hook WM_SIZE", run.Index("step dpi-changed")), -1) << Dump(run);
}

TEST_F(HostStartTest, MessageTheEngineHandlesNeverReachesTheWindow) {
    const ProgramRun run = Start("claim-dpi,dpi-changed,close");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    EXPECT_NE(run.Index("hook WM_DPICHANGED handled"), -1) << Dump(run);
    // Once the engine claims WM_DPICHANGED, the suggested rectangle is never applied and the
    // window keeps its first placement.
    EXPECT_EQ(Field(run.Line("after-dpi "), "window"), "10,10,1280x720") << Dump(run);
}

TEST_F(HostStartTest, FontChangeReachesTheEngine) {
    const ProgramRun run = Start("font-change,close");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    const int hook = run.Index("hook WM_FONTCHANGE");
    ASSERT_NE(hook, -1) << Dump(run);
    // The font reload must fall between the font-change message and the close step.
    const int reload = run.Index("reload_system_fonts");
    EXPECT_GT(reload, hook) << Dump(run);
    EXPECT_LT(reload, run.Index("step close")) << Dump(run);
}

TEST_F(HostStartTest, ColourChangeIsOfferedToTheEngineAndHandled) {
    const ProgramRun run = Start("colorization,close");
    EXPECT_EQ(run.status, 0u) << Dump(run);
    EXPECT_NE(run.Index("hook WM_DWMCOLORIZATIONCOLORCHANGED"), -1) << Dump(run);
}

TEST_F(HostStartTest, PluginChannelsAnswer) {
    const ProgramRun run = Start("channels,close");
    ASSERT_EQ(run.status, 0u) << Dump(run);
    // An empty answer is "no value"; 000000010001 and 000000010000 are the codec's true and false.
    EXPECT_EQ(run.Line("answer velmora/connectivity_monitor"),
              "answer velmora/connectivity_monitor -");
    EXPECT_EQ(run.Line("answer velmora/permission_handler"), "answer velmora/permission_handler -");
    // The launcher's two answers are expected on consecutive log lines, true first and then false.
    const int launcher = run.Index("answer velmora/url_launcher");
    ASSERT_NE(launcher, -1) << Dump(run);
    EXPECT_EQ(run.log[launcher], "answer velmora/url_launcher 000000010001");
    EXPECT_EQ(run.log[launcher + 1], "answer velmora/url_launcher 000000010000");
}

TEST_F(HostStartTest, RefusedEngineOrViewEndsWithStatusOneAndNoWindowShown) {
    // The engine or the view is refused, so the program must end with 1 before any plugin is
    // registered or any frame drawn. The window it made is still destroyed, and it was never
    // visible.
    for (const char* scenario : {"refuse-engine", "refuse-view"}) {
        const ProgramRun run = Start(scenario);
        EXPECT_EQ(run.status, 1u) << scenario << "\n" << Dump(run);
        EXPECT_EQ(run.Index("registrar "), -1) << Dump(run);
        EXPECT_EQ(run.Index("frame "), -1) << Dump(run);
        EXPECT_EQ(run.Index("after-frame-callback "), -1) << Dump(run);
        const std::string destroyed = run.Line("destroy ");
        ASSERT_FALSE(destroyed.empty()) << Dump(run);
        EXPECT_EQ(Field(destroyed, "visible"), "0") << Dump(run);
    }
}

// A folder holding velmora.exe and the given libraries only, copied from the build.
std::wstring FolderWith(const std::wstring& name, const std::vector<const wchar_t*>& libraries) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<const wchar_t*> files = libraries;
    files.push_back(L"velmora.exe");
    for (const wchar_t* file : files) {
        EXPECT_TRUE(
            CopyFileW((Folder() + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE))
            << Narrow(file);
    }
    return folder;
}

TEST_F(HostStartTest, RunsWithTheEngineAndThePluginsAloneBesideIt) {
    // No run-time library of the compiler is needed next to the executable.
    const std::wstring folder = FolderWith(
        L"velmora_own_libraries", {L"velmora_engine.dll", L"connectivity_monitor_plugin.dll",
                                   L"permission_handler_plugin.dll", L"url_launcher_plugin.dll"});
    // Run with the working folder set to the copy, so only the copied files can be found.
    const ProgramRun run = Start(folder, "close", L"", folder);
    EXPECT_EQ(run.status, 0u) << Dump(run);
    EXPECT_NE(run.Index("after-frame-callback "), -1) << Dump(run);
}

TEST_F(HostStartTest, MissingPluginLibraryKeepsTheProgramFromStarting) {
    const std::wstring folder = FolderWith(
        L"velmora_missing_plugin", {L"velmora_engine.dll", L"connectivity_monitor_plugin.dll",
                                    L"permission_handler_plugin.dll"});
    // Deleted because a folder left by an earlier run could still hold the library.
    DeleteFileW((folder + L"\\url_launcher_plugin.dll").c_str());
    // Started inside that folder: the loader also looks in the working folder.
    const ProgramRun run = Start(folder, "close", L"", folder);
    // The loader refuses the program (wine ends it with 53); the host never runs.
    EXPECT_NE(run.status, 0u) << Dump(run);
    // Neither success nor the program's own failure status, together with an empty log, shows that
    // the engine was never reached.
    EXPECT_NE(run.status, 1u) << Dump(run);
    EXPECT_TRUE(run.log.empty()) << Dump(run);
}

}  // namespace
