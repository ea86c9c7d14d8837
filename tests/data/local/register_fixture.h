/*
 * Seeds a test database with six families, their members and their disease, disability and
 * war-injury codes, so that filter tests can tell each criterion apart. SetUp builds each family's
 * fields and inserts it, records the new id in ids, then adds members and code links that hang off
 * those ids. The family, person and link helpers each run one insert through the shared DbFixture
 * and return or discard the new row id. Family rows must be inserted before their members, and
 * members before their code links, because each later insert needs the id returned by the earlier
 * one.
 */
#pragma once

#include <gtest/gtest.h>
#include <QDate>
#include <QVector>

#include "src/data/local/db/companions.h"
#include "tests/data/db/db_fixture.h"

// A birth date that puts the member's age at `years` today, well clear of a birthday.
inline QString bornYearsAgo(int years) {
    // For years = 40, the date is today minus 40 years minus 30 more days, so the computed age is
    // 40 for about a month either way. The ISO text has the yyyy-MM-dd form that the filter tests
    // compare.
    return QDate::currentDate().addYears(-years).addDays(-30).toString(Qt::ISODate);
}

// Six families with their members, made to tell every filter criterion apart:
//  1 أحمد علي   tent, 3 members: head man 40 (married), pregnant wife 35, son 10 (DIAB, HYPER)
//  2 بسام       house, no phone: head man 70, lactating daughter 20
//  3 خديجة      tent: widowed head woman 65 with a mobility disability
//  4 محمود      no members
//  5 منى        head woman without a birth date, war injury, notes on her foot
//  6 يوسف       head man 30 with asthma, daughter 5
class RegisterFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The family is built from a name and an id number, and the optional fields are assigned
        // after.
        FamiliesCompanion f1 =
            FamiliesCompanion::insert(QStringLiteral("أحمد علي"), QStringLiteral("100200300"));
        f1.phone = QStringLiteral("0599111222");
        f1.campName = QStringLiteral("مخيم النور");
        // This count is stored on the family row rather than derived from members: family 6 stores
        // 4 but gets only two persons.
        f1.membersCount = qint64(3);
        f1.housingStatus = QStringLiteral("خيمة");
        f1.preDisplacementAddress = QStringLiteral("غزة - الرمال");
        f1.postDisplacementAddress = QStringLiteral("خانيونس - المواصي");
        f1.workStatus = QStringLiteral("يعمل");
        f1.accommodationStatus = QStringLiteral("مستأجر");
        f1.typeWork = QStringLiteral("نجار");
        f1.notes = QStringLiteral("بحاجة إلى خيمة");
        // The id returned by the insert is appended, so it becomes ids[0] and members can
        // reference it right away.
        ids << family(f1);
        // The lambda fills the member fields after the required ones are set by
        // PersonsCompanion::insert. The head gets isHead true, which no other member of this
        // family has.
        person(ids[0], QStringLiteral("أحمد علي"), QStringLiteral("100200300"), [](auto& p) {
            p.gender = QStringLiteral("ذكر");
            p.relationToHead = QStringLiteral("رب الأسرة");
            p.maritalStatus = QStringLiteral("متزوج");
            p.isHead = true;
            p.birthDate = bornYearsAgo(40);
        });
        person(ids[0], QStringLiteral("سارة"), QStringLiteral("100200301"), [](auto& p) {
            p.gender = QStringLiteral("أنثى");
            p.relationToHead = QStringLiteral("زوجة");
            p.maritalStatus = QStringLiteral("متزوجة");
            p.isPregnant = true;
            p.birthDate = bornYearsAgo(35);
        });
        // The son's id is kept so that disease codes can be linked to him after his row exists.
        const qint64 son =
            person(ids[0], QStringLiteral("علي"), QStringLiteral("100200302"), [](auto& p) {
                p.gender = QStringLiteral("ذكر");
                p.relationToHead = QStringLiteral("ابن");
                p.birthDate = bornYearsAgo(10);
            });
        // Two codes on one person, so a disease-code filter with either DIAB or HYPER matches the
        // same person and family.
        link(db().personDiseases(), PersonDiseasesCompanion::insert(son, QStringLiteral("DIAB")));
        link(db().personDiseases(), PersonDiseasesCompanion::insert(son, QStringLiteral("HYPER")));

        FamiliesCompanion f2 =
            FamiliesCompanion::insert(QStringLiteral("بسام"), QStringLiteral("200300400"));
        f2.membersCount = qint64(2);
        f2.housingStatus = QStringLiteral("بيت");
        f2.workStatus = QStringLiteral("لا يعمل");
        ids << family(f2);
        // Family 2 gets no phone, unlike families 1, 3 and 4.
        person(ids[1], QStringLiteral("بسام"), QStringLiteral("200300400"), [](auto& p) {
            p.gender = QStringLiteral("ذكر");
            p.relationToHead = QStringLiteral("رب الأسرة");
            p.maritalStatus = QStringLiteral("متزوج");
            p.isHead = true;
            p.birthDate = bornYearsAgo(70);
        });
        person(ids[1], QStringLiteral("ليلى"), QStringLiteral("200300401"), [](auto& p) {
            p.gender = QStringLiteral("أنثى");
            p.relationToHead = QStringLiteral("ابنة");
            p.isLactating = true;
            p.birthDate = bornYearsAgo(20);
        });

        FamiliesCompanion f3 =
            FamiliesCompanion::insert(QStringLiteral("خديجة"), QStringLiteral("300400500"));
        f3.phone = QStringLiteral("0599000111");
        f3.membersCount = qint64(1);
        f3.housingStatus = QStringLiteral("خيمة");
        f3.postDisplacementAddress = QStringLiteral("رفح");
        ids << family(f3);
        const qint64 widow =
            person(ids[2], QStringLiteral("خديجة"), QStringLiteral("300400500"), [](auto& p) {
                p.gender = QStringLiteral("أنثى");
                p.relationToHead = QStringLiteral("رب الأسرة");
                p.maritalStatus = QStringLiteral("أرملة ");
                p.isHead = true;
                p.birthDate = bornYearsAgo(65);
            });
        // Only this person has a disability code, which isolates the disability criteria to family
        // 3.
        link(db().personDisabilities(),
             PersonDisabilitiesCompanion::insert(widow, QStringLiteral("MOB")));

        // No person is ever inserted for this family, so person criteria cannot match it.
        FamiliesCompanion f4 =
            FamiliesCompanion::insert(QStringLiteral("محمود"), QStringLiteral("555666777"));
        f4.phone = QStringLiteral("0599333444");
        f4.typeWork = QStringLiteral("حداد");
        f4.campName = QStringLiteral("مخيم الأمل");
        ids << family(f4);

        FamiliesCompanion f5 =
            FamiliesCompanion::insert(QStringLiteral("منى"), QStringLiteral("600700800"));
        f5.membersCount = qint64(1);
        ids << family(f5);
        // No birthDate is set for this head, so she has no birth date to fall inside an age or
        // birth-date range.
        const qint64 injured =
            person(ids[4], QStringLiteral("منى"), QStringLiteral("600700800"), [](auto& p) {
                p.gender = QStringLiteral("أنثى");
                p.relationToHead = QStringLiteral("رب الأسرة");
                p.maritalStatus = QStringLiteral("مطلقة");
                p.isHead = true;
                p.notes = QStringLiteral("إصابة في القدم");
            });
        // This is the only war-injury link, and the notes above are the only person notes in the
        // data set.
        link(db().personWarInjuries(),
             PersonWarInjuriesCompanion::insert(injured, QStringLiteral("AMP")));

        FamiliesCompanion f6 =
            FamiliesCompanion::insert(QStringLiteral("يوسف"), QStringLiteral("700800900"));
        f6.membersCount = qint64(4);
        ids << family(f6);
        const qint64 father =
            person(ids[5], QStringLiteral("يوسف"), QStringLiteral("700800900"), [](auto& p) {
                p.gender = QStringLiteral("ذكر");
                p.relationToHead = QStringLiteral("رب الأسرة");
                p.isHead = true;
                p.birthDate = bornYearsAgo(30);
            });
        // ASTH lets a disease-code filter pick family 6 without matching family 1's codes.
        link(db().personDiseases(),
             PersonDiseasesCompanion::insert(father, QStringLiteral("ASTH")));
        person(ids[5], QStringLiteral("ريم"), QStringLiteral("700800901"), [](auto& p) {
            p.gender = QStringLiteral("أنثى");
            p.relationToHead = QStringLiteral("ابنة");
            p.birthDate = bornYearsAgo(5);
        });
        // Called once, after the last seed insert, so anything it gathers comes from setup rather
        // than from the test body.
        fixture.takeStatements();
    }

    // Table handles such as families() and persons() come from this database, so inserts and links
    // share one connection.
    AppDatabase& db() { return fixture.db(); }

    // The insert runs inside fixture.run, and the new row id is returned for use as a foreign key.
    qint64 family(const FamiliesCompanion& c) {
        return fixture.run<qint64>([&](vsql::Session& s) { return s.insert(db().families(), c); });
    }

    // The fill callback runs after the required fields are set and before the insert, so it can
    // set any optional person field.
    template <class F>
    qint64 person(qint64 familyId, const QString& name, const QString& nationalId, F fill) {
        PersonsCompanion p = PersonsCompanion::insert(familyId, name, nationalId);
        fill(p);
        return fixture.run<qint64>([&](vsql::Session& s) { return s.insert(db().persons(), p); });
    }

    // Used for the per-person code tables. The new row id is not needed, so the result of run is
    // dropped.
    template <class Table, class C>
    void link(const Table& table, const C& c) {
        fixture.run<qint64>([&](vsql::Session& s) { return s.insert(table, c); });
    }

    // Owns the database that the helpers and tests use.
    DbFixture fixture;
    // Indexes 0 to 5 match families 1 to 6 in the list above.
    QVector<qint64> ids;  // the six families in insertion order
};
