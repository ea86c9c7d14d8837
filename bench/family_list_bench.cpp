// The family list on 20,000 families against the same screen on 50, in one run: the time from
// the filtered list's emission to the first page drawn, after a write to a column the list does
// not order by and after a renamed head, and the memory the screen holds once it shows its
// first page. The target is the large register within three times the small one.
#include <malloc.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/home/providers/filter_providers.h"

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

size_t heapInUse() {
    return mallinfo2().uordblks;
}

// One register of `families` families in its own application-support folder, a container over
// it, and the family list in a shown window.
struct ListRun {
    QTemporaryDir home;
    std::unique_ptr<vprov::ProviderContainer> container;
    vasync::Subscription emissions;
    QWidget window;
    FamilyListScreen* screen = nullptr;
    qint64 emittedAtNs = -1;
    QElapsedTimer clock;
    size_t heldBytes = 0;
    int noteCounter = 0;

    explicit ListRun(int families) {
        qputenv("HOME", home.path().toUtf8());
        container = std::make_unique<vprov::ProviderContainer>();
        const std::shared_ptr<AppDatabase> db = container->read(appDatabaseProvider);
        seed(*db, families);
        clock.start();
        // Listened to before the screen is, so that this listener hears each emission first.
        emissions = container->listen(
            filteredFamiliesWithMatchProvider(std::optional<QString>(QString())),
            [this](const auto&, const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& next) {
                if (next.isData()) {
                    emittedAtNs = clock.nsecsElapsed();
                }
            },
            true);
        waitForEmission();
        quiesce();

        window.resize(1024, 768);
        window.show();
        quiesce();
        const size_t before = heapInUse();
        screen = new FamilyListScreen(*container, true, &window);
        screen->resize(window.size());
        screen->show();
        (void)window.grab();
        quiesce();
        heldBytes = heapInUse() - before;
    }

    ~ListRun() {
        delete screen;
        emissions.cancel();
        container->dispose();
    }

    static void seed(AppDatabase& db, int families) {
        static const QStringList first = {
            QStringLiteral("أحمد"), QStringLiteral("إبراهيم"), QStringLiteral("آمنة"),
            QStringLiteral("خالد"), QStringLiteral("فاطمة"),   QStringLiteral("محمود"),
            QStringLiteral("سارة"), QStringLiteral("يوسف"),    QStringLiteral("هدى")};
        static const QStringList last = {QStringLiteral("الأحمد"),   QStringLiteral("النجار"),
                                         QStringLiteral("أبو سالم"), QStringLiteral("الخطيب"),
                                         QStringLiteral("عبد الله"), QStringLiteral("المصري")};
        db.connection()
            .transaction<int>([&db, families](vsql::Session& s) {
                for (int f = 0; f < families; ++f) {
                    FamiliesCompanion c = FamiliesCompanion::insert(
                        first.at(f % first.size()) + QLatin1Char(' ') +
                            last.at((f / first.size()) % last.size()) + QLatin1Char(' ') +
                            QString::number(f * 7919 % 100003),
                        QString::number(400000000 + f));
                    c.membersCount = 1 + f % 6;
                    c.phone = QStringLiteral("0599%1").arg(f, 6, 10, QLatin1Char('0'));
                    s.insert(db.families(), c);
                }
                return 0;
            })
            .waitForFinished();
    }

    void waitForEmission() {
        while (emittedAtNs < 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }

    // Until the worker is idle and no emission came for a while, so that the heap holds only
    // what stays.
    void quiesce() {
        qint64 last = emittedAtNs;
        do {
            last = emittedAtNs;
            settle(300);
        } while (last != emittedAtNs);
    }

    // A write that every family list reads, then the time from its emission to the drawn page:
    // the screen heard the emission right after this run's listener, then its pending layout
    // and the picture of the window.
    double nextEmissionToPageSeconds(bool renameHead) {
        const std::shared_ptr<AppDatabase> db = container->read(appDatabaseProvider);
        emittedAtNs = -1;
        FamiliesCompanion change;
        ++noteCounter;
        if (renameHead) {
            change.headName = QStringLiteral("اسم معدل %1").arg(noteCounter);
        } else {
            change.notes = QStringLiteral("ملاحظة %1").arg(noteCounter);
        }
        db->connection()
            .run<int>([db, change](vsql::Session& s) {
                return s.update(db->families(), change, QStringLiteral("id = ?"), {1});
            })
            .waitForFinished();
        waitForEmission();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        (void)window.grab();
        return static_cast<double>(clock.nsecsElapsed() - emittedAtNs) / 1e9;
    }
};

std::map<int, std::unique_ptr<ListRun>>& runs() {
    static std::map<int, std::unique_ptr<ListRun>> map;
    return map;
}

ListRun& runFor(int families) {
    auto& slot = runs()[families];
    if (!slot) {
        slot = std::make_unique<ListRun>(families);
    }
    return *slot;
}

void emissionToFirstPage(benchmark::State& state, int families, bool renameHead) {
    ListRun& run = runFor(families);
    for (auto _ : state) {
        state.SetIterationTime(run.nextEmissionToPageSeconds(renameHead));
    }
    state.counters["held_KiB"] = static_cast<double>(run.heldBytes) / 1024.0;
    state.counters["rows_built"] = run.screen->rows()->rowCount();
    state.counters["cards"] = run.screen->rows()->poolSize();
}

void EmissionToFirstPage20000(benchmark::State& state) {
    emissionToFirstPage(state, 20000, false);
}
void EmissionToFirstPage50(benchmark::State& state) {
    emissionToFirstPage(state, 50, false);
}
void RenamedHeadToFirstPage20000(benchmark::State& state) {
    emissionToFirstPage(state, 20000, true);
}
void RenamedHeadToFirstPage50(benchmark::State& state) {
    emissionToFirstPage(state, 50, true);
}

// Interleaved repetitions, so that load drift reaches both sides of the ratio.
BENCHMARK(EmissionToFirstPage50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(EmissionToFirstPage20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(RenamedHeadToFirstPage50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(RenamedHeadToFirstPage20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int status =
        benchsupport::runWithRatios(argc, argv,
                                    {{"EmissionToFirstPage20000", "EmissionToFirstPage50"},
                                     {"RenamedHeadToFirstPage20000", "RenamedHeadToFirstPage50"}});
    const auto small = runs().find(50);
    const auto large = runs().find(20000);
    if (small != runs().end() && large != runs().end() && small->second->heldBytes > 0 &&
        large->second->heldBytes < (size_t{1} << 40)) {
        std::printf("MEMORY held by the screen: 50 families %.1f KiB, 20000 families %.1f KiB\n",
                    small->second->heldBytes / 1024.0, large->second->heldBytes / 1024.0);
        std::printf("RATIO held memory 20000 / 50 = %.2f\n",
                    static_cast<double>(large->second->heldBytes) / small->second->heldBytes);
    }
    runs().clear();
    return status;
}
