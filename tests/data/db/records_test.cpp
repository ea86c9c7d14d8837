/*
 * Tests how rows map to records and how records go back to columns. Mapping reads columns by name,
 * optionally under a table alias prefix, and converts each value to the field's kind. Companions
 * are checked for required and non-nullable fields before any statement is sent. Records and
 * companions also give equality, hashing, column lists, JSON and text forms. Each database case
 * runs its work as a session through a DbFixture, and the fixture's statement log, emptied by
 * takeStatements, shows whether anything reached the engine.
 */
#include <gtest/gtest.h>
#include <QJsonValue>

#include "tests/data/db/db_fixture.h"
#include "tests/support/failures.h"

using testsupport::failureOf;

namespace {}  // namespace

TEST(RowMapping, LooksColumnsUpUnderThePrefixAndConvertsByKind) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    // Writes a real 3.9 into members_count and a bare number into phone, so the mapping below has
    // to bring both to the record's field types: 3.9 comes back as 3 and phone as the text "599".
    fx.run<int>([&](vsql::Session& s) {
        s.execute(QStringLiteral("UPDATE Family SET members_count = 3.9, phone = 599 WHERE id = ?"),
                  {family});
        return 0;
    });
    const auto [plain, prefixed] = fx.run<std::pair<Family, Family>>([&](vsql::Session& s) {
        const auto& t = fx.db().families();
        // map reads a row whose columns carry their plain names, which "SELECT f.*" gives.
        Family a = t.map(s.select(QStringLiteral("SELECT f.* FROM Family f")).first());
        EXPECT_FALSE(a.anyDisability);
        // The CHECK keeps 2 out of the file, so it comes from the query.
        QStringList cols;
        // Builds a select list naming each column "f.<name>", with any_disability swapped for a
        // literal 2, so the prefixed row differs from the stored one in that column alone.
        for (const auto& c : t.columns()) {
            cols << (c.name == QStringLiteral("any_disability")
                         ? QStringLiteral("2 AS \"f.any_disability\"")
                         : QStringLiteral("f.%1 AS \"f.%1\"").arg(c.name));
        }
        // mapAll with the prefix "f" looks each column up as "f.<name>"; the 2 then maps to
        // anyDisability true.
        Family b =
            t.mapAll(
                 s.select(
                     QStringLiteral("SELECT %1 FROM Family f").arg(cols.join(QLatin1String(", ")))),
                 QStringLiteral("f"))
                .first();
        return std::make_pair(a, b);
    });
    EXPECT_NE(plain, prefixed);
    EXPECT_TRUE(prefixed.anyDisability);
    // Clearing the one differing field makes the two mappings equal, so the prefix changed how
    // columns were found and no other value.
    Family same = prefixed;
    same.anyDisability = false;
    EXPECT_EQ(plain, same);
    EXPECT_EQ(plain.membersCount, 3);               // a real cut toward zero
    EXPECT_EQ(plain.phone, QStringLiteral("599"));  // a text column takes the text form
    EXPECT_EQ(plain.headName, QStringLiteral("أحمد"));

    // A row without a NOT NULL column fails; without a nullable one it reads as none.
    EXPECT_TRUE(failureOf([&] {
                    // failureOf returns the text of the caught failure, and the check only needs
                    // the missing column's name somewhere in it.
                    fx.run<Family>([&](vsql::Session& s) {
                        return fx.db().families().map(
                            s.select(QStringLiteral("SELECT id, head_name FROM Family")).first());
                    });
                }).contains(QStringLiteral("head_id")));
    // Every NOT NULL column is selected and phone is not, so mapping succeeds.
    const Family partial = fx.run<Family>([&](vsql::Session& s) {
        return fx.db().families().map(
            s.select(
                 QStringLiteral("SELECT id, head_name, head_id, members_count, camp_support_count, "
                                "has_detailed_persons, any_disability FROM Family"))
                .first());
    });
    EXPECT_FALSE(partial.phone.has_value());
}

TEST(Integrity, RefusesMissingRequiredAndNullNonNullableFieldsBeforeSending) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    // Empties the statement log so that the later isEmpty check covers only the refused insert.
    fx.takeStatements();

    // familyId and name are set and nationalId is left absent; nationalId is NOT NULL with no
    // default, so an insert must carry it.
    PersonsCompanion noId;
    noId.familyId = family;
    noId.name = QStringLiteral("x");
    const QString error = failureOf([&] {
        fx.run<qint64>([&](vsql::Session& s) { return s.insert(fx.db().persons(), noId); });
    });
    // The message carries the companion's text form and a "field: reason" entry for the failing
    // field, and none for the present familyId.
    EXPECT_TRUE(error.contains(QStringLiteral("PersonsCompanion(")));
    EXPECT_TRUE(
        error.contains(QStringLiteral("nationalId: This value was required, but is not present")));
    EXPECT_FALSE(error.contains(QStringLiteral("familyId: This")));
    // Nothing was recorded, so the check ran before any statement was sent.
    EXPECT_TRUE(fx.takeStatements().isEmpty());
    // The same companion passes as an update.
    EXPECT_NO_THROW(fx.run<int>([&](vsql::Session& s) {
        // An update writes only present columns, so absent required ones are no error; id -1
        // matches no row, so nothing changes.
        return s.update(fx.db().persons(), noId, QStringLiteral("id = ?"), {qint64(-1)});
    }));

    // headName set to null explicitly fails as not nullable, while phone set to null passes
    // because its column is nullable.
    FamiliesCompanion nullHead = FamiliesCompanion::insert(QString(), QStringLiteral("987654321"));
    nullHead.headName = std::nullopt;
    nullHead.phone = std::nullopt;
    const QString nullError = failureOf([&] {
        fx.run<qint64>([&](vsql::Session& s) { return s.insert(fx.db().families(), nullHead); });
    });
    EXPECT_TRUE(nullError.contains(QStringLiteral("headName: This column is not nullable")));
    EXPECT_FALSE(nullError.contains(QStringLiteral("phone: This")));
    // Only the fixture's first family exists, so the refused insert wrote nothing.
    EXPECT_EQ(fx.count(QStringLiteral("Family")), 1);

    // An update carrying no column sends nothing and reports nothing.
    fx.takeStatements();
    QVector<vsql::TableUpdates> reports;
    auto sub = fx.db().connection().tableUpdates().listen(
        [&](const vsql::TableUpdates& u) { reports << u; });
    // An empty companion with an empty where clause returns 0 changed rows and records no
    // statement.
    EXPECT_EQ(fx.run<int>([&](vsql::Session& s) {
        return s.update(fx.db().families(), FamiliesCompanion{}, QString());
    }),
              0);
    EXPECT_TRUE(fx.takeStatements().isEmpty());
    // Lets any queued report arrive before checking that none came.
    testsupport::drainEvents();
    EXPECT_TRUE(reports.isEmpty());
}

