/*
 * Gives repository tests a FamilyRepository over a real database file in a temporary folder, and
 * collects the text of every statement the database reports. Helpers wait on the repository's
 * futures and send raw SQL through the same connection. They also map rows back into Person values
 * and build minimal family and person drafts. Teardown drops the repository before it awaits the
 * database's close. takeStatements drains pending events first, then empties the list in one swap,
 * so each call returns only what came since the previous one.
 */
#pragma once

#include <gtest/gtest.h>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "src/features/family/application/family_repository.h"
#include "tests/support/async_wait.h"

// An import field in test names and failures by its key.
inline void PrintTo(ImportField field, std::ostream* out) {
    *out << importFieldKey(field).toStdString();
}

// A repository over a real database file in a temporary folder, every statement's text
// recorded, with short ways to build drafts and read rows back.
class RepositoryTest : public ::testing::Test {
  protected:
    RepositoryTest() {
        // The file name must match path(), which rebuilds it the same way.
        const QString path = dir_.filePath(QStringLiteral("korvane.sqlite"));
        db_ = std::make_shared<AppDatabase>([path] { return path; },
                                            [this](const QString& sql) {
                                                // The callback appends under mutex_, the same lock
                                                // takeStatements holds, so the two never touch
                                                // statements_ at once.
                                                QMutexLocker lock(&mutex_);
                                                statements_ << sql;
                                            });
        repo_ = std::make_unique<FamilyRepository>(db_);
    }
    ~RepositoryTest() override {
        // The repository goes first, so no repository is left holding the database while its close
        // is awaited.
        repo_.reset();
        testsupport::await(db_->close());
    }

    FamilyRepository& repo() { return *repo_; }
    QString path() const { return dir_.filePath(QStringLiteral("korvane.sqlite")); }
    AppDatabase& db() { return *db_; }

    template <class T>
    static T await(QFuture<T> f) {
        return testsupport::await(std::move(f));
    }

    // The text form of the failure the future ends with, or "<no failure>".
    template <class T>
    static QString failureOf(QFuture<T> f) {
        // Any exception, not only a known type, becomes text; a future that ends normally has its
        // value dropped.
        try {
            testsupport::await(std::move(f));
        } catch (...) {
            return vasync::failureText(std::current_exception());
        }
        return QStringLiteral("<no failure>");
    }

    // The expected text of a failure carrying message, e.g. rule("x") gives "Exception: x".
    static QString rule(const QString& message) { return QStringLiteral("Exception: ") + message; }

    QStringList takeStatements() {
        testsupport::drainEvents(10);
        QMutexLocker lock(&mutex_);
        // std::exchange hands back the collected list and leaves an empty one, so the next call
        // starts from zero.
        return std::exchange(statements_, {});
    }

    template <class T>
    T run(std::function<T(vsql::Session&)> unit) {
        return testsupport::await(db_->connection().run<T>(std::move(unit)));
    }

    void exec(const QString& sql, const QVector<vsql::SqlValue>& args = {}) {
        testsupport::await(db_->connection().execute(sql, args));
    }

    vsql::ResultSet select(const QString& sql, const QVector<vsql::SqlValue>& args = {}) {
        return testsupport::await(db_->connection().select(sql, args));
    }

    qint64 count(const QString& table) {
        // The table name is spliced into the text in double quotes, because an identifier cannot
        // be bound as a parameter.
        return select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
            .first()
            .at(0)
            .toInt();
    }

    Family family(qint64 id) {
        const auto f = await(repo().getFamily(id));
        // EXPECT rather than ASSERT keeps the test running; a missing family comes back as a
        // default Family.
        EXPECT_TRUE(f.has_value()) << "no family " << id;
        return f.value_or(Family{});
    }

    // The family's persons in id order.
    QVector<Person> persons(qint64 familyId) {
        return db().persons().mapAll(select(
            QStringLiteral("SELECT * FROM Person WHERE family_id = ? ORDER BY id"), {familyId}));
    }

    Person person(qint64 id) {
        const auto rows = select(QStringLiteral("SELECT * FROM Person WHERE id = ?"), {id});
        // Exactly one row is expected; with none, a default Person is returned after the failure
        // is recorded.
        EXPECT_EQ(rows.size(), 1) << "no person " << id;
        return rows.isEmpty() ? Person{} : db().persons().map(rows.first());
    }

    qint64 personIdOf(const QString& nationalId) {
        // Ordered by id, so if several persons share the national id, the lowest id is returned;
        // with none, 0 is returned and a failure is recorded.
        const auto rows =
            select(QStringLiteral("SELECT id FROM Person WHERE national_id = ? ORDER BY id"),
                   {nationalId});
        EXPECT_FALSE(rows.isEmpty()) << "no person with " << nationalId.toStdString();
        return rows.isEmpty() ? 0 : rows.first().at(0).toInt();
    }

    // Codes of one link table for a person, sorted.
    QStringList linkCodes(const QString& table, const QString& column, qint64 personId) {
        QStringList codes;
        // Table and column are spliced into the text and only personId is bound. Sorting lets
        // callers compare codes without caring about row order.
        for (const auto& row :
             select(QStringLiteral("SELECT %1 FROM %2 WHERE person_id = ?").arg(column, table),
                    {personId})) {
            codes << row.at(0).toText();
        }
        codes.sort();
        return codes;
    }

    static FamilyDraft familyDraft(const QString& headName, const QString& headId) {
        FamilyDraft d;
        d.headName = headName;
        d.headId = headId;
        return d;
    }

    static PersonDraft personDraft(const QString& name, const QString& nationalId,
                                   bool isHead = false) {
        PersonDraft d;
        d.name = name;
        d.nationalId = nationalId;
        d.isHead = isHead;
        // Only non-head drafts get a default relation; a head draft leaves relationToHead empty.
        if (!isHead) {
            d.relationToHead = QStringLiteral("ابن");
        }
        return d;
    }

    qint64 createFamily(const QString& headId) {
        // The head name is a prefix plus the id, so families made with distinct ids also have
        // distinct head names.
        return await(repo().createFamilyOnly(familyDraft(QStringLiteral("رب ") + headId, headId)));
    }

    // A family with its head person.
    qint64 familyWithHead(const QString& headId,
                          const QString& headName = QStringLiteral("رب الأسرة")) {
        const qint64 id = await(repo().createFamilyOnly(familyDraft(headName, headId)));
        // The family must exist first, because the head is saved with the id createFamilyOnly
        // returned.
        await(repo().savePerson(personDraft(headName, headId, true), id));
        return id;
    }

    qint64 addMember(qint64 familyId, const QString& nationalId,
                     const QString& name = QStringLiteral("فرد")) {
        await(repo().savePerson(personDraft(name, nationalId), familyId));
        // The new person's id is found again by national id, so a reused national id would give
        // the lowest matching id.
        return personIdOf(nationalId);
    }

  private:
    // Members are destroyed in reverse order, so dir_ and mutex_ outlive db_: the folder stays
    // until the database is gone, and the statement callback never sees a destroyed lock.
    QTemporaryDir dir_;
    QMutex mutex_;
    QStringList statements_;
    std::shared_ptr<AppDatabase> db_;
    std::unique_ptr<FamilyRepository> repo_;
};
