/*
 * Checks the import field table, and that an import writes every field. The table must give each
 * field one fixed key, one label and a target no other field shares. A sheet with a column per
 * field must store each cell when the family is created and, with new values from a second round,
 * when it is updated. cellOf gives a field's cell for a round, storedOf reads back where the
 * register put it, and the fixture compares the two field by field.
 */
#include "tests/services/import_run/import_run_fixture.h"

namespace {

// A value for each field's cell, different from one import to the next.
QString cellOf(ImportField field, int round) {
    switch (field) {
        case ImportField::headId:
            // The head id stays the same on every round, so the second import finds and updates
            // the family the first one made, and stored() looks the family up by this id.
            return QStringLiteral("400000001");
        case ImportField::spouseId:
            // The same member on every round: a new id would be a new member.
            return QStringLiteral("400000011");
        case ImportField::phone:
            // Round 1 gives 0599000001 and round 2 gives 0599000002.
            return QStringLiteral("059900000%1").arg(round);
        case ImportField::altPhone:
            return QStringLiteral("059800000%1").arg(round);
        case ImportField::membersCount:
            // Round 1 stores 5 members and round 2 stores 6.
            return QString::number(4 + round);
        case ImportField::headGender:
            // Only rounds 1 and 2 run, so any round other than 1 takes the second value.
            return round == 1 ? QStringLiteral("ذكر") : QStringLiteral("أنثى");
        case ImportField::headMaritalStatus:
            return round == 1 ? QStringLiteral("متزوج") : QStringLiteral("أرمل");
        default:
            // Every other field takes its label followed by the round number, so each round's text
            // differs from the last.
            return importFieldInfo(field).label + QStringLiteral(" %1").arg(round);
    }
}

struct Stored {
    Family family;
    Person head;
    Person spouse;
};

// Where the register keeps what the field's column gave.
QString storedOf(ImportField field, const Stored& s) {
    // An absent value reads as <null>, a text no cell gives, so a field left unwritten fails the
    // comparison.
    const auto text = [](const OptionalText& value) {
        return value.value_or(QStringLiteral("<null>"));
    };
    switch (field) {
        case ImportField::headName:
            // The head's name and id are kept on both the family and the head person; a mismatch
            // reads as <differs>, which can never equal the cell.
            return s.family.headName == s.head.name ? s.head.name : QStringLiteral("<differs>");
        case ImportField::headId:
            return s.family.headId == s.head.nationalId ? s.head.nationalId
                                                        : QStringLiteral("<differs>");
        case ImportField::phone:
            return text(s.family.phone);
        case ImportField::altPhone:
            return text(s.family.altPhone);
        case ImportField::housingStatus:
            return text(s.family.housingStatus);
        case ImportField::accommodationStatus:
            return text(s.family.accommodationStatus);
        case ImportField::workStatus:
            return text(s.family.workStatus);
        case ImportField::typeWork:
            return text(s.family.typeWork);
        case ImportField::campName:
            return text(s.family.campName);
        case ImportField::preAddress:
            return text(s.family.preDisplacementAddress);
        case ImportField::postAddress:
            return text(s.family.postDisplacementAddress);
        case ImportField::familyNotes:
            return text(s.family.notes);
        case ImportField::spouseName:
            return s.spouse.name;
        case ImportField::spouseId:
            return s.spouse.nationalId;
        case ImportField::headGender:
            return text(s.head.gender);
        case ImportField::headMaritalStatus:
            return text(s.head.maritalStatus);
        case ImportField::membersCount:
            return QString::number(s.family.membersCount);
        case ImportField::representativeName:
            return text(s.family.representativeName);
    }
    // Reached only for a field value outside the cases above.
    return {};
}

class ImportFieldWrites : public ImportRunTest {
  protected:
    // A sheet with a column for every field, headed by the field's label, and one family.
    static PickedExcelFile everyFieldSheet(int round) {
        QStringList labels;
        QStringList cells;
        for (const ImportFieldInfo& info : importFields()) {
            labels << info.label;
            cells << cellOf(info.field, round);
        }
        return sheetFile({row(cells)}, labels);
    }

