/*
 * Builds the families workbook and the aid workbook as xlsx bytes, and hands them to a save-path
 * picker. Each public export first checks its arguments and builds its column plan on the calling
 * thread, returning a failed future instead of throwing. The families export then reads persons
 * and families inside one database unit of work and writes each family's row as it arrives. The
 * aid export reads only the persons of the given rows' families, then writes and packs on a worker
 * thread. Writer failures reach callers as RuleError with one generic message, except over-long
 * texts, which name their column and family.
 */
#include "src/services/excel_export_service.h"

#include <QPromise>
#include <algorithm>
#include <cmath>

#include "platform/sqlite/row_view.h"
#include "platform/sqlite/session.h"
#include "src/core/errors/rule_error.h"
#include "src/core/utils/arabic_fold.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/dao/aid_target_dao.h"
#include "src/data/local/db/queries/id_list_json.h"
#include "src/services/excel_arabic_sheet_styles.h"

using vxlsx::XlsxValue;
using vxlsx::XlsxWriter;

namespace {

const QString kYes = QStringLiteral("نعم");
const QString kNo = QStringLiteral("لا");
const QString kNothingSelected = QStringLiteral("اختر عمودًا واحدًا على الأقل للتصدير.");
const QString kWriterProducedNothing = QStringLiteral("تعذر توليد ملف Excel.");

// A future that has already finished with `error`, so a failed check reaches the caller through
// the same future as any later failure.
template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

// An absent value becomes an empty cell.
QString text(const std::optional<QString>& value) {
    return value.value_or(QString());
}

QString yesNo(bool value) {
    return value ? kYes : kNo;
}

// Zero-pads to width 2 in base 10: 7 gives "07", 12 stays "12".
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The last four family headers (positions 27 to 30), which describe one matched person. Group 1
// keeps them as they are; group 2 or more gets a space and its number, so group 3 appends " 3" to
// each of the four.
QStringList matchHeaders(int group) {
    QStringList headers = ExcelExportService::familyColumnHeaders().mid(27, 4);
    if (group >= 2) {
        for (QString& header : headers) {
            header += QLatin1Char(' ') + QString::number(group);
        }
    }
    return headers;
}

}  // namespace

ExcelExportService::ExcelExportService(std::shared_ptr<AppDatabase> database,
                                       AppProfilePrefs profile, ExcelSaveDialogs dialogs,
                                       ExcelClock clock)
    : _database(std::move(database)),
      _profile(std::move(profile)),
      _dialogs(std::move(dialogs)),
      _clock(std::move(clock)) {}

// Built once on first use. The first 27 entries follow the order of the cells _appendFamilyCells
// appends, and the last four are the per-match columns that matchHeaders repeats.
const QStringList& ExcelExportService::familyColumnHeaders() {
    static const QStringList headers = {
        QStringLiteral("اسم رب الأسرة"),
        QStringLiteral("هوية رب الأسرة"),
        QStringLiteral("اسم المندوب"),
        QStringLiteral("المخيم المسجل"),
        QStringLiteral("اسم الجوال"),
        QStringLiteral("مخيم العائلة"),
        QStringLiteral("رقم الهاتف"),
        QStringLiteral("رقم هاتف بديل"),
        QStringLiteral("تاريخ ميلاد رب الأسرة"),
        QStringLiteral("جنس رب الأسرة"),
        QStringLiteral("الحالة الاجتماعية"),
        QStringLiteral("عدد الأفراد"),
        QStringLiteral("يوجد حامل"),
        QStringLiteral("يوجد أيتام"),
        QStringLiteral("يوجد إصابات حرب"),
        QStringLiteral("يوجد أمراض مزمنة"),
        QStringLiteral("حالة السكن"),
        QStringLiteral("عدد مساعدات المخيم"),
        QStringLiteral("نوع الدعم"),
        QStringLiteral("صلة القرابة (رب الأسرة)"),
        QStringLiteral("أمراض مزمنة (رب الأسرة)"),
        QStringLiteral("اسم الزوج/الزوجة"),
        QStringLiteral("هوية الزوج/الزوجة"),
        QStringLiteral("تاريخ ميلاد الزوج/الزوجة"),
        QStringLiteral("جنس الزوج/الزوجة"),
        QStringLiteral("صلة القرابة (الزوج/الزوجة)"),
        QStringLiteral("أمراض مزمنة (الزوج/الزوجة)"),
        QStringLiteral("اسم الفرد المطابق للفلترة"),
        QStringLiteral("هوية الفرد المطابق للفلترة"),
        QStringLiteral("عمر الفرد المطابق للفلترة"),
        QStringLiteral("صلة قرابة الفرد المطابق"),
    };
    return headers;
}

