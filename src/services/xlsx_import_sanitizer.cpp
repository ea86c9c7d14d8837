#include "src/services/xlsx_import_sanitizer.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>
#include <optional>

#include "platform/xlsx/utf8_text.h"
#include "src/core/errors/rule_error.h"
#include "src/services/excel_import_messages.h"
#include "src/services/xlsx_worksheet_repair.h"

namespace {

constexpr int kMaxDimensionColumn = 255;
constexpr int kMaxDimensionRow = 14999;

// Compiled once, before any thread shares them.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options) {
    QRegularExpression expression(pattern, options);
    expression.optimize();
    return expression;
}

constexpr auto kCaseInsensitive = QRegularExpression::CaseInsensitiveOption;
constexpr auto kDotAll = QRegularExpression::DotMatchesEverythingOption;

// The patterns never run past the tag they are in (`<` cannot stand inside one) and start a run
// of blanks only at its first blank: they find what the plain forms find in a well-formed part,
// in time linear in its length, where the plain forms take hours on a crafted one.

const QRegularExpression& styleIndexAttribute() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"re((?<!\s)\s++s="[0-9]+")re"), QRegularExpression::NoPatternOption);
    return pattern;
}

const QRegularExpression& dimensionReference() {
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"re(<dimension\s+ref="([^"]+)")re"), kCaseInsensitive);
    return pattern;
}

// The type attribute must stand as an attribute of its own (not the end of another name), and
// a self-closing cell is no shared-string cell with a value.
const QRegularExpression& sharedStringCell() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(
            R"re(<c\s++((?:[^<>]*\s)?t="s"[^<>]*+)(?<!/)>(\s*(?:<f[^/<>]*/>\s*)?)<v>([0-9]+)</v>\s*</c>)re"),
        kCaseInsensitive | kDotAll);
    return pattern;
}

const QRegularExpression& sharedStringType() {
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"re((?<!\s)\s++t="s")re"), kCaseInsensitive);
    return pattern;
}

const QRegularExpression& numberFormat() {
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"re(<numFmt\s+numFmtId="([0-9]+)"[^/<]*/>)re"), kCaseInsensitive);
    return pattern;
}

const QRegularExpression& numberFormatCount() {
    static const QRegularExpression pattern =
        compiled(QStringLiteral(R"re(<numFmts\s+count="[0-9]+")re"), kCaseInsensitive);
    return pattern;
}

const QRegularExpression& emptyNumberFormatList() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"re(<numFmts\s+count="0"[^<>]*>\s*</numFmts>\s*)re"), kCaseInsensitive);
    return pattern;
}

const QRegularExpression& cellReference() {
    static const QRegularExpression pattern = compiled(
        QStringLiteral(R"re(\A([A-Za-z]+)([0-9]+)\z)re"), QRegularExpression::NoPatternOption);
    return pattern;
}

