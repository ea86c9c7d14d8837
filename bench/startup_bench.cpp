// Process start to the first frame on screen (offscreen platform, one 1920 x 1080 screen, on
// which the 1280 x 720 window fits whole): velmora, which loads its engine and data/app.so and
// builds the splash, against two Qt Widgets programs started the same way in this run: a window
// with one Arabic label and one Arabic placeholder in the application's font (the target: velmora
// within 1.2 times it), and one empty window, which loads no font and lays out no text at all.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"

namespace {

// The platform, with its one screen configured in a file under `home`; empty if that cannot be
// written.
QString screenIn(const QString& home) {
    const QString path = home + QStringLiteral("/screen.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "screen", "width": 1920, "height": 1080}]})") < 0) {
        return {};
    }
    return QStringLiteral("offscreen:configfile=") + path;
}

QProcessEnvironment environmentIn(const QString& home, const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("VELMORA_FIRST_FRAME_PROBE"), QStringLiteral("exit"));
    return env;
}

// Seconds from starting the process to its first-frame line.
double timeToFirstFrame(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray out;
    while (!out.contains("first-frame") && process.waitForReadyRead(10000)) {
        out += process.readAllStandardOutput();
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    process.waitForFinished(10000);
    return out.contains("first-frame") ? seconds : -1.0;
}

void measure(benchmark::State& state, const QString& program) {
    QTemporaryDir home;
    const QString platform = screenIn(home.path());
    if (platform.isEmpty()) {
        state.SkipWithError("cannot write the screen configuration");
        return;
    }
    const QProcessEnvironment env = environmentIn(home.path(), platform);
    for (auto _ : state) {
        const double seconds = timeToFirstFrame(program, env);
        if (seconds < 0) {
            state.SkipWithError("no first frame reported");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void Velmora(benchmark::State& state) {
    measure(state, QStringLiteral(VELMORA_EXECUTABLE));
}

void ArabicWindow(benchmark::State& state) {
    measure(state, QStringLiteral(ARABIC_WINDOW_EXECUTABLE));
}

void MinimalWindow(benchmark::State& state) {
    measure(state, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE));
}

}  // namespace

// One start per repetition, the repetitions of the three programs interleaved at random (see
// main), so that a change of load on the machine falls on all alike; the ratios compare their
// medians.
BENCHMARK(Velmora)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(ArabicWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(MinimalWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // First, so that the command line can still turn it off.
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaving.data());
    int count = static_cast<int>(arguments.size());
    return benchsupport::runWithRatios(count, arguments.data(),
                                       {{"Velmora", "ArabicWindow"}, {"Velmora", "MinimalWindow"}});
}
