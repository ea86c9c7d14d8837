// From the workbook file to what the user is first shown of it, as whole processes: our import
// (pick, preview, confirmed preview, dry run on an empty database: xlsx_import_bench_probe)
// against three readers of the same file that do less: xlsx2csv and gnumeric's ssconvert writing
// it as CSV, and openpyxl in read-only mode walking every row. The workbook has 15,000 rows of
// 20 columns with Arabic texts in shared strings, written by libxlsxwriter in its default mode.
// Target: below 1.0 against each.
#include <xlsxwriter.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"

namespace {

// Rows 1 to 14,999 hold data under the single header row.
constexpr int kRows = 15000;  // the header row included: the import's limit
constexpr int kColumns = 20;

const char* const kHeaders[kColumns] = {"م",
                                        "اسم رب الأسرة",
                                        "رقم الهوية",
                                        "رقم الجوال",
                                        "رقم جوال 2",
                                        "اسم الزوجة",
                                        "هوية الزوجة",
                                        "عدد الأفراد",
                                        "حالة السكن",
                                        "حالة الإقامة",
                                        "حالة العمل",
                                        "نوع العمل",
                                        "اسم المخيم",
                                        "العنوان قبل النزوح",
                                        "العنوان بعد النزوح",
                                        "جنس رب الأسرة",
                                        "الحالة الاجتماعية",
                                        "اسم المندوب",
                                        "ملاحظات العائلة",
                                        "تاريخ التسجيل"};

// 14 first names and 11 family names: nameOf reduces its indices modulo these counts, so the
// tables must keep these sizes.
const char* const kFirstNames[] = {"محمد", "أحمد", "خالد", "يوسف", "إبراهيم", "عمر",  "علي",
                                   "حسن",  "سامي", "ناصر", "وليد", "رامي",    "طارق", "زياد"};
const char* const kFamilyNames[] = {"أبو سمرة", "الشوا",     "النجار", "الحلو", "عاشور", "البطش",
                                    "الكحلوت",  "أبو شعبان", "المصري", "حمدان", "شقورة"};
const char* const kWomenNames[] = {"فاطمة", "مريم", "عائشة", "سعاد", "رنا", "هدى", "أمل", "نور"};
const char* const kPlaces[] = {"غزة - الرمال",       "خانيونس - المعسكر", "رفح - الشابورة",
                               "دير البلح - البركة", "جباليا - النزلة",   "النصيرات - المخيم"};

// For example, row 15 with salt 0 takes first names 7 and 1 and family name 5; rows share names,
// so the same strings recur many times.
std::string nameOf(int row, int salt) {
    return std::string(kFirstNames[(row * 7 + salt) % 14]) + " " +
           kFirstNames[(row / 14 + salt) % 14] + " " + kFamilyNames[(row / 3 + salt) % 11];
}

// Writes the workbook; false on any failure of the writer.
bool writeWorkbook(const std::string& path) {
    lxw_workbook* workbook = workbook_new(path.c_str());
    // A null workbook means the file could not be created, and nothing is written.
    if (!workbook) {
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "الأسر");
    for (int c = 0; c < kColumns; ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), kHeaders[c], nullptr);
    }
    for (int r = 1; r < kRows; ++r) {
        const auto row = lxw_row_t(r);
        // r*37 is reduced modulo 8999999 before the addition; with r below 15,000 it stays under
        // 555,000, so row 1 gets 0591000037 and every number has ten digits.
        const std::string phone = "059" + std::to_string(1000000 + r * 37 % 8999999);
        const std::string notes = "ملاحظة رقم " + std::to_string(r % 500);
        // Columns 0, 2 and 6 are numbers, the rest strings; row 1 writes 1, 400000001 and
        // 700000001.
        worksheet_write_number(sheet, row, 0, r, nullptr);
        worksheet_write_string(sheet, row, 1, nameOf(r, 0).c_str(), nullptr);
        worksheet_write_number(sheet, row, 2, 400000000 + r, nullptr);
        worksheet_write_string(sheet, row, 3, phone.c_str(), nullptr);
        // The second phone is filled only on rows divisible by 3.
        worksheet_write_string(sheet, row, 4, r % 3 ? "" : phone.c_str(), nullptr);
        worksheet_write_string(
            sheet, row, 5, (std::string(kWomenNames[r % 8]) + " " + kFamilyNames[r % 11]).c_str(),
            nullptr);
        worksheet_write_number(sheet, row, 6, 700000000 + r, nullptr);
        worksheet_write_string(sheet, row, 7, (std::to_string(2 + r % 9) + " أفراد").c_str(),
                               nullptr);
        worksheet_write_string(sheet, row, 8, r % 2 ? "خيمة" : "بيت متضرر", nullptr);
        worksheet_write_string(sheet, row, 9, r % 4 ? "نازح" : "مقيم", nullptr);
        worksheet_write_string(sheet, row, 10, r % 5 ? "لا يعمل" : "يعمل", nullptr);
        // Shares the test r % 5 with column 10, so this cell is filled only on every fifth row,
        // the rows where column 10 takes its second text.
        worksheet_write_string(sheet, row, 11, r % 5 ? "" : "عامل مياومة", nullptr);
        worksheet_write_string(sheet, row, 12, "مخيم الصمود", nullptr);
        worksheet_write_string(sheet, row, 13, kPlaces[r % 6], nullptr);
        worksheet_write_string(sheet, row, 14, kPlaces[(r + 3) % 6], nullptr);
        worksheet_write_string(sheet, row, 15, "ذكر", nullptr);
        worksheet_write_string(sheet, row, 16, "متزوج", nullptr);
        // The same name for 40 consecutive rows, since r/40 changes only every 40 rows.
        worksheet_write_string(sheet, row, 17, nameOf(r / 40, 5).c_str(), nullptr);
        worksheet_write_string(sheet, row, 18, notes.c_str(), nullptr);
        worksheet_write_string(sheet, row, 19, "2024-01-15", nullptr);
    }
    // libxlsxwriter writes the file only at close, so this result tells whether the workbook
    // reached the disk.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

