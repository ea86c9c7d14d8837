// Starts the real velmora executable as a separate process, under Xvfb where a display is
// needed, with its own HOME and XDG folders so that no real profile is touched.
#include <gmock/gmock.h>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

namespace {

using ::testing::HasSubstr;

// Outcome of one child run. When the process never starts, exitCode stays -1, finished stays
// false, and err holds QProcess's own error string instead of the child's standard error.
struct ProcessRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// Copies the test's environment but points HOME and the four XDG folders under `home`, so the
// child reads and writes only inside the temporary folder. The runtime folder itself is made by
// SetUp. The probe variable set to exit is what lets the splash tests end on their own; the
// register test removes it to keep the program running.
QProcessEnvironment isolatedEnvironment(const QString& home, const QString& platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("VELMORA_FIRST_FRAME_PROBE"), QStringLiteral("exit"));
    return env;
}

ProcessRun run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
               const QString& workingDirectory) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    ProcessRun result;
    // If the child does not start within 10 s, only the error string is returned, since there is
    // no output to read.
    if (!process.waitForStarted(10000)) {
        result.err = process.errorString();
        return result;
    }
    // A child still running after 60 s is killed and reaped, so none is left behind; finished
    // stays false and the caller's ASSERT reports whatever standard error was gathered.
    result.finished = process.waitForFinished(60000);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitCode();
    // Both streams are read whole only after the process has ended, so the probe line cannot be
    // cut off.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The offscreen platform with one screen of this size, its whole area free for windows.
QString offscreenScreen(const QString& home, int width, int height) {
    // The file name carries the size, so each case of the shrink test writes its own file;
    // Truncate rewrites a file left from an earlier case.
    const QString path = home + QStringLiteral("/offscreen-%1x%2.json").arg(width).arg(height);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1,
                                    "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96,
                                    "dpr": 1}]})")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
    }
    // Qt's offscreen platform plugin reads its screen layout from the JSON file named after
    // configfile=.
    return QStringLiteral("offscreen:configfile=") + path;
}

class HostStart : public ::testing::Test {
  protected:
    // Qt expects XDG_RUNTIME_DIR to be owned by the user with mode 0700 and warns otherwise, so
    // both the temporary home and its runtime folder get owner-only permissions before any child
    // starts.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        QFile::setPermissions(home_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(home_.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home_.path() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir home_;
};

TEST_F(HostStart, ShowsTheSplashWindowUnderXvfb) {
    // xvfb-run -a picks a free display number, -s hands the X server one 1920x1080 screen at
    // 24-bit depth, and QT_QPA_PLATFORM=xcb sends the program to that server. The test is skipped,
    // not failed, where xvfb-run is absent.
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps.sh installs it)";
    }
    // Started from another folder: the module is found next to the executable.
    const ProcessRun r =
        run(xvfbRun,
            {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1080x24"),
             QStringLiteral(VELMORA_EXECUTABLE)},
            isolatedEnvironment(home_.path(), QStringLiteral("xcb")), home_.path());
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The probe line gives the window title, the 1280x720 client size and which screen was shown
    // first.
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr("first-frame title=Velmora size=1280x720 screen=splashScreen"));
}

// The same start with no X server at all: the offscreen platform with one 1920x1080 screen. The
// extra argument must not stop the program from reaching its first frame.
TEST_F(HostStart, ShowsTheSplashWindowOffscreen) {
    const ProcessRun r =
        run(QStringLiteral(VELMORA_EXECUTABLE), {QStringLiteral("ignored argument")},
            isolatedEnvironment(home_.path(), offscreenScreen(home_.path(), 1920, 1080)),
            home_.path());
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_THAT(r.out.toStdString(),
                HasSubstr("first-frame title=Velmora size=1280x720 screen=splashScreen"));
}

// The offscreen platform draws a 2-pixel frame round each window. Where the 1280 x 720 window at
// (10, 10) fits, it stays so; otherwise the frame is moved and shrunk into the screen.
TEST_F(HostStart, TheWindowIsMovedAndShrunkIntoASmallerScreen) {
    // width and height describe the screen in the JSON file; line is the part of the probe output
    // expected on that screen.
    struct Case {
        int width;
        int height;
        const char* line;
    };
    // At 1280x800 the 1284-wide frame at x 10 would end at 1294, so it moves to x 0 and shrinks to
    // 1280, leaving a 1276 client. Its height still fits (10 + 724 = 734 ≤ 800), so y stays 10. At
    // 1024x600 both axes are clamped: frame 0,0,1024x600, client 1020x596.
    for (const Case& c : {Case{1920, 1080, "size=1280x720 screen=splashScreen frame=10,10,1284x724"},
                          Case{1280, 800, "size=1276x720 screen=splashScreen frame=0,10,1280x724"},
                          Case{1024, 600, "size=1020x596 screen=splashScreen frame=0,0,1024x600"}}) {
        const ProcessRun r =
            run(QStringLiteral(VELMORA_EXECUTABLE), {},
                isolatedEnvironment(home_.path(), offscreenScreen(home_.path(), c.width, c.height)),
                home_.path());
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Streaming the screen size into the failure message names the case that failed.
        EXPECT_THAT(r.out.toStdString(), HasSubstr(c.line)) << c.width << "x" << c.height;
    }
}