// Rebuilds `text` in one pass: the text between matches is copied, each match is replaced by
// what `replace` appends (it may append the match itself to keep it). Nothing when there is no
// match.
template <class Replace>
std::optional<QString> replaceEach(const QString& text, const QRegularExpression& pattern,
                                   Replace&& replace) {
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    if (!matches.hasNext()) {
        return std::nullopt;
    }
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out.append(QStringView(text).sliced(copied, match.capturedStart() - copied));
        replace(match, out);
        copied = match.capturedEnd();
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

QString removeAll(const QString& text, const QRegularExpression& pattern) {
    return replaceEach(text, pattern, [](const QRegularExpressionMatch&, QString&) {})
        .value_or(text);
}

struct CellPosition {
    int column = 0;
    int row = 0;
};

std::optional<CellPosition> _parseCellRef(QStringView text) {
    const QRegularExpressionMatch match = cellReference().match(text.trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Numbers of any length are held at the largest int, which clamping brings down.
    constexpr qint64 kLargest = std::numeric_limits<int>::max();
    qint64 column = 0;
    for (const QChar letter : match.capturedView(1)) {
        column = std::min(column * 26 + (letter.toUpper().unicode() - u'A' + 1), kLargest);
    }
    qint64 row = 0;
    for (const QChar digit : match.capturedView(2)) {
        row = std::min(row * 10 + (digit.unicode() - u'0'), kLargest);
    }
    return CellPosition{static_cast<int>(column - 1), static_cast<int>(row - 1)};
}

QString _cellRef(int column, int row) {
    QString letters;
    for (qint64 rest = qint64(column) + 1; rest > 0; rest = (rest - 1) / 26) {
        letters.prepend(QChar(u'A' + static_cast<char16_t>((rest - 1) % 26)));
    }
    return letters + QString::number(qint64(row) + 1);
}

QString _clampDimensionRef(QStringView reference) {
    const qsizetype colon = reference.indexOf(u':');
    if (colon < 0 || reference.indexOf(u':', colon + 1) >= 0) {
        return reference.toString();
    }
    const std::optional<CellPosition> last = _parseCellRef(reference.sliced(colon + 1));
    if (!last) {
        return reference.toString();
    }
    const CellPosition first = _parseCellRef(reference.first(colon)).value_or(CellPosition{});
    return _cellRef(first.column, first.row) + u':' +
           _cellRef(std::min(last->column, kMaxDimensionColumn),
                    std::min(last->row, kMaxDimensionRow));
}

// The rewritten sheet goes straight to UTF-8: a sheet runs to tens of megabytes, and a second
// UTF-16 copy of it costs more than the repairs themselves.
class Utf8Builder {
  public:
    explicit Utf8Builder(qsizetype expected) { bytes_.reserve(expected); }

    void append(QStringView text) {
        const qsizetype needed = bytes_.size() + encoder_.requiredSpace(text.size());
        if (needed > bytes_.capacity()) {
            bytes_.reserve(std::max(needed, bytes_.capacity() + bytes_.capacity() / 2));
        }
        char* const end = encoder_.appendToBuffer(bytes_.data() + bytes_.size(), text);
        bytes_.resize(end - bytes_.constData());
    }

    QByteArray take() { return std::move(bytes_); }

  private:
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray bytes_;
};

void _escapeXmlText(QStringView text, Utf8Builder& out) {
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t* entity = nullptr;
        switch (text[i].unicode()) {
            case u'&':
                entity = u"&amp;";
                break;
            case u'<':
                entity = u"&lt;";
                break;
            case u'>':
                entity = u"&gt;";
                break;
            case u'"':
                entity = u"&quot;";
                break;
            default:
                continue;
        }
        out.append(text.sliced(copied, i - copied));
        out.append(entity);
        copied = i + 1;
    }
    out.append(text.sliced(copied));
}

// `attributes` must follow a blank, as a cell's attributes always do: taken with it, a type
// attribute that comes first goes too.
void _stripSharedStringType(QStringView attributes, Utf8Builder& out) {
    const QStringView withBlank(attributes.data() - 1, attributes.size() + 1);
    QString kept;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = sharedStringType().globalMatch(withBlank);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        kept += withBlank.sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
    }
    kept += withBlank.sliced(copied);
    out.append(QStringView(kept).trimmed());
}

// Style attributes are only removed from markup: the same characters in a cell's text are data.
// `<` cannot stand in text unescaped, so the nearer of `<` and `>` before a match says whether
// it lies inside a tag (an attribute value holding `>` only keeps an attribute that could go).
// The text is compacted in place behind the search, which never looks back (a sheet part runs
// to tens of megabytes, and a second buffer of that size costs more than the search).
bool removeStyleIndexAttributes(QString& xml) {
    QChar* const data = xml.data();
    qsizetype written = 0;
    qsizetype read = 0;
    qsizetype scanned = 0;
    bool insideTag = false;
    {
        QRegularExpressionMatchIterator matches =
            styleIndexAttribute().globalMatch(QStringView(data, xml.size()));
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype start = match.capturedStart();
            for (; scanned < start; ++scanned) {
                if (data[scanned] == u'<') {
                    insideTag = true;
                } else if (data[scanned] == u'>') {
                    insideTag = false;
                }
            }
            if (!insideTag) {
                continue;
            }
            std::copy(data + read, data + start, data + written);
            written += start - read;
            read = match.capturedEnd();
        }
    }
    if (read == 0) {
        return false;
    }
    std::copy(data + read, data + xml.size(), data + written);
    xml.truncate(written + (xml.size() - read));
    return true;
}