    static ExcelColumnMapping everyFieldMapping() {
        ExcelColumnMapping mapping;
        int column = 0;
        for (const ImportFieldInfo& info : importFields()) {
            // Columns follow the table's order, the same order in which everyFieldSheet lays out
            // its labels and cells.
            mapping.insert(info.field, column++);
        }
        return mapping;
    }

    Stored stored() {
        Stored s;
        const qint64 id = familyIdOf(QStringLiteral("400000001"));
        s.family = family(id);
        // The head goes to head and any other person to spouse; if there were more than one other
        // person, the last one read would be kept.
        for (const Person& p : persons(id)) {
            (p.isHead ? s.head : s.spouse) = p;
        }
        return s;
    }

    void expectEveryFieldStored(int round) {
        const Stored s = stored();
        for (const ImportFieldInfo& info : importFields()) {
            // The field's key names the failing field in the message.
            EXPECT_EQ(storedOf(info.field, s), cellOf(info.field, round)) << info.key.toStdString();
        }
    }
};

}  // namespace

// The names under which the fields are known outside the program's code: a key written
// differently would leave its column out of every mapping made from it.
TEST(ImportFieldTable, EveryFieldHasOneKeyThatNamesItBackAndOneLabel) {
    const QStringList keys{"headName",          "headId",        "phone",
                           "altPhone",          "housingStatus", "accommodationStatus",
                           "workStatus",        "typeWork",      "campName",
                           "preAddress",        "postAddress",   "familyNotes",
                           "spouseName",        "spouseId",      "headGender",
                           "headMaritalStatus", "membersCount",  "representativeName"};
    // The table's size and order are fixed, and each field's enum value must equal its position.
    ASSERT_EQ(importFields().size(), keys.size());
    QSet<QString> labels;
    for (int i = 0; i < importFields().size(); ++i) {
        const ImportFieldInfo& info = importFields().at(i);
        SCOPED_TRACE(info.key.toStdString());
        EXPECT_EQ(info.key, keys.at(i));
        EXPECT_EQ(static_cast<int>(info.field), i);
        // importFieldInfo must return the table's own entry, not a copy.
        EXPECT_EQ(&importFieldInfo(info.field), &info);
        EXPECT_EQ(importFieldKey(info.field), info.key);
        EXPECT_EQ(importFieldFromKey(info.key), info.field);
        EXPECT_FALSE(info.synonyms.isEmpty());
        EXPECT_FALSE(info.label.isEmpty());
        labels.insert(info.label);
        // No two fields may write the same target, or one would overwrite the other's value.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(info.target, importFields().at(j).target)
                << "writes what " << importFields().at(j).key.toStdString() << " writes";
        }
    }
    // Inserting into a set drops duplicates, so equal sizes mean every label is distinct.
    EXPECT_EQ(labels.size(), keys.size());
    // Key lookup is exact: a misspelt key, a differently cased key or an empty key names no field.
    EXPECT_EQ(importFieldFromKey(QStringLiteral("membercount")), std::nullopt);
    EXPECT_EQ(importFieldFromKey(QStringLiteral("MembersCount")), std::nullopt);
    EXPECT_EQ(importFieldFromKey(QString()), std::nullopt);
}

// A new family gets every mapped value; the same sheet with other values then updates every one
// of them.
TEST_F(ImportFieldWrites, EveryFieldIsWrittenOnCreateAndOnUpdate) {
    ExcelImportReport report =
        import(everyFieldSheet(1), ExcelImportMode::upsert, everyFieldMapping());
    ASSERT_EQ(report.created, 1);
    ASSERT_TRUE(report.errorRows.isEmpty());
    expectEveryFieldStored(1);

    // The head id is the same as in round 1, so upsert updates the one family instead of creating
    // a second.
    report = import(everyFieldSheet(2), ExcelImportMode::upsert, everyFieldMapping());
    ASSERT_EQ(report.updated, 1);
    ASSERT_TRUE(report.errorRows.isEmpty());
    expectEveryFieldStored(2);
}