// Built once on first use. The order matches the 17 cells exportAidScopeToBytes appends for each
// row.
const QStringList& ExcelExportService::aidColumnHeaders() {
    static const QStringList headers = {
        QStringLiteral("نوع المساعدة"),
        QStringLiteral("تاريخ المساعدة"),
        QStringLiteral("اسم رب الأسرة"),
        QStringLiteral("هوية رب الأسرة"),
        QStringLiteral("اسم الزوجة (الفرد الثاني)"),
        QStringLiteral("هوية الزوجة (الفرد الثاني)"),
        QStringLiteral("رقم جوال العائلة"),
        QStringLiteral("رقم جوال بديل"),
        QStringLiteral("الحالة الاجتماعية (رب الأسرة)"),
        QStringLiteral("حالة السكن"),
        QStringLiteral("اسم المخيم"),
        QStringLiteral("اسم المندوب"),
        QStringLiteral("استلام المساعدة"),
        QStringLiteral("دفع الرسوم"),
        QStringLiteral("قيمة الرسوم"),
        QStringLiteral("عدد الأفراد"),
        QStringLiteral("ملاحظات"),
    };
    return headers;
}

// Reads the clock once, so all fields come from the same instant. The layout is year, slash,
// zero-padded month, slash, zero-padded day, a space, then zero-padded hour, a colon and minute.
QString ExcelExportService::_arabicExportTimestamp() const {
    const QDateTime now = _clock();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::number(d.year()) + QLatin1Char('/') + twoDigits(d.month()) + QLatin1Char('/') +
           twoDigits(d.day()) + QLatin1Char(' ') + twoDigits(t.hour()) + QLatin1Char(':') +
           twoDigits(t.minute());
}

// Minute resolution, like the title stamp, but with '-' and '_' where the title uses '/' and ':'.
// Those two characters cannot appear in a file name on common file systems.
QString ExcelExportService::suggestedArabicFamilyFileName() const {
    const QDateTime now = _clock();
    const QDate d = now.date();
    const QTime t = now.time();
    return QStringLiteral("تصدير_العائلات_") + QString::number(d.year()) + QLatin1Char('-') +
           twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day()) + QLatin1Char('_') +
           twoDigits(t.hour()) + QLatin1Char('-') + twoDigits(t.minute()) + QStringLiteral(".xlsx");
}

// Both name parts go through cleanExcelFileNamePart. The date is passed through clampDate10, as in
// the aid sheet's title, so the file name and the sheet show the same date.
QString ExcelExportService::suggestedArabicAidFileName(const AidType& aidType,
                                                       const QString& date) {
    // A name that cleans down to blank falls back to the fixed word below, so the name never has
    // an empty part.
    QString name = cleanExcelFileNamePart(aidType.name.trimmed());
    if (name.trimmed().isEmpty()) {
        name = QStringLiteral("مساعدة");
    }
    return QStringLiteral("تصدير_مساعدة_") + name + QLatin1Char('_') +
           cleanExcelFileNamePart(AidTargetDao::clampDate10(date)) + QStringLiteral(".xlsx");
}