struct Setup {
    QTemporaryDir dir;
    QString workbook;
    QString python;  // a python3 that has openpyxl
    // False when the directory or the workbook could not be made; measure then skips every
    // benchmark.
    bool ready = false;
};

Setup& setup() {
    // Initialised on first use, so the workbook is written and python3 probed once per process.
    static Setup s = [] {
        Setup made;
        made.workbook = made.dir.filePath(QStringLiteral("families.xlsx"));
        made.ready = made.dir.isValid() && writeWorkbook(made.workbook.toStdString());
        // The fixed path is tried before the one on PATH; a candidate is kept only if importing
        // openpyxl exits with 0, else python stays empty and openpyxl is skipped as not installed.
        for (const QString& candidate :
             {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
            if (!candidate.isEmpty() &&
                QProcess::execute(candidate,
                                  {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0) {
                made.python = candidate;
                break;
            }
        }
        return made;
    }();
    return s;
}

// Seconds of one run of the program to its exit, or a negative value when it failed.
double timeProcess(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Errors stay visible on our standard error, while printed results go to the null device and
    // cost no terminal writes.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // The clock starts before launching, so process start-up is part of the time.
    clock.start();
    process.start(program, arguments);
    // Five minutes at most; a hung program is killed and reaped, then counted as failed.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished();
        return -1.0;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // A crash or a non-zero exit code fails the run just like the timeout.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? seconds : -1.0;
}

// One process run per iteration, reported through SetIterationTime because the benchmarks use
// manual time; the first failed run ends that benchmark with an error.
void measure(benchmark::State& state, const QString& program, const QStringList& arguments) {
    if (!setup().ready) {
        state.SkipWithError("the workbook could not be written");
        return;
    }
    if (program.isEmpty()) {
        state.SkipWithError("program not installed");
        return;
    }
    for (auto _ : state) {
        const double seconds = timeProcess(program, arguments);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Output files sit in the shared temporary directory and are overwritten by each run.
QString csvOut(const char* name) {
    return setup().dir.filePath(QString::fromLatin1(name));
}

void Velmora(benchmark::State& state) {
    // XLSX_IMPORT_BENCH_PROBE is a compile-time definition, used as the probe program's path.
    measure(state, QStringLiteral(XLSX_IMPORT_BENCH_PROBE), {setup().workbook});
}

void xlsx2csv(benchmark::State& state) {
    measure(state, QStandardPaths::findExecutable(QStringLiteral("xlsx2csv")),
            {setup().workbook, csvOut("xlsx2csv.csv")});
}

void ssconvert(benchmark::State& state) {
    measure(state, QStandardPaths::findExecutable(QStringLiteral("ssconvert")),
            {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), setup().workbook,
             csvOut("ssconvert.csv")});
}

void openpyxl(benchmark::State& state) {
    // With -c, Python takes the script text, and the workbook path after it becomes sys.argv[1];
    // the printed count goes to the null device.
    measure(state, setup().python,
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                            "rows = sum(1 for sheet in book.worksheets\n"
                            "           for _ in sheet.iter_rows(values_only=True))\n"
                            "print(rows)\n"),
             setup().workbook});
}

}  // namespace

// One run per repetition, seven each, the repetitions of the four programs interleaved at random
// (see main) so that a change of load on the machine falls on all alike; the ratios compare
// medians.
BENCHMARK(Velmora)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(xlsx2csv)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(ssconvert)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(openpyxl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "--write-workbook <path>": only writes the workbook, for profiling the probe on its own.
    if (argc == 3 && std::string(argv[1]) == "--write-workbook") {
        // Exits 0 when the workbook was written, 1 otherwise, without running any benchmark.
        return writeWorkbook(argv[2]) ? 0 : 1;
    }
    // Inserted right after the program name so argv[0] stays first; the string must outlive the
    // run, since the argument array points into its buffer.
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleaving.data());
    int count = static_cast<int>(arguments.size());
    // The probe is compared against each of the three readers separately.
    return benchsupport::runWithRatios(
        count, arguments.data(),
        {{"Velmora", "xlsx2csv"}, {"Velmora", "ssconvert"}, {"Velmora", "openpyxl"}});
}
