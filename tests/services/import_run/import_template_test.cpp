/*
 * Imports the program's own import template from start to finish. The service builds the template
 * bytes, a Python script fills them from JSON rows, and the result goes through preview, dry run
 * and import using the settings the preview suggests. The fixture seeds fully populated families
 * and snapshots them and their persons before the import. Afterwards it compares each one whole,
 * so a blank template cell that overwrote a stored value shows up as a difference. Tests build
 * rows with templateRow, pass them to filledTemplate or read a ready-made fixture with fileAt, and
 * then call importAsTheScreenDoes.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/services/import_run/import_run_fixture.h"

namespace {

// The template's columns, in its order.
enum TemplateColumn {
    kHeadName,
    kHeadId,
    kPhone,
    kAltPhone,
    // kTemplateColumns is pinned to 20 rather than following the named columns, which take indexes
    // 0 to 3; it is the width templateRow pads every row to.
    kTemplateColumns = 20,
};

// A template row: the given cells, every other one blank.
QJsonArray templateRow(const QHash<int, QJsonValue>& cells) {
    // Builds exactly kTemplateColumns cells, and any index missing from cells becomes JSON null:
    // {kHeadName, kPhone} gives [name, null, phone, null] followed by sixteen more nulls. Keys of
    // 20 or more never reach the row.
    QJsonArray row;
    for (int column = 0; column < kTemplateColumns; ++column) {
        row.append(cells.value(column, QJsonValue::Null));
    }
    return row;
}

// The program's own template, filled in by openpyxl and imported as the screen does it: the
// detected header row, the suggested mapping, the sheet shown, the default mode.
class TemplateImport : public ImportRunTest {
  protected:
    // Writes the service's template bytes to template.xlsx, overwriting it on each call, then runs
    // the fill script on it with the rows as compact JSON and reads back the script's output. The
    // counter gives each output a new name: filled-1.xlsx, filled-2.xlsx, and so on. The checks
    // are EXPECTs, so a failed open, a timeout or a non-zero exit is reported with the script's
    // stderr, and the method still goes on to read whatever is at outPath.
    PickedExcelFile filledTemplate(const QJsonArray& rows) {
        const QString templatePath = dir_.filePath(QStringLiteral("template.xlsx"));
        const QString outPath = dir_.filePath(QStringLiteral("filled-%1.xlsx").arg(++files_));
        QFile out(templatePath);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(service().buildImportTemplateFileBytes());
        out.close();
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(VELMORA_FILL_IMPORT_TEMPLATE_SCRIPT), templatePath, outPath,
             QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
        // Waits up to 60000 ms; waitForFinished returns false if the script runs longer.
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return fileAt(outPath);
    }

    // Reads the whole file into a PickedExcelFile whose second member is null; an unreadable path
    // is reported and yields empty bytes.
    static PickedExcelFile fileAt(const QString& path) {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        return PickedExcelFile{in.readAll(), nullptr};
    }

    struct Outcome {
        ExcelImportDryRunSummary dryRun;
        ExcelImportReport report;
        ExcelColumnMapping mapping;
    };
    // Uses the preview unchanged: its suggested mapping, header row index and selected sheet feed
    // both the dry run and the import, in upsert mode. The dry run is awaited first, so its counts
    // describe the database before the import writes anything. The import gets a fresh
    // cancellation object that nothing cancels, and its await has a limit of 20000.
    Outcome importAsTheScreenDoes(const PickedExcelFile& file) {
        const ExcelSheetPreview preview = service().preview(file);
        Outcome o;
        o.mapping = preview.suggestedMapping;
        o.dryRun = await(service().dryRunImport(preview.suggestedMapping, file,
                                                preview.headerRowIndex, ExcelImportMode::upsert,
                                                preview.selectedSheetName));
        o.report = testsupport::await(
            service().importFile(std::make_shared<ImportCancellation>(), preview.suggestedMapping,
                                 file, preview.headerRowIndex, ExcelImportMode::upsert, {},
                                 preview.selectedSheetName),
            20000);
        return o;
    }

    // A registered family with a value in every column the template can update, a head with
    // gender and marital status and a spouse.
    qint64 fullFamily(const QString& headId, const QString& headName) {
        // The same draft goes first to createFamilyOnly, which gives the id, and then to
        // updateFamily under that id.
        FamilyDraft d = familyDraft(headName, headId);
        d.phone = QStringLiteral("0599000000");
        d.altPhone = QStringLiteral("0568000000");
        d.housingStatus = QStringLiteral("خيمة جاهزة");
        d.accommodationStatus = QStringLiteral("نازح");
        d.workStatus = QStringLiteral("يعمل");
        d.typeWork = QStringLiteral("بناء");
        d.campName = QStringLiteral("مخيم الأمل");
        d.representativeName = QStringLiteral("أبو سالم");
        d.preDisplacementAddress = QStringLiteral("حي الشجاعية");
        d.postDisplacementAddress = QStringLiteral("المواصي");
        d.notes = QStringLiteral("أسرة كبيرة");
        const qint64 id = await(repo().createFamilyOnly(d));
        await(repo().updateFamily(d, id));
        PersonDraft head = personDraft(headName, headId, true);
        head.gender = QStringLiteral("ذكر");
        head.maritalStatus = QStringLiteral("متزوج/ة");
        head.birthDate = QStringLiteral("1980-02-03");
        await(repo().savePerson(head, id));
        // The spouse's id is the head's plus 50000000, so 700000001 gives 750000001; for the five
        // seeded families it never equals a head id from headIdOf.
        PersonDraft spouse = personDraft(QStringLiteral("زوجة ") + headName,
                                         QString::number(headId.toLongLong() + 50000000));
        spouse.relationToHead = QStringLiteral("زوج/زوجة");
        spouse.gender = QStringLiteral("أنثى");
        await(repo().savePerson(spouse, id));
        return id;
    }

    // i = 0 gives id 700000001 and name number 1, so ids and names line up with rows a test builds
    // from the same i.
    static QString headIdOf(int i) { return QString::number(700000001 + i); }
    static QString headNameOf(int i) { return QStringLiteral("رب الأسرة %1").arg(i + 1); }

    // The five families an update sheet names, by head id.
    void seedFive() {
        for (int i = 0; i < 5; ++i) {
            // Snapshots each family and its persons right after creating it, so both lists share
            // their indexes with families_.
            families_ << fullFamily(headIdOf(i), headNameOf(i));
            familiesBefore_ << family(families_.last());
            personsBefore_ << persons(families_.last());
        }
    }

    // Each of the five families holds what it held, with the phone the sheet gave.
    void expectOnlyThePhonesChanged(const QStringList& phones) {
        // phones needs at least as many entries as families_, in the same order; every field other
        // than phone, and every person, must equal the snapshot.
        for (int i = 0; i < families_.size(); ++i) {
            Family expected = familiesBefore_.at(i);
            expected.phone = phones.at(i);
            EXPECT_EQ(family(families_.at(i)), expected) << i;
            EXPECT_EQ(persons(families_.at(i)), personsBefore_.at(i)) << i;
        }
    }

    // Filled by seedFive: entry i is the family whose head id is headIdOf(i).
    QVector<qint64> families_;
    QVector<Family> familiesBefore_;
    QVector<QVector<Person>> personsBefore_;

  private:
    // Holds template.xlsx and every filled copy; files_ counts the copies for their names.
    QTemporaryDir dir_;
    int files_ = 0;
};

}  // namespace

TEST_F(TemplateImport, AnUpdateWritesTheGivenPhoneAndKeepsEveryValueItsBlankCellsDoNotGive) {
    seedFive();
    QJsonArray rows;
    QStringList corrected;
    for (int i = 0; i < 5; ++i) {
        // Gives phones 0598000001 to 0598000005, one per family, each different from the seeded
        // 0599000000.
        corrected << QStringLiteral("059800000%1").arg(i + 1);
        // Only name, id and phone are filled; the other seventeen cells are null.
        rows.append(templateRow({{kHeadName, headNameOf(i)},
                                 {kHeadId, headIdOf(i)},
                                 {kPhone, corrected.last()}}));
    }
    const Outcome o = importAsTheScreenDoes(filledTemplate(rows));
    // Each of these fields is mapped while its cells are blank, so the import must leave the
    // seeded values alone.
    for (const ImportField field :
         {ImportField::altPhone, ImportField::headGender, ImportField::headMaritalStatus,
          ImportField::spouseName, ImportField::spouseId, ImportField::preAddress,
          ImportField::postAddress, ImportField::campName, ImportField::housingStatus,
          ImportField::accommodationStatus, ImportField::workStatus, ImportField::typeWork,
          ImportField::membersCount, ImportField::representativeName, ImportField::familyNotes}) {
        EXPECT_TRUE(o.mapping.contains(field))
            << importFieldKey(field).toStdString()
            << ": the template's column is mapped, its cells are blank";
    }
    // All five head ids already exist, so the dry run counts five updates and no creations.
    EXPECT_EQ(o.dryRun.toUpdate, 5);
    EXPECT_EQ(o.dryRun.toCreate, 0);
    EXPECT_EQ(o.report.updated, 5);
    EXPECT_TRUE(o.report.errorRows.isEmpty());
    expectOnlyThePhonesChanged(corrected);
}

// Phones a spreadsheet kept as numbers, on new families (and one update): a local mobile number
// of nine digits gets its "0" back; every other value is stored as it comes.
TEST_F(TemplateImport, APhoneStoredAsANumberGetsItsLeadingZeroBack) {
    struct Case {
        QJsonValue phone;
        QJsonValue altPhone;
        std::optional<QString> storedPhone;
        std::optional<QString> storedAltPhone;
    };
    // Each case gives the two phone cells and the values the family must end up with; nullopt
    // means no alt phone is stored. Nine-digit values starting with 5 gain a 0 (599123456 becomes
    // 0599123456), whether written as a number, as ASCII text or in Arabic-Indic digits. Ten,
    // eight or twelve digits, nine digits starting with another digit, a value that already has
    // its 0, and text with a space are kept as given.
    const Case cases[] = {
        {599123456, 598765432, QStringLiteral("0599123456"), QStringLiteral("0598765432")},
        {QStringLiteral("599111333"), QStringLiteral("٥٩٨١١١٣٣٣"), QStringLiteral("0599111333"),
         QStringLiteral("0598111333")},
        {QStringLiteral("0599222333"), QJsonValue::Null, QStringLiteral("0599222333"),
         std::nullopt},
        {5991234567LL, 59912345, QStringLiteral("5991234567"), QStringLiteral("59912345")},
        {123456789, 499123456, QStringLiteral("123456789"), QStringLiteral("499123456")},
        {970599123456LL, QStringLiteral("5991 2345"), QStringLiteral("970599123456"),
         QStringLiteral("5991 2345")},
    };
    // This family is already registered under 800000000; its row below carries the number
    // 597000111 and is the import's one update.
    const qint64 existing = familyWithHead(QStringLiteral("800000000"));
    QJsonArray rows;
    rows.append(templateRow({{kHeadName, QStringLiteral("رب الأسرة")},
                             {kHeadId, 800000000},
                             {kPhone, 597000111}}));
    int i = 0;
    for (const Case& c : cases) {
        // Case i becomes a new family with head id 800000001 + i, written as a number rather than
        // text.
        rows.append(templateRow({{kHeadName, QStringLiteral("أسرة %1").arg(i)},
                                 {kHeadId, 800000001 + i},
                                 {kPhone, c.phone},
                                 {kAltPhone, c.altPhone}}));
        ++i;
    }
    const Outcome o = importAsTheScreenDoes(filledTemplate(rows));
    // Every case row creates a family, six in all, and only the first row updates one.
    EXPECT_EQ(o.report.created, int(std::size(cases)));
    EXPECT_EQ(o.report.updated, 1);
    // The update restores the 0 as well: 597000111 is stored as 0597000111.
    EXPECT_EQ(family(existing).phone, QStringLiteral("0597000111"));
    // Restarts the counter so each case is looked up by the head id it was written with.
    i = 0;
    for (const Case& c : cases) {
        const Family f = family(familyIdOf(QString::number(800000001 + i)));
        EXPECT_EQ(f.phone, c.storedPhone) << i;
        EXPECT_EQ(f.altPhone, c.storedAltPhone) << i;
        ++i;
    }
}

// The same update from the fixture the template became in LibreOffice Calc (ids and phones
// typed as numbers): tests/fixtures/xlsx/README.md says how it was made.
TEST_F(TemplateImport, TheTemplateResavedByLibreOfficeUpdatesOnlyTheGivenPhones) {
    seedFive();
    // Reads the file straight from the fixtures instead of building it with filledTemplate; its
    // phones are expected in the order seedFive creates the families.
    const Outcome o = importAsTheScreenDoes(
        fileAt(QStringLiteral(VELMORA_XLSX_FIXTURES "/libreoffice_template_update.xlsx")));
    EXPECT_EQ(o.dryRun.toUpdate, 5);
    EXPECT_EQ(o.report.updated, 5);
    EXPECT_TRUE(o.report.errorRows.isEmpty());
    expectOnlyThePhonesChanged({QStringLiteral("0598000001"), QStringLiteral("0598000002"),
                                QStringLiteral("0598000003"), QStringLiteral("0598000004"),
                                QStringLiteral("0598000005")});
}
