// libFuzzer target over the import's reading path: the ZIP layer, the sanitiser and the XLSX
// reader. Only the failures these layers are meant to throw are caught; anything else (another
// exception, a crash, a sanitizer report) is a finding.
//
// The first byte picks what the rest is: 0 a whole package; 1 a worksheet, 2 a shared-strings
// part, 3 a styles part, 4 a workbook part, each put into an otherwise valid package, so that the
// XML layers are reached without the fuzzer having to forge deflate streams. 5 is a worksheet
// part repaired both ways, on its bytes and as text: the two must agree byte for byte.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <cstddef>
#include <cstdint>

#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/zip_package.h"
#include "src/core/errors/rule_error.h"
#include "src/services/xlsx_import_sanitizer.h"
#include "src/services/xlsx_worksheet_repair.h"

namespace {

// Small caps keep every run fast; the logic under them is the same.
constexpr vxlsx::ZipReadLimits kLimits{4ll * 1024 * 1024, 16ll * 1024 * 1024};

const char* const kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const char* const kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char* const kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "styles\" Target=\"styles.xml\"/></Relationships>";
const char* const kSheet =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:B2\"/>"
    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>2</v></c></row>"
    "</sheetData></worksheet>";
const char* const kShared =
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>a</t></si>"
    "<si><r><t>b</t></r></si></sst>";
const char* const kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
    "<numFmt numFmtId=\"14\" formatCode=\"d\"/></numFmts></styleSheet>";

QByteArray packageWith(int slot, const QByteArray& part) {
    QByteArray parts[] = {kSheet, kShared, kStyles, kWorkbook};
    parts[slot] = part;
    // Stored: deflating every run would cost more than reading it.
    return vxlsx::writeZipPackage({
        {QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>"), false, true},
        {QStringLiteral("_rels/.rels"), QByteArray(kRels), false, true},
        {QStringLiteral("xl/workbook.xml"), parts[3], false, true},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(kWorkbookRels), false, true},
        {QStringLiteral("xl/worksheets/sheet1.xml"), parts[0], false, true},
        {QStringLiteral("xl/sharedStrings.xml"), parts[1], false, true},
        {QStringLiteral("xl/styles.xml"), parts[2], false, true},
    });
}

template <class F>
void expected(F&& f) {
    try {
        f();
    } catch (const vxlsx::ZipError&) {
    } catch (const vxlsx::ZipLimitError&) {
    } catch (const vxlsx::XmlEncodingError&) {
    } catch (const vxlsx::XlsxFormatError&) {
    } catch (const RuleError&) {
    }
}

void walk(const vxlsx::XlsxWorkbook& workbook) {
    for (const vxlsx::XlsxSheet& sheet : workbook.sheets) {
        const int rows = std::min(sheet.rowCount(), 64);
        for (int r = 0; r < rows; ++r) {
            const auto row = sheet.row(r);
            if (row.size() > sheet.columnCount()) {
                __builtin_trap();
            }
        }
        expected([&] { assertImportSheetWithinLimits(sheet.columnCount(), sheet.rowCount()); });
    }
}

void readAll(const QByteArray& bytes) {
    expected([&] {
        vxlsx::ZipPackage package(bytes, kLimits);
        for (int i = 0; i < package.entries().size(); ++i) {
            expected([&] { package.read(i); });
        }
    });
    expected([&] { walk(vxlsx::readXlsxWorkbook(bytes, kLimits)); });
    expected([&] {
        const QByteArray sanitized = sanitizeXlsxBytesForImport(bytes, kLimits);
        walk(vxlsx::readXlsxWorkbook(sanitized, kLimits));
        // Sanitising is settled after one run.
        if (sanitizeXlsxBytesForImport(sanitized, kLimits) != sanitized) {
            __builtin_trap();
        }
    });
}

void repairBothWays(const QByteArray& part, const QStringList& sharedStrings) {
    const QString entry = QStringLiteral("xl/worksheets/sheet1.xml");
    const QVector<QByteArray> escaped = escapedSharedStrings(sharedStrings);
    QString text;
    try {
        text = vxlsx::decodeUtf8Strict(part, entry);
    } catch (const vxlsx::XmlEncodingError& decoding) {
        try {
            repairWorksheetBytes(part, escaped, entry);
        } catch (const vxlsx::XmlEncodingError& repairing) {
            if (repairing.message() == decoding.message()) {
                return;
            }
        }
        __builtin_trap();
    }
    const QString expected = sanitizeWorksheetXml(text, sharedStrings);
    const std::optional<QByteArray> repaired = repairWorksheetBytes(part, escaped, entry);
    if (expected == text) {
        if (repaired) {
            __builtin_trap();
        }
        return;
    }
    // The text routine's result passes through QString::fromUtf8, which drops a U+FEFF that
    // starts it; the package keeps it.
    QByteArray expectedBytes = expected.toUtf8();
    if (text.startsWith(QChar(0xFEFF)) && !expected.startsWith(QChar(0xFEFF))) {
        expectedBytes.prepend("\xEF\xBB\xBF");
    }
    if (!repaired || *repaired != expectedBytes) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int mode = data[0] % 6;
    if (mode == 5) {
        // Every other such first byte (11, 23, ...) repairs without shared strings (no inlining).
        const QStringList shared = {QStringLiteral("a"), QStringLiteral(R"(<&>"')"),
                                    QStringLiteral("أحمد"), QString()};
        repairBothWays(rest, (data[0] / 6) % 2 ? QStringList() : shared);
        return 0;
    }
    readAll(mode == 0 ? rest : packageWith(mode - 1, rest));
    return 0;
}
