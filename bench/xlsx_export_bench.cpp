// The families export of 15,000 families (a head, a spouse and two children each), all columns,
// from a real database file through ExcelExportService::exportFamiliesToBytes, against raw
// libxlsxwriter writing the same cells, already built, the same way (constant memory, one format
// per style, a temporary file read back). Target: at most 1.3 times the reference.
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <variant>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/prefs/preferences_store.h"
#include "src/data/local/db/app_database.h"
#include "src/services/excel_export_service.h"

namespace {

// Each family adds one Family row and four Person rows: 15,000 and 60,000 rows in the database,
// and 15,002 reference rows with the title and header.
constexpr int kFamilies = 15000;

using Cell = std::variant<std::string, double>;

// Built once through fixture() before either timing loop starts, so filling the database and
// building the cells are never timed; dir is declared first, so it is made before, and removed
// after, the files that live in it.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<vprefs::PreferencesStore> store;
    std::vector<std::vector<Cell>> rows;  // the reference's cells, title and header included

    Fixture() {
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        db = std::make_shared<AppDatabase>([path] { return path; });
        store = std::make_shared<vprefs::PreferencesStore>(dir.filePath(QStringLiteral("p.json")));
        // Its three texts reappear, in another order, as the third to fifth cells of every
        // reference row.
        AppProfilePrefs(store).saveProfile(QStringLiteral("مخيم الأمل"), QStringLiteral("المندوب"),
                                           QStringLiteral("جوال"));
        // All 75,000 inserts run in one transaction, and waitForFinished blocks until it is done,
        // so the data is complete before any export reads it.
        db->connection()
            .transaction<void>([](vsql::Session& s) {
                for (int i = 1; i <= kFamilies; ++i) {
                    // For example, family 42 gets 400000042, which its head's Person row reuses as
                    // national id.
                    const QString headId = QString::number(400000000 + i);
                    s.execute(
                        QStringLiteral(
                            "INSERT INTO Family (id, head_name, head_id, phone, members_count, "
                            "housing_status, CampName, support_type, notes) "
                            "VALUES (?, ?, ?, ?, 4, 'خيمة', 'مخيم الشاطئ', 'غذائي', ?)"),
                        {qint64(i), QStringLiteral("رب الأسرة %1").arg(i), headId,
                         QStringLiteral("0599%1").arg(i, 6, 10, QLatin1Char('0')),
                         QStringLiteral("ملاحظة عن العائلة %1").arg(i)});
                    // Person ids are i*4+n, so family 1 takes 4 to 7 and family 2 takes 8 to 11,
                    // never overlapping; other members' national ids follow the same scheme, e.g.
                    // family 1's spouse gets 500000005.
                    const auto person = [&](int n, const QString& name, const QString& relation,
                                            bool head) {
                        s.execute(
                            QStringLiteral("INSERT INTO Person (id, family_id, name, national_id, "
                                           "birth_date, gender, relation_to_head, is_head) "
                                           "VALUES (?, ?, ?, ?, '1990-01-01', 'ذكر', ?, ?)"),
                            {qint64(i) * 4 + n, qint64(i), name,
                             n == 0 ? headId : QString::number(500000000 + i * 4 + n), relation,
                             qint64(head ? 1 : 0)});
                    };
                    person(0, QStringLiteral("رب الأسرة %1").arg(i), QStringLiteral("رب الأسرة"),
                           true);
                    person(1, QStringLiteral("الزوجة %1").arg(i), QStringLiteral("زوجة"), false);
                    person(2, QStringLiteral("ابن %1").arg(i), QStringLiteral("ابن"), false);
                    person(3, QStringLiteral("ابنة %1").arg(i), QStringLiteral("ابنة"), false);
                }
            })
            .waitForFinished();
        rows = referenceCells();
    }

    // Waits for the close to finish before the temporary directory holding the database file is
    // removed.
    ~Fixture() { db->close().waitForFinished(); }