namespace {

// The columns the exports read, by position: the whole rows of 60,000 persons cost as much
// to read as the workbook costs to write.
constexpr const char* kFamilyColumns =
    "\"id\", \"head_name\", \"head_id\", \"phone\", \"alt_phone\", \"members_count\", "
    "\"camp_support_count\", \"housing_status\", \"CampName\", \"support_type\"";
// Read by position: PersonColumn below must list these columns in the same order.
constexpr const char* kPersonColumns =
    "\"family_id\", \"name\", \"national_id\", \"birth_date\", \"gender\", "
    "\"relation_to_head\", \"marital_status\", \"is_head\", \"has_chronic_disease\", "
    "\"has_war_injury\", \"is_pregnant\"";

// Indexes into kPersonColumns. Adding, removing or moving a column needs the same change in both
// places.
enum PersonColumn {
    kPersonFamilyId,
    kPersonName,
    kPersonNationalId,
    kPersonBirthDate,
    kPersonGender,
    kPersonRelation,
    kPersonMaritalStatus,
    kPersonIsHead,
    kPersonChronicDisease,
    kPersonWarInjury,
    kPersonPregnant,
};

// Positions 0 to 9 follow kFamilyColumns in order.
Family exportedFamily(const vsql::RowView& row) {
    Family family;
    family.id = row.toInt(0);
    family.headName = row.toText(1);
    family.headId = row.toText(2);
    family.phone = row.optionalText(3);
    family.altPhone = row.optionalText(4);
    family.membersCount = row.toInt(5);
    family.campSupportCount = row.toInt(6);
    family.housingStatus = row.optionalText(7);
    family.campName = row.optionalText(8);
    family.supportType = row.optionalText(9);
    return family;
}

// SQL NULL and an empty text both become an empty QString, so MemberCells never tells them apart.
QString textOrEmpty(const vsql::RowView& row, int column) {
    return row.isNull(column) ? QString() : row.toText(column);
}

}  // namespace

// With no ids, reads every family. Otherwise the ids go as one JSON array bound to a single
// parameter and expanded by json_each, so any number of ids binds as one value. In both cases
// families come in descending id order.
void ExcelExportService::_loadFamilies(vsql::Session& session, const QVector<qint64>& ids,
                                       const std::function<void(const Family&)>& onFamily) {
    const QString select =
        QStringLiteral("SELECT %1 FROM \"Family\"").arg(QLatin1String(kFamilyColumns));
    const auto add = [&onFamily](const vsql::RowView& row) {
        onFamily(exportedFamily(row));
    };
    if (ids.isEmpty()) {
        session.forEachRow(select + QStringLiteral(" ORDER BY \"id\" DESC"), {}, add);
    } else {
        session.forEachRow(select + QStringLiteral(" WHERE \"id\" IN (SELECT value FROM "
                                                   "json_each(?)) ORDER BY \"id\" DESC"),
                           {idListJson(ids)}, add);
    }
}

