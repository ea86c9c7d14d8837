#include "platform/xlsx/zip_package.h"

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "tests/support/failures.h"
#include "tests/support/xlsx_test_package.h"

namespace {

using testsupport::failureOf;
using vxlsx::ZipError;
using vxlsx::ZipLimitError;
using vxlsx::ZipNewEntry;
using vxlsx::ZipPackage;
using vxlsx::ZipReadLimits;

const QString kSheet = QStringLiteral("xl/worksheets/sheet1.xml");

QByteArray repeated(char c, qsizetype n) { return QByteArray(n, c); }

QByteArray threeEntries() {
    return vxlsx::writeZipPackage({
        {QStringLiteral("xl/"), {}, true},
        {kSheet, repeated('a', 100000), false},
        {QStringLiteral("xl/ملف.xml"), QByteArray("<x/>"), false},
    });
}

TEST(ZipPackage, ListsEntriesInOrderWithKindAndRecordedSize) {
    ZipPackage zip(threeEntries());
    ASSERT_EQ(zip.entries().size(), 3);
    EXPECT_EQ(zip.entries()[0].name, QStringLiteral("xl/"));
    EXPECT_FALSE(zip.entries()[0].isFile);
    EXPECT_EQ(zip.entries()[1].name, kSheet);
    EXPECT_TRUE(zip.entries()[1].isFile);
    EXPECT_EQ(zip.entries()[1].recordedSize, 100000);
    EXPECT_EQ(zip.entries()[2].name, QStringLiteral("xl/ملف.xml"));
    EXPECT_EQ(zip.indexOf(QStringLiteral("xl/ملف.xml")), 2);
    EXPECT_EQ(zip.indexOf(QStringLiteral("XL/ملف.xml")), -1);

    EXPECT_EQ(zip.read(1), repeated('a', 100000));
    EXPECT_EQ(zip.read(2), QByteArray("<x/>"));
    EXPECT_EQ(zip.read(0), QByteArray());
    EXPECT_EQ(zip.inflatedTotal(), 100004);
}

TEST(ZipPackage, SameEntriesGiveTheSameBytes) {
    EXPECT_EQ(threeEntries(), threeEntries());
    EXPECT_EQ(ZipPackage(vxlsx::writeZipPackage({})).entries().size(), 0);
}

TEST(ZipPackage, RefusesWhatIsNotAReadablePackage) {
    const QByteArray good = threeEntries();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"empty", QByteArray()}, Case{"text", QByteArray("hello, not a zip")},
                          Case{"cut in half", good.left(good.size() / 2)},
                          Case{"end cut off", good.left(good.size() - 10)}}) {
        const QString failure = failureOf([&] { ZipPackage zip(c.bytes); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ZIP: "))) << c.what << ": " << failure.toStdString();
        EXPECT_THROW(ZipPackage zip(c.bytes), ZipError) << c.what;
    }
    EXPECT_EQ(failureOf([] { ZipPackage zip(QByteArray("hello, not a zip")); }),
              QStringLiteral("ZIP: Not a zip archive"));
}

TEST(ZipPackage, ADamagedEntryFailsWithLibzipsReasonAndTheEntry) {
    const QByteArray good = threeEntries();
    {
        ZipPackage zip(testsupport::patchZipCrc(good, kSheet, 0x12345678));
        EXPECT_EQ(failureOf([&] { zip.read(1); }), QStringLiteral("ZIP: CRC error (") + kSheet + ")");
        EXPECT_EQ(zip.read(2), QByteArray("<x/>"));
    }
    {
        ZipPackage zip(testsupport::damageZipEntryData(good, kSheet));
        const QString failure = failureOf([&] { zip.read(1); });
        EXPECT_TRUE(failure.startsWith(QStringLiteral("ZIP: "))) << failure.toStdString();
        EXPECT_TRUE(failure.endsWith(QStringLiteral(" (") + kSheet + ")")) << failure.toStdString();
        EXPECT_THROW(zip.read(1), ZipError);
    }
    {
        const QByteArray stored = testsupport::storeZipEntry(good, kSheet);
        ZipPackage zip(testsupport::damageZipEntryData(stored, kSheet));
        EXPECT_EQ(failureOf([&] { zip.read(1); }), QStringLiteral("ZIP: CRC error (") + kSheet + ")");
    }
}

TEST(ZipPackage, AnEntryYieldingMoreThanRecordedIsRefused) {
    // 100000 bytes recorded as 1000: the buffer is the recorded size and the read stops past it.
    ZipPackage zip(testsupport::patchZipRecordedSize(threeEntries(), kSheet, 1000));
    EXPECT_EQ(zip.entries()[1].recordedSize, 1000);
    try {
        zip.read(1);
        FAIL() << "no failure";
    } catch (const ZipLimitError& error) {
        EXPECT_EQ(error.entryName(), kSheet);
    }
    EXPECT_EQ(zip.inflatedTotal(), 0);
}

TEST(ZipPackage, AnEntryYieldingLessThanRecordedIsDamaged) {
    ZipPackage zip(testsupport::patchZipRecordedSize(threeEntries(), kSheet, 100001));
    const QString failure = failureOf([&] { zip.read(1); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("ZIP: "))) << failure.toStdString();
    EXPECT_THROW(zip.read(1), ZipError);
}

TEST(ZipPackage, CapsOneEntryAndThePassBeforeReading) {
    const QByteArray bytes = vxlsx::writeZipPackage({
        {QStringLiteral("a"), repeated('a', 600), false},
        {QStringLiteral("b"), repeated('b', 600), false},
        {QStringLiteral("c"), repeated('c', 400), false},
        {QStringLiteral("d"), repeated('d', 601), false},
    });
    ZipPackage zip(bytes, ZipReadLimits{600, 1600});
    EXPECT_EQ(zip.read(0).size(), 600);  // at the entry limit
    EXPECT_THROW(zip.read(3), ZipLimitError);  // above it, refused from its record
    EXPECT_EQ(zip.read(1).size(), 600);
    EXPECT_EQ(zip.read(2).size(), 400);  // the pass total reaches 1600 exactly
    EXPECT_EQ(zip.inflatedTotal(), 1600);
    try {
        zip.read(0);
        FAIL() << "no failure";
    } catch (const ZipLimitError& error) {
        EXPECT_EQ(error.entryName(), QStringLiteral("a"));
    }
    // A new pass starts from nothing.
    EXPECT_EQ(ZipPackage(bytes, ZipReadLimits{600, 1600}).read(0).size(), 600);
}

TEST(ZipPackage, AHugeRecordedSizeIsRefusedWithoutAllocating) {
    ZipPackage zip(testsupport::patchZipRecordedSize(threeEntries(), kSheet, 0xfffffff0u));
    EXPECT_THROW(zip.read(1), ZipLimitError);
    EXPECT_EQ(failureOf([&] { zip.read(7); }), QStringLiteral("ZIP: Invalid argument (entry 7)"));
}

TEST(ZipPackage, MovesKeepTheOpenPackage) {
    ZipPackage first(threeEntries());
    ZipPackage second = std::move(first);
    EXPECT_EQ(second.read(2), QByteArray("<x/>"));
}

TEST(RewriteZipPackage, ReplacesNamedEntriesStoredAndCopiesTheRestRaw) {
    const QByteArray source = vxlsx::writeZipPackage({
        {QStringLiteral("[Content_Types].xml"), repeated('t', 5000), false},
        {QStringLiteral("xl/"), {}, true},
        {kSheet, repeated('s', 5000), false},
        {QStringLiteral("xl/styles.xml"), repeated('y', 5000), false},
    });
    const QByteArray out =
        vxlsx::rewriteZipPackage(source, {{2, QByteArray("<worksheet/>")}, {3, QByteArray("<styleSheet/>")}});

    ZipPackage zip(out);
    ASSERT_EQ(zip.entries().size(), 4);
    EXPECT_EQ(zip.entries()[0].name, QStringLiteral("[Content_Types].xml"));
    EXPECT_FALSE(zip.entries()[1].isFile);
    EXPECT_EQ(zip.entries()[2].name, kSheet);
    EXPECT_EQ(zip.entries()[3].name, QStringLiteral("xl/styles.xml"));
    EXPECT_EQ(zip.read(0), repeated('t', 5000));
    EXPECT_EQ(zip.read(2), QByteArray("<worksheet/>"));
    EXPECT_EQ(zip.read(3), QByteArray("<styleSheet/>"));

    const QString types = QStringLiteral("[Content_Types].xml");
    EXPECT_EQ(testsupport::zipEntryStoredData(out, types), testsupport::zipEntryStoredData(source, types));
    EXPECT_EQ(testsupport::zipEntryStoredData(out, kSheet), QByteArray("<worksheet/>"));
}

TEST(RewriteZipPackage, NothingToReplaceGivesTheSameBytes) {
    const QByteArray source = threeEntries();
    EXPECT_EQ(vxlsx::rewriteZipPackage(source, {}), source);
}

TEST(RewriteZipPackage, FailuresAreZipErrors) {
    EXPECT_THROW(vxlsx::rewriteZipPackage(QByteArray("not a zip"), {{0, QByteArray("x")}}), ZipError);
    EXPECT_THROW(vxlsx::rewriteZipPackage(threeEntries(), {{3, QByteArray("x")}}), ZipError);
    EXPECT_THROW(vxlsx::rewriteZipPackage(threeEntries(), {{-1, QByteArray("x")}}), ZipError);
}

TEST(WriteZipPackage, AStoredEntryKeepsItsBytes) {
    const QByteArray bytes = vxlsx::writeZipPackage(
        {{QStringLiteral("a"), repeated('a', 3000), false, true}, {QStringLiteral("b"), repeated('b', 3000), false}});
    EXPECT_EQ(testsupport::zipEntryStoredData(bytes, QStringLiteral("a")), repeated('a', 3000));
    EXPECT_LT(testsupport::zipEntryStoredData(bytes, QStringLiteral("b")).size(), 100);
    EXPECT_EQ(ZipPackage(bytes).read(0), repeated('a', 3000));
}

TEST(RewriteZipPackage, TheSourceStaysTheCallersWhateverEntryIsReplaced) {
    // libzip writes back into the source it read and keeps the unchanged start of it; with
    // memory it does not own, it freed that start (found under AddressSanitizer).
    const QByteArray source = vxlsx::writeZipPackage({{QStringLiteral("a"), repeated('a', 5000), false, true},
                                                      {QStringLiteral("b"), repeated('b', 5000), false, true},
                                                      {QStringLiteral("c"), repeated('c', 5000), false, true}});
    const QByteArray copy(source.constData(), source.size());
    for (int index : {0, 1, 2}) {
        const QByteArray out = vxlsx::rewriteZipPackage(source, {{index, QByteArray("<y/>")}});
        EXPECT_EQ(source, copy);
        ZipPackage zip(out);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(zip.read(i), i == index ? QByteArray("<y/>") : repeated(char('a' + i), 5000));
        }
    }
}

