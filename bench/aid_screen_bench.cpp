// The aid distribution screen on a scope of 20,000 families against the same screen on 50, in
// one run: the time from the scoped list's re-emission after a single receipt to the page drawn,
// and from a typed search letter to the page drawn. The target is the large scope within three
// times the small one.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "bench/support/ratio_reporter.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_dao_providers.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"

namespace {

// The day the pinned aid clock in AidRun returns, used again for the seeded targets, the selected
// date and each receipt.
const QString kDate = QStringLiteral("2026-12-16");

// Pumps events for at least ms milliseconds, each pass bounded to 5 ms, so queued work and timers
// run while waiting.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// One register whose aid type has `families` families in scope, a container over it, and the
// aid screen in a shown window.
struct AidRun {
    // Declared first, so it is destroyed last, after the screen and container that ran with HOME
    // pointing at it.
    QTemporaryDir home;
    std::unique_ptr<vprov::ProviderContainer> container;
    vasync::Subscription emissions;
    QWidget window;
    AidDistributionScreen* screen = nullptr;
    QLineEdit* search = nullptr;
    qint64 typeId = 0;
    // -1 means no data emission since the last reset; otherwise it is the clock reading, in
    // nanoseconds, when the listener heard one.
    qint64 emittedAtNs = -1;
    QElapsedTimer clock;
    // Flipped on each mark call, as typed is on each letter call, so successive calls alternate
    // between the two states.
    bool received = false;
    bool typed = false;

    explicit AidRun(int families) {
        qputenv("HOME", home.path().toUtf8());
        container = std::make_unique<vprov::ProviderContainer>();
        container->setState(aidClockProvider, AidClock([] {
                                return QDateTime(QDate(2026, 12, 16), QTime(9, 0));
                            }));
        const std::shared_ptr<AppDatabase> db = container->read(appDatabaseProvider);
        typeId = db->aidDao()
                     .upsertAidType(AidTypesCompanion::insert(QStringLiteral("طرد"), kDate, false, 0))
                     .result();
        seed(*db, families, typeId);
        container->setState(selectedAidTypeIdProvider, std::optional<qint64>(typeId));
        container->setState(selectedAidDateProvider, std::optional<QString>(kDate));
        clock.start();
        // Listened to before the screen is, so that this listener hears each emission first.
        emissions = container->listen(
            scopedAidFamiliesProvider,
            [this](const auto&, const vasync::AsyncValue<QVector<ScopedFamilyAidStatus>>& next) {
                if (next.isData()) {
                    emittedAtNs = clock.nsecsElapsed();
                }
            },
            true);
        // Blocks until the first data emission, then waits until emissions stop, so start-up work
        // is over before the screen exists.
        waitForEmission();
        quiesce();

        window.resize(1024, 768);
        window.show();
        screen = new AidDistributionScreen(*container, true, &window);
        screen->resize(window.size());
        screen->show();
        (void)window.grab();
        // The grab above paints the window once; quiescing after it lets any emissions the screen
        // set off finish before timing.
        quiesce();
        search = screen->findChild<QLineEdit*>(QStringLiteral("aidSearchField"));
    }

    // The screen goes first so it is gone before the container it was built on is disposed; the
    // subscription is cancelled before disposal too.
    ~AidRun() {
        delete screen;
        emissions.cancel();
        container->dispose();
    }

    static void seed(AppDatabase& db, int families, qint64 typeId) {
        db.connection()
            .transaction<int>([&db, families, typeId](vsql::Session& s) {
                for (int f = 0; f < families; ++f) {
                    // Every head name starts with the letter the search types, so the search keeps
                    // every family; f * 7919 % 100003 scatters the numbers, e.g. f = 13 gives
                    // 102947 - 100003 = 2944.
                    FamiliesCompanion c = FamiliesCompanion::insert(
                        QStringLiteral("عائلة أبو سالم %1").arg(f * 7919 % 100003),
                        QString::number(400000000 + f));
                    c.membersCount = 1 + f % 6;
                    // Each family's new id feeds its target row, one per family for typeId on
                    // kDate, inside the same transaction.
                    const qint64 id = s.insert(db.families(), c);
                    s.insert(db.aidTargets(), AidTargetsCompanion::insert(typeId, kDate, id));
                }
                return 0;
            })
            .waitForFinished();
    }