// Only a reference that changes costs a copy of the text: most sheets state a dimension within
// the limits, and a sheet part runs to tens of megabytes.
bool clampDimensions(QString& xml) {
    struct Edit {
        qsizetype start;
        qsizetype end;
        QString replacement;
    };
    QVector<Edit> edits;
    QRegularExpressionMatchIterator matches = dimensionReference().globalMatch(xml);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The element's name as written, so that its end tag still matches.
        QString replacement = QStringLiteral("<");
        replacement.append(match.capturedView().sliced(1, 9));
        replacement.append(u" ref=\"");
        replacement.append(_clampDimensionRef(match.capturedView(1)));
        replacement.append(u'"');
        if (replacement != match.capturedView()) {
            edits.append({match.capturedStart(), match.capturedEnd(), std::move(replacement)});
        }
    }
    if (edits.isEmpty()) {
        return false;
    }
    QString out;
    out.reserve(xml.size());
    qsizetype copied = 0;
    for (const Edit& edit : edits) {
        out.append(QStringView(xml).sliced(copied, edit.start - copied));
        out.append(edit.replacement);
        copied = edit.end;
    }
    out.append(QStringView(xml).sliced(copied));
    xml = std::move(out);
    return true;
}

QStringList _readSharedStringsFromArchive(vxlsx::ZipPackage& package) {
    const QVector<vxlsx::ZipEntry>& entries = package.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const vxlsx::ZipEntry& entry = entries.at(i);
        if (entry.isFile &&
            QString(entry.name).replace(u'\\', u'/').endsWith(u"sharedStrings.xml")) {
            return parseSharedStringsXml(vxlsx::decodeUtf8Strict(package.read(i), entry.name));
        }
    }
    return {};
}

// The text of one `<si>`: its own `<t>` and those of its runs, never the phonetic runs. Runs are
// followed by a depth count, not by recursion: nesting in a hostile part has no bound.
QString readSharedStringItem(QXmlStreamReader& xml) {
    QString text;
    int openRuns = 0;
    while (true) {
        if (xml.readNextStartElement()) {
            const QStringView name = xml.name();
            if (name == u"t") {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (name == u"r") {
                ++openRuns;
            } else {
                xml.skipCurrentElement();
            }
        } else if (xml.hasError() || openRuns-- == 0) {
            return text;
        }
    }
}

}  // namespace

QStringList parseSharedStringsXml(const QString& xml) {
    QXmlStreamReader reader(xml);
    QStringList items;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"si") {
            items.append(readSharedStringItem(reader));
        }
    }
    // A damaged part yields nothing rather than a list shifted against the cells' indices; the
    // reader then reports the entry itself.
    if (reader.hasError()) {
        return {};
    }
    return items;
}

namespace {

// The text with its shared-string cells inlined, as UTF-8; nothing when no cell fits.
std::optional<QByteArray> inlineCells(const QString& xml, const QStringList& sharedStrings) {
    QRegularExpressionMatchIterator matches = sharedStringCell().globalMatch(xml);
    if (!matches.hasNext()) {
        return std::nullopt;
    }
    Utf8Builder out(xml.size() + xml.size() / 2);
    const QStringView text(xml);
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out.append(text.sliced(copied, match.capturedStart() - copied));
        bool ok = false;
        const int index = match.capturedView(3).toInt(&ok);
        out.append(u"<c ");
        _stripSharedStringType(match.capturedView(1), out);
        out.append(u" t=\"inlineStr\">");
        out.append(match.capturedView(2));
        out.append(u"<is><t>");
        if (ok && index >= 0 && index < sharedStrings.size()) {
            _escapeXmlText(sharedStrings.at(index), out);
        }
        out.append(u"</t></is></c>");
        copied = match.capturedEnd();
    }
    out.append(text.sliced(copied));
    return out.take();
}

