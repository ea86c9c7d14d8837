// Planning a bulk SMS over 20,000 recipients (a tenth invalid, a tenth repeated in another
// writing) against putting the same trimmed texts into a QSet<QString> (target: within 3 times).
#include <QCoreApplication>
#include <QSet>
#include <memory>

#include "bench/support/ratio_reporter.h"
#include "platform/prefs/preferences_store.h"
#include "platform/tasks/background_task_scheduler.h"
#include "src/features/sms_batch/application/sms_batch_controller.h"

namespace {

// 20,000 recipients: 2,000 with an invalid number and 2,000 that repeat their predecessor's
// number.
constexpr int kRecipients = 20000;

// Built on first call, which falls inside the first timed iteration that uses it. Recipient 7 gets
// "+970 599 100006", the same digits as recipient 6's " 0599100006 ". Recipient 3 gets " 12-3 ".
const QList<SmsRecipientInput>& recipients() {
    static const QList<SmsRecipientInput> list = [] {
        QList<SmsRecipientInput> out;
        out.reserve(kRecipients);
        for (int i = 0; i < kRecipients; ++i) {
            QString phone;
            if (i % 10 == 3) {
                phone = QStringLiteral(" 12-%1 ").arg(i);
            } else if (i % 10 == 7) {
                // The number of recipient i - 1, written with the country code.
                phone = QStringLiteral("+970 599 %1").arg(100000 + i - 1);
            } else {
                phone = QStringLiteral(" 0599%1 ").arg(100000 + i);
            }
            out.append({i + 1, QStringLiteral("رب الأسرة %1").arg(i), phone, std::nullopt});
        }
        return out;
    }();
    return list;
}

void BuildPlan(benchmark::State& state) {
    // The controller is made once, outside the loop; result() blocks until the plan is built.
    SmsBatchController controller(std::make_shared<vprefs::PreferencesStore>(QString()),
                                  std::make_shared<vtasks::BackgroundTaskScheduler>());
    for (auto _ : state) {
        SmsBatchPlan plan = controller.buildPlan(recipients()).result();
        benchmark::DoNotOptimize(plan);
    }
}

// The reference only trims and inserts: no validation and no rewriting of the country code.
void TrimmedIntoQSet(benchmark::State& state) {
    for (auto _ : state) {
        QSet<QString> seen;
        seen.reserve(kRecipients);
        for (const SmsRecipientInput& r : recipients()) {
            seen.insert(r.phone.value_or(QString()).trimmed());
        }
        benchmark::DoNotOptimize(seen);
    }
}

}  // namespace

BENCHMARK(BuildPlan)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(TrimmedIntoQSet)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Prints BuildPlan's median time over TrimmedIntoQSet's.
    return benchsupport::runWithRatios(argc, argv, {{"BuildPlan", "TrimmedIntoQSet"}});
}