// The persons come in id order, which the engine reads without sorting: the first head of a
// family by id, and its first non-head spouse candidate by id, are the ones its members' order
// (heads first, then by id) puts first. Sorting 60,000 rows would cost more than reading them.
ExcelExportService::MembersByFamily ExcelExportService::_loadPersonsByFamilyIds(
    vsql::Session& session, const QVector<qint64>& ids, bool everyFamily) {
    // With no ids and no everyFamily, there is nothing to load, so the query is skipped.
    MembersByFamily found;
    if (ids.isEmpty() && !everyFamily) {
        return found;
    }
    // Listed families get slots in the order of `ids`, before any row is read. A listed family
    // with no persons still has a slot with no head, no spouse and every flag false.
    found.slotOf.reserve(ids.size());
    for (qint64 id : ids) {
        found.slotOf.emplace(id, found.slotOf.size());
    }
    // One FamilyMembers per slot, so a slot value indexes `members` directly.
    found.members.resize(found.slotOf.size());
    const auto cellsOf = [](const vsql::RowView& row) {
        MemberCells cells;
        cells.name = textOrEmpty(row, kPersonName);
        cells.nationalId = textOrEmpty(row, kPersonNationalId);
        cells.birthDate = textOrEmpty(row, kPersonBirthDate);
        cells.gender = textOrEmpty(row, kPersonGender);
        cells.relationToHead = textOrEmpty(row, kPersonRelation);
        cells.maritalStatus = textOrEmpty(row, kPersonMaritalStatus);
        cells.hasChronicDisease = row.toBool(kPersonChronicDisease);
        return cells;
    };
    // A family's persons mostly come one after the other: the last slot is looked at first.
    qint64 lastFamilyId = 0;
    qsizetype lastSlot = -1;
    const auto add = [&](const vsql::RowView& row) {
        const qint64 familyId = row.toInt(kPersonFamilyId);
        // The hash is consulted only on the first row or when the family id changes from the
        // previous row.
        if (lastSlot < 0 || familyId != lastFamilyId) {
            auto slot = found.slotOf.constFind(familyId);
            if (slot == found.slotOf.constEnd()) {
                // Without everyFamily only preassigned slots take rows; a person of any other
                // family is dropped.
                if (!everyFamily) {
                    return;
                }
                // With everyFamily, families get slots in the order their first person appears.
                // The new slot's value is the index of the entry appended next.
                slot = found.slotOf.emplace(familyId, static_cast<qsizetype>(found.members.size()));
                found.members.emplace_back();
            }
            lastFamilyId = familyId;
            lastSlot = slot.value();
        }
        FamilyMembers& family = found.members[static_cast<size_t>(lastSlot)];
        // The flags are ORed over every person of the family, head included.
        family.anyPregnant = family.anyPregnant || row.toBool(kPersonPregnant);
        family.anyWarInjury = family.anyWarInjury || row.toBool(kPersonWarInjury);
        family.anyChronicDisease = family.anyChronicDisease || row.toBool(kPersonChronicDisease);
        // Rows come in id order, so the lowest-id head is kept and later heads only add to the
        // flags.
        if (row.toBool(kPersonIsHead)) {
            if (!family.head) {
                family.head = cellsOf(row);
            }
        } else if (!family.spouse && _isSpouseRelation(row.optionalText(kPersonRelation))) {
            family.spouse = cellsOf(row);
        }
    };
    const QString select =
        QStringLiteral("SELECT %1 FROM \"Person\"").arg(QLatin1String(kPersonColumns));
    const QString order = QStringLiteral(" ORDER BY \"id\"");
    // Every person belongs to a family (the foreign key): the persons of every family need no
    // list of ids.
    if (everyFamily) {
        session.forEachRow(select + order, {}, add);
    } else {
        session.forEachRow(select +
                               QStringLiteral(" WHERE \"family_id\" IN "
                                              "(SELECT value FROM json_each(?))") +
                               order,
                           {idListJson(ids)}, add);
    }
    return found;
}

// 27 fixed headers, then four per group. Three groups give 27 + 12 = 39 headers.
QStringList ExcelExportService::_buildExpandedFamilyHeaders(int groupCount) {
    QStringList headers = familyColumnHeaders().mid(0, 27);
    for (int group = 1; group <= groupCount; ++group) {
        headers += matchHeaders(group);
    }
    return headers;
}

// The longest match list, but at least 1. An empty map, or lists that are all empty, still give
// one group of blank match columns. Lists of sizes 0, 2 and 3 give 3.
int ExcelExportService::_maxMatchesCount(const FilterMatchesByFamily& matches) {
    qsizetype most = 0;
    for (const QVector<FilterMatchPerson>& list : matches) {
        most = std::max(most, list.size());
    }
    return most == 0 ? 1 : static_cast<int>(most);
}

// "زوجة", "الزوج" and "زوج/زوجة" alike.
bool ExcelExportService::_isSpouseRelation(const std::optional<QString>& relation) {
    // The relation is passed through arabicLettersKey before the substring test, so the forms
    // listed above all contain the same letters.
    return arabicLettersKey(text(relation)).contains(u"زوج");
}