TEST(RewriteZipPackage, RewritesAPackageOfAnotherWriter) {
    QFile file(QStringLiteral(VELMORA_XLSX_FIXTURES "/gnumeric_families.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray source = file.readAll();
    const QByteArray out = vxlsx::rewriteZipPackage(source, {{0, QByteArray("<worksheet/>")}, {1, QByteArray("<styleSheet/>")}});
    ZipPackage before(source);
    ZipPackage after(out);
    ASSERT_EQ(after.entries().size(), before.entries().size());
    EXPECT_EQ(after.read(0), QByteArray("<worksheet/>"));
    EXPECT_EQ(after.read(1), QByteArray("<styleSheet/>"));
    for (int i = 2; i < before.entries().size(); ++i) {
        EXPECT_EQ(after.entries()[i].name, before.entries()[i].name);
        EXPECT_EQ(after.read(i), before.read(i));
    }
}

TEST(WriteZipPackage, DuplicateNamesAreRefused) {
    EXPECT_EQ(failureOf([] {
                  vxlsx::writeZipPackage({{QStringLiteral("a"), QByteArray("1"), false},
                                          {QStringLiteral("a"), QByteArray("2"), false}});
              }),
              QStringLiteral("ZIP: File already exists (a)"));
}

}  // namespace
