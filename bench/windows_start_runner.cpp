// Start to first frame shown under one warm wineserver: velmora.exe with the test engine against
// the minimal Win32 window program, in interleaved runs. Prints each median and their ratio.
//   windows_start_runner.exe [rounds [subject reference name target]]
// With the last four, times the program `subject` against `reference` instead (both paths) and
// prints the ratio under `name` with `target` as its target.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring Folder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L"\\/"));
}

// Milliseconds from just before the process is made to the first frame it reports shown;
// negative when it reported none.
double TimeToFirstFrame(const std::wstring& program, const std::wstring& mark) {
    DeleteFileW(mark.c_str());
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return -1;
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    long long shown = 0;
    if (FILE* file = _wfopen(mark.c_str(), L"rb")) {
        if (std::fscanf(file, "%lld", &shown) != 1) {
            shown = 0;
        }
        std::fclose(file);
    }
    if (shown == 0) {
        return -1;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(shown - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

std::wstring Wide(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(size > 0 ? static_cast<size_t>(size - 1) : 0, L'\0');
    if (size > 1) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
    }
    return out;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::wstring folder = Folder();
    const bool chosen = argc > 5;
    const std::wstring host = chosen ? Wide(argv[2]) : folder + L"\\velmora.exe";
    const std::wstring minimal = chosen ? Wide(argv[3]) : folder + L"\\windows_start_minimal.exe";
    const std::string name = chosen ? argv[4] : "windows_start";
    const std::string target = chosen ? argv[5] : "1.20";
    const std::string subject_name = chosen ? "velmora.exe (release)" : "host + test engine";
    const std::string reference_name = chosen ? "Qt Widgets window" : "minimal window";
    const std::wstring mark = folder + L"\\windows_start.mark";
    SetEnvironmentVariableW(L"VELMORA_START_MARK", mark.c_str());
    SetEnvironmentVariableW(L"VELMORA_TEST_ENGINE_SCENARIO", nullptr);
    SetEnvironmentVariableW(L"VELMORA_TEST_ENGINE_LOG", nullptr);

    // One of each first, not counted: the first window of a session pays for the desktop.
    TimeToFirstFrame(host, mark);
    TimeToFirstFrame(minimal, mark);
    std::vector<double> host_times;
    std::vector<double> minimal_times;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that neither always follows the other.
        const bool host_first = round % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool run_host = (turn == 0) == host_first;
            const double ms = TimeToFirstFrame(run_host ? host : minimal, mark);
            if (ms < 0) {
                std::fprintf(stderr, "%s reported no first frame\n",
                             run_host ? subject_name.c_str() : reference_name.c_str());
                return 1;
            }
            (run_host ? host_times : minimal_times).push_back(ms);
        }
    }
    const double host_median = Median(host_times);
    const double minimal_median = Median(minimal_times);
    std::printf("start to first frame, median of %d: %s %.1f ms, %s %.1f ms\n", rounds,
                subject_name.c_str(), host_median, reference_name.c_str(), minimal_median);
    std::printf("RATIO %s %.2f (target <= %s)\n", name.c_str(), host_median / minimal_median,
                target.c_str());
    return 0;
}