// Keeps cells[i] where flags[i] is set and stops at the shorter list. Cells a, b, c with flags
// true, false, true give a, c.
template <class T>
QVector<T> ExcelExportService::_applyMask(const QVector<T>& cells, const QVector<bool>& flags) {
    QVector<T> kept;
    kept.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size() && i < flags.size(); ++i) {
        if (flags.at(i)) {
            kept.append(cells.at(i));
        }
    }
    return kept;
}

XlsxWriter::Sheet ExcelExportService::_retainOnlyNamedSheet(XlsxWriter& writer,
                                                            const QString& sheetName) {
    return ExcelArabicSheetStyles::retainOnlyNamedSheet(writer, sheetName);
}

// A family with no slot gets a static empty entry: no head, no spouse, every flag false. Its cells
// then read as empty or "no". The reference points into `members` or into that static, so it must
// not outlive `members`.
const ExcelExportService::FamilyMembers& ExcelExportService::_membersOf(
    const MembersByFamily& members, qint64 familyId) {
    static const FamilyMembers none;
    const auto slot = members.slotOf.constFind(familyId);
    return slot == members.slotOf.constEnd() ? none
                                             : members.members[static_cast<size_t>(slot.value())];
}

// No fee gives an empty cell. A whole amount has no decimals: 15.0 gives "15", while 12.5 gives
// "12.50".
QString ExcelExportService::_feeText(const AidType& aidType) {
    if (!aidType.hasFee) {
        return {};
    }
    const double fee = aidType.feeAmount;
    return QString::number(fee, 'f', std::trunc(fee) == fee ? 0 : 2);
}

// The cells whose flag is set, packed from column 0. A refused text names its column and its
// family, so the user can find and shorten it.
void ExcelExportService::_writeDataRow(XlsxWriter& writer, XlsxWriter::Sheet sheet, int row,
                                       const QVector<XlsxValue>& cells, const QVector<bool>& flags,
                                       const QStringList& headers, const QString& headId) {
    // Built once and reused for every data cell of every export.
    static const vxlsx::XlsxCellStyle style = ExcelArabicSheetStyles::dataCellStyle();
    // `column` counts written cells only. The headers passed in are already masked with the same
    // flags, so headers[column] is the header above this cell; value() gives an empty text past
    // the end.
    int column = 0;
    for (qsizetype i = 0; i < cells.size() && i < flags.size(); ++i) {
        if (!flags.at(i)) {
            continue;
        }
        try {
            writer.write(sheet, row, column, cells.at(i), style);
        } catch (const vxlsx::XlsxTextTooLongError&) {
            throw RuleError(
                QStringLiteral("نص «%1» أطول من 32767 حرفًا (%2)، ولا تتسع له خلية Excel.")
                    .arg(headers.value(column), QStringLiteral("العائلة ") + headId));
        }
        ++column;
    }
}

// Any other refusal of the writer loses the whole workbook, never a cell.
template <class F>
std::shared_ptr<XlsxWriter> ExcelExportService::_writeRows(F&& build) {
    // Returns the writer through a shared_ptr so it can move from the database callback to the
    // packing continuation.
    try {
        auto writer = std::make_shared<XlsxWriter>();
        build(*writer);
        return writer;
    } catch (const RuleError&) {
        throw;
    } catch (const vxlsx::XlsxWriteError&) {
        throw RuleError(kWriterProducedNothing);
    }
}

// Packing can also fail, and reports the same message as a failed write.
QByteArray ExcelExportService::_bytesOf(XlsxWriter& writer) {
    try {
        return writer.bytes();
    } catch (const vxlsx::XlsxWriteError&) {
        throw RuleError(kWriterProducedNothing);
    }
}

template <class F>
QByteArray ExcelExportService::_encode(F&& build) {
    return _bytesOf(*_writeRows(std::forward<F>(build)));
}

// Everything the families sheet needs besides the database, settled before any query runs. `flags`
// spans every expanded header, `headers` holds only the kept ones, and `groups` is the number of
// four-column match groups.
struct ExcelExportService::FamilyPlan {
    QVector<bool> flags;
    int groups = 1;
    QStringList headers;
    QString title;
    QString camp, delegate, mobile;
    std::optional<FilterMatchesByFamily> matches;
};

