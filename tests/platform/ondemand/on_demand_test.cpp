// The libraries the app module opens at their first use, through the same stand-ins and the same
// network module: this executable is linked as the module is, so SQLite, libzip and libxlsxwriter
// are not among its dependencies and the network module lies beside it.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "platform/net/http_get.h"
#include "platform/ondemand/shared_library.h"
#include "platform/sqlite/connection.h"
#include "platform/sqlite/sqlite_error.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/xlsx/zip_package.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/async_wait.h"

namespace {

bool isLoaded(const char* file) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

QString loadFailure(vondemand::SharedLibrary& library, const char* symbol) {
    try {
        library.symbol(symbol);
        return QStringLiteral("<found>");
    } catch (const vondemand::LibraryLoadError& error) {
        return error.text();
    }
}

// A missing library fails with text that starts with "Cannot load <name>: " and continues with the
// loader's own reason, here "No such file". A second lookup gives exactly the same text and leaves
// the library closed, so a failed load is not remembered as open.
TEST(OnDemandTest, AMissingLibraryOrSymbolFailsWithTheLoadersReasonAndIsTriedAgain) {
    vondemand::SharedLibrary missing("libvelmora-missing.so.7");
    const QString first = loadFailure(missing, "anything");
    EXPECT_TRUE(first.startsWith(QStringLiteral("Cannot load libvelmora-missing.so.7: ")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("No such file"))) << first.toStdString();
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(loadFailure(missing, "anything"), first);

    // The C library is already in this process, so this checks the found and not-found symbol
    // paths without a load ever failing.
    vondemand::SharedLibrary libc("libc.so.6");
    EXPECT_EQ(loadFailure(libc, "strlen"), QStringLiteral("<found>"));
    // A symbol missing from a library that did load uses a different prefix, "Cannot find <symbol>
    // in <library>: ", so callers can tell the two failures apart.
    const QString noSymbol = loadFailure(libc, "velmora_no_such_function");
    EXPECT_TRUE(
        noSymbol.startsWith(QStringLiteral("Cannot find velmora_no_such_function in libc.so.6: ")))
        << noSymbol.toStdString();
}

// The address passed is that of a function in this executable, so the result names a file in this
// executable's folder. Only the shape of the result is checked: an absolute path that ends in the
// given name.
TEST(OnDemandTest, PathBesideNamesAFileInTheFolderOfTheCodesOwnFile) {
    const QByteArray path = vondemand::pathBeside(reinterpret_cast<const void*>(&isLoaded), "x.so");
    EXPECT_TRUE(path.startsWith('/')) << path.constData();
    EXPECT_TRUE(path.endsWith("/x.so")) << path.constData();
}

// All tests run in one process, so this holds only if no earlier test has opened SQLite. Opening
// the connection is the first use, and that first use loads the library.
TEST(OnDemandTest, SqliteOpensAtTheFirstStatement) {
    EXPECT_FALSE(isLoaded(VELMORA_SQLITE_SONAME));
    QTemporaryDir folder;
    const auto connection = vsql::Connection::open(folder.filePath(QStringLiteral("t.db")));
    EXPECT_TRUE(isLoaded(VELMORA_SQLITE_SONAME));
    connection->execute(QStringLiteral("CREATE TABLE t (name TEXT, n INTEGER)"));
    connection->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"),
                        {vsql::SqlValue(QStringLiteral("أسرة")), vsql::SqlValue(qint64(7))});
    EXPECT_EQ(connection->changes(), 1);
    const vsql::ResultSet rows = connection->select(QStringLiteral("SELECT name, n FROM t"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("name")).toText(), QStringLiteral("أسرة"));
    EXPECT_EQ(rows.at(0).value(QStringLiteral("n")).toInt(), 7);
    // Malformed SQL fails inside the loaded library and reaches the test as vsql::SqliteError.
    EXPECT_THROW(connection->execute(QStringLiteral("SELECT FROM")), vsql::SqliteError);
}

// Writing a workbook loads only the xlsx writer. The zip library is checked again only after the
// bytes are read back, because reading is its first use.
TEST(OnDemandTest, WorkbookLibrariesOpenAtTheFirstWorkbook) {
    EXPECT_FALSE(isLoaded(VELMORA_LIBZIP_SONAME));
    EXPECT_FALSE(isLoaded(VELMORA_XLSXWRITER_SONAME));
    vxlsx::XlsxWriter writer;
    const vxlsx::XlsxWriter::Sheet sheet = writer.addSheet(QStringLiteral("العائلات"));
    // The sheet has a non-Latin name and is set right to left before any cell is written.
    writer.setRightToLeft(sheet);
    writer.write(sheet, 0, 0, QStringLiteral("رب الأسرة"));
    writer.write(sheet, 0, 1, qint64(4));
    const QByteArray bytes = writer.bytes();
    EXPECT_TRUE(isLoaded(VELMORA_XLSXWRITER_SONAME));

    const vxlsx::XlsxWorkbook workbook = vxlsx::readXlsxWorkbook(bytes);
    // Parsing the bytes is what loads the zip library.
    EXPECT_TRUE(isLoaded(VELMORA_LIBZIP_SONAME));
    ASSERT_EQ(workbook.sheets.size(), 1);
    const auto row = workbook.sheets.at(0).row(0);
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row.at(0)->text, QStringLiteral("رب الأسرة"));
    EXPECT_EQ(row.at(1)->number, 4);
    // Errors thrown inside the library's code reach the caller as the layer's own types.
    EXPECT_THROW(vxlsx::ZipPackage(QByteArray("not a package")), vxlsx::ZipError);
}

// The network module is not loaded until the first GET, and the GET to the loopback server is what
// brings it in. The await call waits with a limit of 20000.
TEST(OnDemandTest, GetGoesThroughTheNetworkModuleAndItsFailuresKeepTheirType) {
    EXPECT_FALSE(isLoaded(VELMORA_NETWORK_MODULE));
    testsupport::LoopbackHttpServer server(testsupport::LoopbackHttpServer::Mode::Plain);
    server.on(QStringLiteral("/v"), testsupport::LoopbackHttpServer::Response{200, "{}"});
    const vnet::HttpResponse response =
        testsupport::await(vnet::httpGet(server.url(QStringLiteral("/v"))), 20000);
    EXPECT_TRUE(isLoaded(VELMORA_NETWORK_MODULE));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray("{}"));

    // A plain http GET to a host other than this machine is refused. The refusal comes back as
    // vnet::HttpError with this exact text, even though it is raised inside the network module. If
    // the call returns normally, the test fails.
    try {
        testsupport::await(vnet::httpGet(QUrl(QStringLiteral("http://example.org/x"))), 20000);
        ADD_FAILURE() << "a plain http GET to another host was sent";
    } catch (const vnet::HttpError& error) {
        EXPECT_EQ(error.text(),
                  QStringLiteral("HTTP GET refused: only https, or http to this machine"));
    }
}

}  // namespace