    // Spins on the event loop with no timeout until the listener records a data emission.
    void waitForEmission() {
        while (emittedAtNs < 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    // Repeats 300 ms settles until one passes with no new emission, so it always waits at least
    // 300 ms.
    void quiesce() {
        qint64 last = emittedAtNs;
        do {
            last = emittedAtNs;
            settle(300);
        } while (last != emittedAtNs);
    }

    // A receipt of the first family, then taken back, alternately: the time from the list's
    // re-emission to the drawn page.
    double markToPageSeconds() {
        const std::shared_ptr<AidDistributionScopeDao> dao = container->read(aidScopeDaoProvider);
        // Cleared before the write, so the wait below returns only on an emission heard after it.
        emittedAtNs = -1;
        received = !received;
        // Family id 1 is the first family seed inserted; the write is finished before waiting, and
        // the time starts only at the emission, so the write and its query are not counted.
        dao->markReceived(kDate, typeId, 1, received).waitForFinished();
        waitForEmission();
        // One pass lets the screen handle the emission it heard after this run's listener; the
        // grab that follows paints the page.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        (void)window.grab();
        return static_cast<double>(clock.nsecsElapsed() - emittedAtNs) / 1e9;
    }

    // A letter every head name holds, typed and then erased, alternately.
    double letterToPageSeconds() {
        typed = !typed;
        // Taken before setText, so the screen's response to the changed text counts toward the
        // time.
        const qint64 start = clock.nsecsElapsed();
        search->setText(typed ? QStringLiteral("ع") : QString());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        (void)window.grab();
        return static_cast<double>(clock.nsecsElapsed() - start) / 1e9;
    }
};

// One run per family count, built on first use and kept across benchmarks and repetitions, so
// seeding and start-up stay outside every measurement; main clears it while the QApplication still
// exists.
std::map<int, std::unique_ptr<AidRun>>& runs() {
    static std::map<int, std::unique_ptr<AidRun>> map;
    return map;
}

AidRun& runFor(int families) {
    auto& slot = runs()[families];
    if (!slot) {
        slot = std::make_unique<AidRun>(families);
    }
    return *slot;
}

void markToPage(benchmark::State& state, int families) {
    AidRun& run = runFor(families);
    for (auto _ : state) {
        state.SetIterationTime(run.markToPageSeconds());
    }
    // Reports how many cards the screen holds after the last iteration.
    state.counters["cards"] = run.screen->cardCount();
}

void letterToPage(benchmark::State& state, int families) {
    AidRun& run = runFor(families);
    for (auto _ : state) {
        state.SetIterationTime(run.letterToPageSeconds());
    }
    state.counters["cards"] = run.screen->cardCount();
}

void MarkToPage20000(benchmark::State& state) {
    markToPage(state, 20000);
}
void MarkToPage50(benchmark::State& state) {
    markToPage(state, 50);
}
void LetterToPage20000(benchmark::State& state) {
    letterToPage(state, 20000);
}
void LetterToPage50(benchmark::State& state) {
    letterToPage(state, 50);
}

BENCHMARK(MarkToPage50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(MarkToPage20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(LetterToPage50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(LetterToPage20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless one is set, so the benchmark runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int status = benchsupport::runWithRatios(
        argc, argv,
        {{"MarkToPage20000", "MarkToPage50"}, {"LetterToPage20000", "LetterToPage50"}});
    // Destroys the runs, and with them their widgets, before the QApplication goes.
    runs().clear();
    return status;
}