// Appends 27 cells in familyColumnHeaders order, then four per group. The head's relation falls
// back to a fixed text when there is no head or its relation is blank.
void ExcelExportService::_appendFamilyCells(const FamilyPlan& plan, const Family& family,
                                            const FamilyMembers& found, QVector<XlsxValue>& cells) {
    const std::optional<MemberCells>& head = found.head;
    const std::optional<MemberCells>& spouse = found.spouse;
    QString headRelation = head ? head->relationToHead.trimmed() : QString();
    if (headRelation.isEmpty()) {
        headRelation = QStringLiteral("رب الأسرة");
    }
    cells << family.headName << family.headId << plan.delegate << plan.camp << plan.mobile
          << text(family.campName) << text(family.phone) << text(family.altPhone)
          << (head ? head->birthDate.trimmed() : QString()) << (head ? head->gender : QString())
          << (head ? head->maritalStatus : QString()) << XlsxValue(family.membersCount)
          << yesNo(found.anyPregnant) << QString() << yesNo(found.anyWarInjury)
          << yesNo(found.anyChronicDisease) << text(family.housingStatus)
          << XlsxValue(family.campSupportCount) << text(family.supportType) << headRelation
          << yesNo(head && head->hasChronicDisease) << (spouse ? spouse->name : QString())
          << (spouse ? spouse->nationalId : QString())
          << (spouse ? spouse->birthDate.trimmed() : QString())
          << (spouse ? spouse->gender : QString()) << (spouse ? spouse->relationToHead : QString())
          << (spouse ? yesNo(spouse->hasChronicDisease) : QString());
    // A family absent from the matches gets an empty list. Groups past its matches are blank, and
    // matches past plan.groups are not shown.
    const QVector<FilterMatchPerson> matches =
        plan.matches ? plan.matches->value(family.id) : QVector<FilterMatchPerson>();
    for (int group = 0; group < plan.groups; ++group) {
        if (group < matches.size()) {
            const FilterMatchPerson& match = matches.at(group);
            cells << match.name << match.nationalId
                  << (match.age ? QString::number(*match.age) : QString())
                  << text(match.relationToHead);
        } else {
            cells << QString() << QString() << QString() << QString();
        }
    }
}

// Each family's row goes to the sheet as the family is read: the workbook never waits on a
// list of every family, and only its packing runs after the unit of work.
void ExcelExportService::_writeFamilySheet(vsql::Session& session, XlsxWriter& writer,
                                           const FamilyPlan& plan, const QVector<qint64>& ids) {
    // Row 0 is the title, merged across the kept columns only. Row 1 holds the headers and data
    // starts at row 2.
    const XlsxWriter::Sheet sheet = _retainOnlyNamedSheet(writer, QStringLiteral("تصدير العائلات"));
    writer.setRightToLeft(sheet);
    ExcelArabicSheetStyles::writeMergedTitleRow(writer, sheet, 0, plan.title,
                                                static_cast<int>(plan.headers.size()));
    ExcelArabicSheetStyles::writeStyledRow(
        writer, sheet, 1, QVector<XlsxValue>(plan.headers.begin(), plan.headers.end()),
        ExcelArabicSheetStyles::columnHeaderCellStyle());
    // With ids given, the persons whose family is in the list are those of the listed families
    // that exist (the foreign key): the same persons as those of the loaded families.
    const MembersByFamily members = _loadPersonsByFamilyIds(session, ids, ids.isEmpty());
    QVector<XlsxValue> cells;
    int row = 2;
    // Rows follow _loadFamilies' descending id order, one per family.
    _loadFamilies(session, ids, [&](const Family& family) {
        cells.clear();
        _appendFamilyCells(plan, family, _membersOf(members, family.id), cells);
        _writeDataRow(writer, sheet, row++, cells, plan.flags, plan.headers, family.headId);
    });
}