    // The cells the export writes for these families, as the reference takes them.
    static std::vector<std::vector<Cell>> referenceCells() {
        std::vector<std::vector<Cell>> out;
        const auto s = [](const QString& t) {
            return Cell(t.toStdString());
        };
        // The title carries the same moment that ExportFamiliesToBytes hands the service as its
        // clock.
        out.push_back({s(QStringLiteral("تصدير بيانات العائلات — 2026/01/05 09:07"))});
        std::vector<Cell> header;
        for (const QString& h : ExcelExportService::familyColumnHeaders()) {
            header.push_back(s(h));
        }
        out.push_back(header);
        // Families run from the highest number down to 1; each row has 31 cells, columns 0 to 30,
        // the width RawLibxlsxwriter merges the title across.
        for (int i = kFamilies; i >= 1; --i) {
            const QString headId = QString::number(400000000 + i);
            // Only two cells are numbers, the members count of 4 and a 0; empty texts are still
            // passed as strings.
            out.push_back({s(QStringLiteral("رب الأسرة %1").arg(i)),
                           s(headId),
                           s(QStringLiteral("المندوب")),
                           s(QStringLiteral("مخيم الأمل")),
                           s(QStringLiteral("جوال")),
                           s(QStringLiteral("مخيم الشاطئ")),
                           s(QStringLiteral("0599%1").arg(i, 6, 10, QLatin1Char('0'))),
                           s({}),
                           s(QStringLiteral("1990-01-01")),
                           s(QStringLiteral("ذكر")),
                           s({}),
                           4.0,
                           s(QStringLiteral("لا")),
                           s({}),
                           s(QStringLiteral("لا")),
                           s(QStringLiteral("لا")),
                           s(QStringLiteral("خيمة")),
                           0.0,
                           s(QStringLiteral("غذائي")),
                           s(QStringLiteral("رب الأسرة")),
                           s(QStringLiteral("لا")),
                           s(QStringLiteral("الزوجة %1").arg(i)),
                           s(QString::number(500000000 + i * 4 + 1)),
                           s(QStringLiteral("1990-01-01")),
                           s(QStringLiteral("ذكر")),
                           s(QStringLiteral("زوجة")),
                           s(QStringLiteral("لا")),
                           s({}),
                           s({}),
                           s({}),
                           s({})});
        }
        return out;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ExportFamiliesToBytes(benchmark::State& state) {
    Fixture& f = fixture();
    // A fixed clock, so every iteration sees the same time.
    ExcelExportService service(f.db, AppProfilePrefs(f.store), ExcelSaveDialogs{},
                               [] { return QDateTime(QDate(2026, 1, 5), QTime(9, 7)); });
    // Each iteration waits for the whole export and uses the byte count, so the result cannot be
    // discarded.
    for (auto _ : state) {
        QFuture<QByteArray> bytes = service.exportFamiliesToBytes(std::nullopt);
        bytes.waitForFinished();
        benchmark::DoNotOptimize(bytes.result().size());
    }
}

// Every format aligns right and centres vertically; the two calls set the horizontal and the
// vertical alignment separately.
lxw_format* format(lxw_workbook* wb, bool title, bool header) {
    lxw_format* f = workbook_add_format(wb);
    format_set_align(f, LXW_ALIGN_RIGHT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (title || header) {
        format_set_bold(f);
        format_set_font_size(f, title ? 13 : 12);
        format_set_font_color(f, title ? 0xFFFFFF : 0x0D47A1);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, title ? 0x1976D2 : 0xB3E5FC);
    }
    // Only the header gets a medium border; title and data cells get thin ones, each case with its
    // own colour.
    format_set_border(f, header ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
    format_set_border_color(f, title ? 0x0D47A1 : header ? 0x1976D2 : 0xD6D6D6);
    return f;
}

void RawLibxlsxwriter(benchmark::State& state) {
    const std::vector<std::vector<Cell>>& rows = fixture().rows;
    for (auto _ : state) {
        // A fresh directory per iteration holds the output and libxlsxwriter's temporary files and
        // removes them at the end; tmp and path must outlive workbook_close, because the options
        // point into them.
        QTemporaryDir dir;
        const QByteArray tmp = QFile::encodeName(dir.path());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("w.xlsx")));
        lxw_workbook_options options{};
        // In constant-memory mode a row is flushed once a later row is written, so rows must go in
        // order, as the loop writes them.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* wb = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "تصدير العائلات");
        worksheet_right_to_left(ws);
        lxw_format* title = format(wb, true, false);
        lxw_format* header = format(wb, false, true);
        lxw_format* data = format(wb, false, false);
        // The title covers row 0, columns 0 to 30, so the loop starts at row 1, which is the
        // header and takes its format.
        worksheet_merge_range(ws, 0, 0, 0, 30, std::get<std::string>(rows[0][0]).c_str(), title);
        for (size_t r = 1; r < rows.size(); ++r) {
            lxw_format* f = r == 1 ? header : data;
            for (size_t c = 0; c < rows[r].size(); ++c) {
                if (const auto* text = std::get_if<std::string>(&rows[r][c])) {
                    worksheet_write_string(ws, r, c, text->c_str(), f);
                } else {
                    worksheet_write_number(ws, r, c, std::get<double>(rows[r][c]), f);
                }
            }
        }
        // The file is only assembled at close, so closing is part of the timed work; reading it
        // back matches the service, which returns the bytes.
        workbook_close(wb);
        QFile file(QFile::decodeName(path));
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll().size());
    }
}

// Wall-clock time, because the export loop waits on a QFuture whose work need not run on the
// benchmark thread.
BENCHMARK(ExportFamiliesToBytes)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(RawLibxlsxwriter)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The pair names the export and the reference its ratio is taken against.
    return benchsupport::runWithRatios(argc, argv, {{"ExportFamiliesToBytes", "RawLibxlsxwriter"}});
}
