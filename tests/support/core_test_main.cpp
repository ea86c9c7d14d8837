#include <QCoreApplication>

#include "tests/support/test_process.h"

// The main of the tests that link no widgets: the same process set-up with a core application.
int main(int argc, char** argv) {
    testsupport::TestProcess process;
    QCoreApplication app(argc, argv);
    return process.runAllTests(argc, argv);
}
