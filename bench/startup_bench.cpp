// Process start to the first frame on screen (offscreen platform): velmora, which loads its
// engine and data/app.so and builds the splash, against a minimal Qt Widgets program that shows
// one empty window, both started the same way in this run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"

namespace {

QProcessEnvironment environmentIn(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
    const QProcessEnvironment env = environmentIn(home.path());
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

void MinimalWindow(benchmark::State& state) {
    measure(state, QStringLiteral(MINIMAL_WINDOW_EXECUTABLE));
}

}  // namespace

BENCHMARK(Velmora)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(MinimalWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::runWithRatios(argc, argv, {{"Velmora", "MinimalWindow"}});
}