TEST(Records, EqualityHashTextAndMaps) {
    Family a;
    a.id = 1;
    a.headName = QStringLiteral("أحمد");
    a.headId = QStringLiteral("123456789");
    Family b = a;
    EXPECT_EQ(a, b);
    // Equal records hash equally; changing anyDisability changes both the equality and, here, the
    // hash.
    EXPECT_EQ(qHash(a), qHash(b));
    b.anyDisability = true;
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    QStringList mapped;
    // The seven names are the Family NOT NULL columns (id, head_name, head_id, members_count,
    // camp_support_count, has_detailed_persons, any_disability), starting with id; the unset phone
    // is left out.
    for (const auto& [column, value] : a.toColumns()) {
        mapped << column;
    }
    EXPECT_FALSE(mapped.contains(QStringLiteral("phone")));
    EXPECT_EQ(mapped.first(), QStringLiteral("id"));
    EXPECT_EQ(mapped.size(), 7);  // the NOT NULL columns
    // toJson, unlike toColumns, keeps the unset phone as a JSON null, and it keys by field name
    // such as headName rather than by column name.
    EXPECT_TRUE(a.toJson().value(QStringLiteral("phone")).isNull());
    EXPECT_TRUE(a.toJson().contains(QStringLiteral("phone")));
    EXPECT_EQ(a.toJson().value(QStringLiteral("headName")).toString(), QStringLiteral("أحمد"));

    AidType t;
    t.id = 3;
    t.name = QStringLiteral("طرد");
    t.createdAt = QStringLiteral("2025-01-01");
    // The text form lists every field in order, showing null for an empty optional and the
    // defaults false and 0.0 for hasFee and feeAmount.
    EXPECT_EQ(t.toString(), QStringLiteral("AidType(id: 3, name: طرد, createdAt: 2025-01-01, "
                                           "payAid: null, hasFee: false, feeAmount: 0.0)"));

    // insert fills only the two required text fields, so toColumns yields just head_name and
    // head_id, and toString shows every other field as absent.
    const auto c = FamiliesCompanion::insert(QStringLiteral("أ"), QStringLiteral("1"));
    QStringList cols;
    for (const auto& [column, value] : c.toColumns()) {
        cols << column + QLatin1Char('=') + value.toText();
    }
    EXPECT_EQ(cols, (QStringList{QStringLiteral("head_name=أ"), QStringLiteral("head_id=1")}));
    EXPECT_TRUE(c.toString().startsWith(
        QStringLiteral("FamiliesCompanion(id: absent, headName: أ, headId: 1, phone: absent")));
    // The link table's companion also carries a rowid field, shown last and absent here.
    EXPECT_TRUE(PersonDiseasesCompanion::insert(1, QStringLiteral("DIAB"))
                    .toString()
                    .endsWith(QStringLiteral(", rowid: absent)")));

    // An optional set explicitly to nullopt counts as present with a null value, unlike an
    // untouched one, so it is the one column listed.
    PersonsCompanion nulled;
    nulled.maritalStatus = std::nullopt;
    ASSERT_EQ(nulled.toColumns().size(), 1);
    EXPECT_TRUE(nulled.toColumns().first().second.isNull());
}

TEST(Records, ACompanionUpdateChangesOnlyItsPresentColumns) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    const qint64 person = fx.insertPerson(family, QStringLiteral("أ"), QStringLiteral("111111111"));
    PersonsCompanion set;
    set.maritalStatus = QStringLiteral("متزوج");
    set.gender = QStringLiteral("ذكر");
    PersonsCompanion clear;
    clear.maritalStatus = std::nullopt;
    // The second update sets only marital_status, to null, so the gender from the first update and
    // the name from the insert stay.
    const Person p = fx.run<Person>([&](vsql::Session& s) {
        s.update(fx.db().persons(), set, QStringLiteral("id = ?"), {person});
        s.update(fx.db().persons(), clear, QStringLiteral("id = ?"), {person});
        return fx.db().persons().map(
            s.select(QStringLiteral("SELECT * FROM Person WHERE id = ?"), {person}).first());
    });
    EXPECT_FALSE(p.maritalStatus.has_value());
    EXPECT_EQ(p.gender, QStringLiteral("ذكر"));
    EXPECT_EQ(p.name, QStringLiteral("أ"));
}
