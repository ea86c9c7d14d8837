/*
 * Drives ViewController end to end against the test module in tests/engine/test_module.cpp. Each
 * case builds a controller from ProjectSettings and lets it load app.so and run the module's entry
 * routine. It then checks the view, the installed root widget, the error text, the next-frame
 * callback and the plugin registrars. The test and the module talk through two environment
 * variables: ENGINE_TEST_MODULE_MODE picks how the module behaves on entry, and
 * ENGINE_TEST_SHUTDOWN is written by the module's shutdown step. SetUp clears both so that no case
 * inherits another's mode or result.
 */
#include "engine/engine.h"

#include <gmock/gmock.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTemporaryDir>

#include "engine/message_channel.h"
#include "engine/project_settings.h"
#include "engine/view_controller.h"
#include "tests/support/async_wait.h"

namespace vengine {
namespace {

using ::testing::HasSubstr;

// The project folder comes in at build time through ENGINE_TEST_PROJECT. Every case that expects
// an engine builds its controller from this folder, so app.so must be found here.
const QString kProject = QStringLiteral(ENGINE_TEST_PROJECT);

class EngineTest : public ::testing::Test {
  protected:
    // The module reads the mode on entry and writes the shutdown variable when it is torn down. A
    // value left over from an earlier case would change the module's path, or would let the
    // shutdown check pass without a shutdown.
    void SetUp() override {
        qunsetenv("ENGINE_TEST_MODULE_MODE");
        qunsetenv("ENGINE_TEST_SHUTDOWN");
    }
};

// The working directory is moved to an empty temporary folder before the settings are built. If
// the relative folder "data" resolved against the working directory, it would land there instead
// of beside the executable. An absolute folder such as kProject is kept as given, with only
// "/app.so" appended.
TEST_F(EngineTest, ProjectFolderIsResolvedFromTheExecutableNotTheWorkingDirectory) {
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const ProjectSettings project(QStringLiteral("data"));
    // The directory is restored before any expectation, so later cases run in the original
    // directory whatever the checks below report.
    QDir::setCurrent(before);

    const QString exeFolder = QCoreApplication::applicationDirPath();
    EXPECT_EQ(ProjectSettings::executableFolder(), exeFolder);
    EXPECT_EQ(project.projectPath(), exeFolder + QStringLiteral("/data"));
    EXPECT_EQ(project.appModulePath(), exeFolder + QStringLiteral("/data/app.so"));
    EXPECT_EQ(ProjectSettings(kProject).appModulePath(), kProject + QStringLiteral("/app.so"));
}

TEST_F(EngineTest, RunsTheModulesEntryWhichInstallsItsRootInTheView) {
    // The module makes its root inside the root parent, or without a parent.
    for (const bool detached : {false, true}) {
        // The empty mode takes the module's default path, where the label is made inside the root
        // parent. "detached" makes the label with no parent. Either way the controller must end up
        // with the label as a child of the view and the first item of its layout.
        const char* mode = detached ? "detached" : "";
        SCOPED_TRACE(mode);
        qputenv("ENGINE_TEST_MODULE_MODE", mode);
        ProjectSettings project(kProject);
        // The module joins its arguments with '|'. The expected label text "أ|--b" therefore
        // checks both argument order and non-ASCII text passing through unchanged.
        project.setEntrypointArguments({QStringLiteral("أ"), QStringLiteral("--b")});
        ViewController controller(640, 480, project);
        ASSERT_NE(controller.view(), nullptr);
        ASSERT_NE(controller.engine(), nullptr) << controller.errorString().toStdString();
        EXPECT_TRUE(controller.errorString().isEmpty());
        EXPECT_EQ(controller.view()->size(), QSize(640, 480));
        auto* root = qobject_cast<QLabel*>(controller.view()->rootWidget());
        ASSERT_NE(root, nullptr);
        // parentAtCreation records the parent the module used, which tells the two loop passes
        // apart. The checks that follow must hold in both passes.
        EXPECT_EQ(root->property("parentAtCreation").value<QObject*>(),
                  detached ? nullptr : controller.view());
        EXPECT_EQ(root->parentWidget(), controller.view());
        EXPECT_EQ(controller.view()->layout()->indexOf(root), 0);
        EXPECT_EQ(root->objectName(), QStringLiteral("moduleRoot"));
        EXPECT_EQ(root->text(), QStringLiteral("أ|--b"));
    }
}

// The view is created as a child of window. Leaving the inner scope destroys the controller. The
// null QPointer shows the controller deleted its view even though window also owned it, and window
// is left with no child widgets at all.
TEST_F(EngineTest, ViewIsMadeInsideTheGivenParentWithTheRootAlreadyInIt) {
    QWidget window;
    QPointer<EngineView> view;
    {
        ViewController controller(320, 200, ProjectSettings(kProject), &window);
        ASSERT_NE(controller.engine(), nullptr) << controller.errorString().toStdString();
        view = controller.view();
        EXPECT_EQ(view->parentWidget(), &window);
        ASSERT_NE(view->rootWidget(), nullptr);
        EXPECT_EQ(view->rootWidget()->parentWidget(), view.data());
    }
    EXPECT_TRUE(view.isNull()) << "the controller deletes its view also inside a parent";
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
}

// The module's shutdown step holds its label through a QPointer and stores "root-gone" only if the
// label was already deleted when the step ran. While the controller lives, the variable must still
// be empty, so the steps run only at destruction and after the root is deleted.
TEST_F(EngineTest, ShutdownDeletesTheRootBeforeTheModulesSteps) {
    {
        ViewController controller(100, 100, ProjectSettings(kProject));
        ASSERT_NE(controller.engine(), nullptr);
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("ENGINE_TEST_SHUTDOWN"));
    }
    EXPECT_EQ(qgetenv("ENGINE_TEST_SHUTDOWN"), QByteArray("root-gone"));
}

// In fail mode the module's entry returns 3. The controller keeps its view but holds no engine,
// and its error text carries the returned status.
TEST_F(EngineTest, FailingEntryLeavesTheControllerWithoutEngine) {
    qputenv("ENGINE_TEST_MODULE_MODE", "fail");
    ViewController controller(100, 100, ProjectSettings(kProject));
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_NE(controller.view(), nullptr);
    EXPECT_THAT(controller.errorString().toStdString(), HasSubstr("status 3"));
}

// An empty folder has no app.so. The controller ends up without an engine, and its error text
// names the file it looked for.
TEST_F(EngineTest, MissingModuleLeavesTheControllerWithoutEngine) {
    QTemporaryDir empty;
    ViewController controller(100, 100, ProjectSettings(empty.path()));
    EXPECT_EQ(controller.engine(), nullptr);
    EXPECT_THAT(controller.errorString().toStdString(), HasSubstr("app.so"));
}

// The view is never shown, so this also checks that frames are produced while it is hidden. The
// callback is one-shot: it runs after the frame rather than inside forceRedraw, and a second
// forced frame does not call it again.
TEST_F(EngineTest, NextFrameCallbackRunsOnceAfterAFrameAlsoWhileHidden) {
    ViewController controller(320, 200, ProjectSettings(kProject));
    Engine* engine = controller.engine();
    ASSERT_NE(engine, nullptr);
    ASSERT_FALSE(controller.view()->isVisible());
    int calls = 0;
    engine->setNextFrameCallback([&] { ++calls; });
    engine->forceRedraw();
    EXPECT_EQ(calls, 0) << "runs after the frame, not inside it";
    testsupport::drainEvents(20);
    EXPECT_EQ(calls, 1);
    engine->forceRedraw();
    testsupport::drainEvents(20);
    EXPECT_EQ(calls, 1);

    // Without a forced redraw the engine draws the frame itself.
    engine->setNextFrameCallback([&] { ++calls; });
    // The new callback is set without forcing a redraw. It must still run once the engine draws a
    // frame on its own, which brings calls to 2.
    EXPECT_TRUE(testsupport::waitUntil([&] { return calls == 2; }));
}

// Registrars are kept per plugin name: asking twice for one name returns the same object, and
// another name returns a different one. A registrar's messenger reaches the module's "echo"
// handler, which answers with "echo:" followed by the text it received.
TEST_F(EngineTest, OneRegistrarPerPluginNameSharingTheEnginesChannels) {
    ViewController controller(100, 100, ProjectSettings(kProject));
    Engine* engine = controller.engine();
    ASSERT_NE(engine, nullptr);
    PluginRegistrar& launcher = engine->registrarForPlugin(QStringLiteral("url_launcher"));
    EXPECT_EQ(&engine->registrarForPlugin(QStringLiteral("url_launcher")), &launcher);
    EXPECT_NE(&engine->registrarForPlugin(QStringLiteral("connectivity")), &launcher);
    EXPECT_EQ(launcher.pluginName(), QStringLiteral("url_launcher"));
    EXPECT_EQ(launcher.view(), controller.view());

    // A plugin reaches the module's channel through its registrar.
    QVariant reply;
    MessageChannel(launcher.messenger(), QStringLiteral("echo"))
        .send(QStringLiteral("مرحبا"), [&](const QVariant& r) { reply = r; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return reply.isValid(); }));
    EXPECT_EQ(reply.toString(), QStringLiteral("echo:مرحبا"));
}

}  // namespace
}  // namespace vengine