QFuture<QByteArray> ExcelExportService::exportFamiliesToBytes(
    std::optional<QVector<qint64>> familyIds, std::optional<QVector<bool>> columnSelection,
    std::optional<FilterMatchesByFamily> filterMatchesByFamilyId) const {
    FamilyPlan plan;
    try {
        // An empty selection counts as no selection, which keeps all 31 columns.
        const bool selected = columnSelection && !columnSelection->isEmpty();
        plan.flags = selected ? *columnSelection : QVector<bool>(kFamilyColumnCount, true);
        // The selection always covers the 31 unexpanded columns, whatever the number of match
        // groups.
        if (plan.flags.size() != kFamilyColumnCount) {
            throw InvalidArgumentError(QStringLiteral("columnSelection يجب أن يكون طوله 31"));
        }
        if (!plan.flags.contains(true)) {
            throw RuleError(kNothingSelected);
        }
        // Only without a selection do the matches widen the sheet; a selection keeps one group, so
        // a family shows only its first match.
        plan.groups =
            selected || !filterMatchesByFamilyId ? 1 : _maxMatchesCount(*filterMatchesByFamilyId);
        const QStringList allHeaders = _buildExpandedFamilyHeaders(plan.groups);
        // The sizes differ only with more than one group, which only happens without a selection:
        // every expanded column is then kept. With three groups, 39 headers get 39 set flags.
        if (allHeaders.size() != plan.flags.size()) {
            plan.flags = QVector<bool>(allHeaders.size(), true);
        }
        plan.headers = _applyMask(allHeaders, plan.flags);
        plan.title = QStringLiteral("تصدير بيانات العائلات — ") + _arabicExportTimestamp();
        plan.camp = text(_profile.getCampName());
        plan.delegate = text(_profile.getDelegateName());
        plan.mobile = text(_profile.getMobileName());
        plan.matches = std::move(filterMatchesByFamilyId);
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    // No ids, or an empty list, means every family.
    const QVector<qint64> ids = familyIds.value_or(QVector<qint64>());
    // ids and plan are captured by value because the callback runs later on the connection. The
    // whole sheet is written inside that callback, and only the bytes are packed afterwards on a
    // worker thread.
    QFuture<std::shared_ptr<XlsxWriter>> written =
        _database->connection().run<std::shared_ptr<XlsxWriter>>([ids, plan = std::move(plan)](
                                                                     vsql::Session& s) {
            return _writeRows([&](XlsxWriter& writer) { _writeFamilySheet(s, writer, plan, ids); });
        });
    return written.then(QtFuture::Launch::Async, [](const std::shared_ptr<XlsxWriter>& writer) {
        return _bytesOf(*writer);
    });
}

QFuture<std::optional<QString>> ExcelExportService::saveExportWithPicker(
    QObject* context, std::optional<QVector<qint64>> familyIds,
    std::optional<QVector<bool>> columnSelection,
    std::optional<FilterMatchesByFamily> filterMatchesByFamilyId) const {
    // The export starts here, before the picker callback is handed to saveBuiltExcelWorkbook.
    QFuture<QByteArray> build = exportFamiliesToBytes(
        std::move(familyIds), std::move(columnSelection), std::move(filterMatchesByFamilyId));
    // The service is copied into the callback, so the callback holds its own dialogs and clock for
    // the suggested name.
    return saveBuiltExcelWorkbook(build, context, [service = *this, context] {
        return pickExcelSavePath(service._dialogs, context, QStringLiteral("حفظ تصدير العائلات"),
                                 service.suggestedArabicFamilyFileName());
    });
}

QFuture<QByteArray> ExcelExportService::exportAidScopeToBytes(
    const QString& aidDate, const AidType& aidType, const QVector<bool>& columnFlags,
    const QVector<ScopedFamilyAidStatus>& rows) const {
    QVector<bool> flags;
    QString date;
    try {
        // An empty list means all 17 columns; any other list must have exactly 17 flags and at
        // least one set.
        flags = columnFlags.isEmpty() ? QVector<bool>(kAidColumnCount, true) : columnFlags;
        if (flags.size() != kAidColumnCount) {
            throw InvalidArgumentError(QStringLiteral("columnSelection يجب أن يكون طوله 17"));
        }
        if (!flags.contains(true)) {
            throw RuleError(kNothingSelected);
        }
        if (rows.isEmpty()) {
            throw RuleError(QStringLiteral("لا توجد صفوف للتصدير."));
        }
        // Clamped once and used for both the title and the date column.
        date = AidTargetDao::clampDate10(aidDate);
    } catch (...) {
        return failedFuture<QByteArray>(std::current_exception());
    }
    // Family ids in row order. everyFamily is false, so only these families' persons are read.
    QVector<qint64> ids;
    ids.reserve(rows.size());
    for (const ScopedFamilyAidStatus& row : rows) {
        ids.append(row.family.id);
    }
    QFuture<MembersByFamily> load = _database->connection().run<MembersByFamily>(
        [ids](vsql::Session& s) { return _loadPersonsByFamilyIds(s, ids, false); });
    // Everything is captured by value because the continuation runs on another thread after this
    // call has returned.
    return load.then(QtFuture::Launch::Async, [flags, date, aidType,
                                               rows](const MembersByFamily& members) {
        return _encode([&](XlsxWriter& writer) {
            const XlsxWriter::Sheet sheet =
                _retainOnlyNamedSheet(writer, QStringLiteral("بيانات المساعدة"));
            writer.setRightToLeft(sheet);
            const QStringList& all = aidColumnHeaders();
            const QStringList headers = _applyMask(all, flags);
            const QString title = QStringLiteral("تصدير المساعدات — ") + aidType.name +
                                  QStringLiteral(" — تاريخ ") + date;
            ExcelArabicSheetStyles::writeMergedTitleRow(writer, sheet, 0, title,
                                                        static_cast<int>(headers.size()));
            ExcelArabicSheetStyles::writeStyledRow(
                writer, sheet, 1, QVector<XlsxValue>(headers.begin(), headers.end()),
                ExcelArabicSheetStyles::columnHeaderCellStyle());
            // Same for every row, so it is formatted once.
            const QString fee = _feeText(aidType);
            QVector<XlsxValue> cells;
            // Rows are written at i + 2 in the given order, under the title and header rows.
            for (int i = 0; i < rows.size(); ++i) {
                const ScopedFamilyAidStatus& row = rows.at(i);
                const Family& family = row.family;
                const FamilyMembers& found = _membersOf(members, family.id);
                const std::optional<MemberCells>& head = found.head;
                const std::optional<MemberCells>& spouse = found.spouse;
                cells.clear();
                cells << aidType.name << date << family.headName << family.headId
                      << (spouse ? spouse->name : QString())
                      << (spouse ? spouse->nationalId : QString()) << text(family.phone)
                      << text(family.altPhone) << (head ? head->maritalStatus : QString())
                      << text(family.housingStatus) << text(family.campName)
                      << text(family.representativeName) << yesNo(row.received) << yesNo(row.paid)
                      << fee << XlsxValue(family.membersCount) << text(family.notes);
                _writeDataRow(writer, sheet, i + 2, cells, flags, headers, family.headId);
            }
        });
    });
}

QFuture<std::optional<QString>> ExcelExportService::saveAidExportWithPicker(
    const QString& aidDate, const AidType& aidType, const QVector<bool>& columnFlags,
    QObject* context, const QVector<ScopedFamilyAidStatus>& rows) const {
    QFuture<QByteArray> build = exportAidScopeToBytes(aidDate, aidType, columnFlags, rows);
    // Copies of the dialogs, the aid type and the raw date go into the callback. The suggested
    // name clamps the date the same way the sheet does.
    return saveBuiltExcelWorkbook(build, context, [dialogs = _dialogs, context, aidType, aidDate] {
        return pickExcelSavePath(dialogs, context, QStringLiteral("حفظ تصدير المساعدات"),
                                 suggestedArabicAidFileName(aidType, aidDate));
    });
}
