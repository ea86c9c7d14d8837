#pragma once

#include <gmock/gmock.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

// What every test process sets up before its application object exists: the offscreen platform
// unless one is named, and a home folder of its own under Qt's test mode, which keeps the real
// user's folders out of reach and each test process out of the others' way.
class TestProcess {
public:
    TestProcess() {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (home_.isValid()) {
            qputenv("HOME", home_.path().toLocal8Bit());
        }
        QStandardPaths::setTestModeEnabled(true);
    }

    // Once the application object has taken its own arguments.
    int runAllTests(int& argc, char** argv) {
        ::testing::InitGoogleMock(&argc, argv);
        return RUN_ALL_TESTS();
    }

private:
    QTemporaryDir home_;
};

}  // namespace testsupport