// The worksheet repairs on a text of the caller's own: the repaired text as UTF-8, or nothing
// when no repair changed it.
std::optional<QByteArray> repairWorksheet(QString& xml, const QStringList& sharedStrings) {
    bool changed = removeStyleIndexAttributes(xml);
    changed = clampDimensions(xml) || changed;
    if (!sharedStrings.isEmpty()) {
        if (std::optional<QByteArray> inlined = inlineCells(xml, sharedStrings)) {
            return inlined;
        }
    }
    if (!changed) {
        return std::nullopt;
    }
    return xml.toUtf8();
}

}  // namespace

QString inlineSharedStringCells(const QString& xml, const QStringList& sharedStrings) {
    const std::optional<QByteArray> inlined = inlineCells(xml, sharedStrings);
    return inlined ? QString::fromUtf8(*inlined) : xml;
}

QString sanitizeWorksheetXml(const QString& xml, const QStringList& sharedStrings) {
    QString result = xml;
    const std::optional<QByteArray> repaired = repairWorksheet(result, sharedStrings);
    return repaired ? QString::fromUtf8(*repaired) : xml;
}

QString sanitizeStylesXml(const QString& xml) {
    int removed = 0;
    int kept = 0;
    const std::optional<QString> pruned =
        replaceEach(xml, numberFormat(), [&](const QRegularExpressionMatch& match, QString& out) {
            bool ok = false;
            const int id = match.capturedView(1).toInt(&ok);
            if (ok && id <= 163) {
                ++removed;
            } else {
                ++kept;
                out.append(match.capturedView());
            }
        });
    if (removed == 0) {
        return xml;
    }
    QString result = replaceEach(*pruned, numberFormatCount(),
                                 [kept](const QRegularExpressionMatch&, QString& out) {
                                     out.append(u"<numFmts count=\"");
                                     out.append(QString::number(kept));
                                     out.append(u'"');
                                 })
                         .value_or(*pruned);
    if (kept == 0) {
        result = removeAll(result, emptyNumberFormatList());
    }
    return result;
}

QByteArray sanitizeXlsxBytesForImport(const QByteArray& bytes, vxlsx::ZipReadLimits limits) {
    vxlsx::ZipPackage package(bytes, limits);
    const QStringList sharedStrings = _readSharedStringsFromArchive(package);

    QVector<vxlsx::ZipReplacement> replacements;
    const QVector<vxlsx::ZipEntry>& entries = package.entries();
    for (int i = 0; i < entries.size(); ++i) {
        const vxlsx::ZipEntry& entry = entries.at(i);
        if (!entry.isFile) {
            continue;
        }
        const QString name = QString(entry.name).replace(u'\\', u'/');
        const bool styles = name.endsWith(u"styles.xml");
        const bool worksheet = !styles && name.contains(u"/worksheets/") && name.endsWith(u".xml");
        if (!styles && !worksheet) {
            continue;
        }
        if (styles) {
            const QString text = vxlsx::decodeUtf8Strict(package.read(i), entry.name);
            const QString repaired = sanitizeStylesXml(text);
            if (repaired != text) {
                replacements.append({i, repaired.toUtf8()});
            }
            continue;
        }
        // The repairs of sanitizeWorksheetXml, on the entry's bytes: a sheet runs to tens of
        // megabytes, and decoding it and searching the text cost most of an import's reading.
        // Shared-string cells the list resolves keep their reference: the reader resolves it
        // to the same text, whereas writing a long text into every cell that names it makes
        // the sheet's entry many times larger (past the read caps, for a workbook of a few
        // hundred kilobytes).
        if (std::optional<QByteArray> repaired = repairWorksheetBytesKeepingReferences(
                package.read(i), sharedStrings.size(), entry.name)) {
            replacements.append({i, std::move(*repaired)});
        }
    }
    if (replacements.isEmpty()) {
        return bytes;
    }
    QByteArray rewritten = vxlsx::rewriteZipPackage(bytes, replacements);
    return rewritten.isEmpty() ? bytes : rewritten;
}

void assertImportSheetWithinLimits(int columnCount, int rowCount) {
    if (rowCount > excelimport::kMaxSheetRows || columnCount > excelimport::kMaxSheetColumns) {
        throw RuleError(excelimport::sheetTooLarge(rowCount, columnCount));
    }
    if (qint64(rowCount) * qint64(columnCount) > excelimport::kMaxSheetCells) {
        throw RuleError(excelimport::kTooMuchData);
    }
}