TEST_F(HostStart, PassesTheSplashWithAProfileOpensTheRegisterAndAsksForUpdates) {
    // The module opens SQLite only at its first statement and its network module only at its
    // first request: the home list's first read makes the register's file, with its tables, and
    // the main screen's update check reaches a server on this machine.
    QTcpServer server;
    // The server listens on a port the system picks on 127.0.0.1. That port is written into the
    // settings as the update base URL, so the program's update request arrives at this test.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString config = home_.path() + QStringLiteral("/config/Velmora/Velmora");
    ASSERT_TRUE(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/velmora.conf"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[update]\nbase_url=http://127.0.0.1:%1\n")
                       .arg(server.serverPort())
                       .toUtf8());
    settings.close();
    const QString appData = home_.path() + QStringLiteral("/data/Velmora/Velmora");
    ASSERT_TRUE(QDir().mkpath(appData));
    QFile prefs(appData + QStringLiteral("/velmora_prefs.json"));
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    // A saved profile with the splash marked passed lets the program go past the splash without
    // any input.
    prefs.write(R"({"app_profile_prefs.camp_name": "مخيم الأمل",
                   "app_profile_prefs.delegate_name": "أحمد",
                   "app_profile_prefs.mobile_name": "0599123456",
                   "first_run_prefs.splash_passed": true})");
    prefs.close();

    QProcessEnvironment env = isolatedEnvironment(home_.path(), QStringLiteral("offscreen"));
    // Without the probe the program keeps running after its first frame, so the test ends it with
    // kill below.
    env.remove(QStringLiteral("VELMORA_FIRST_FRAME_PROBE"));
    QProcess process;
    process.setProcessEnvironment(env);
    // ForwardedErrorChannel passes the child's standard error straight to the test's own, so it
    // shows in the test log; standard output is left unread.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    const QString database = appData + QStringLiteral("/korvane.sqlite");
    // SQLite keeps each table's CREATE statement as plain text in the file, so finding it in the
    // raw bytes shows the tables were written without opening the database.
    const auto hasTables = [&] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("CREATE TABLE");
    };
    QByteArray request;
    std::unique_ptr<QTcpSocket> client;
    QElapsedTimer clock;
    clock.start();
    // Polls in 20 ms slices until the database has tables and a full request line (ending in CRLF)
    // has arrived, the program ends, or 20 s pass. Only the first connection is accepted and read.
    while ((!hasTables() || !request.contains("\r\n")) && process.state() == QProcess::Running &&
           clock.elapsed() < 20000) {
        if (!client && server.waitForNewConnection(20)) {
            client.reset(server.nextPendingConnection());
        }
        if (client && client->waitForReadyRead(20)) {
            request += client->readAll();
        }
        // Lets QProcess update the child's state, so an early exit ends the loop.
        process.waitForFinished(10);
    }
    // Taken before kill, so a program that ended by itself is told apart from the kill.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished(10000);
    EXPECT_TRUE(running) << "velmora ended before it opened the register";
    EXPECT_TRUE(hasTables()) << database.toStdString();
    EXPECT_TRUE(request.startsWith("GET /")) << request.toStdString();
}

TEST_F(HostStart, ExitsWithOneWhenTheEngineCannotStart) {
    // The executable and the engine library without the data folder beside them.
    QTemporaryDir bare;
    // Only the executable, the engine library and one plugin are copied, so nothing else that the
    // program looks for beside the executable is there.
    const QString exe = bare.filePath(QStringLiteral("velmora"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_EXECUTABLE), exe));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_ENGINE_LIBRARY),
                            bare.filePath(QStringLiteral("libvelmora_engine.so"))));
    // The native plugins the executable links sit beside the engine library.
    const QString pluginName = QStringLiteral("liburl_launcher_plugin.so");
    // section(..., 0, -2) drops the last path component, giving the engine library's folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_ENGINE_LIBRARY).section(QLatin1Char('/'), 0, -2) +
                                QLatin1Char('/') + pluginName,
                            bare.filePath(pluginName)));
    // Owner execute is added so the copy can be started.
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);

    // The working folder is the build folder, where the real files are. The run must still fail,
    // because the working folder is not where the program looks.
    const ProcessRun r =
        run(exe, {}, isolatedEnvironment(home_.path(), QStringLiteral("offscreen")),
            QStringLiteral(VELMORA_EXECUTABLE).section(QLatin1Char('/'), 0, -2));
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    // Status 1, app.so named on standard error, and no first-frame line: the program stopped
    // before showing anything.
    EXPECT_THAT(r.err.toStdString(), HasSubstr("app.so"));
    EXPECT_THAT(r.out.toStdString(), ::testing::Not(HasSubstr("first-frame")));
}

}  // namespace
