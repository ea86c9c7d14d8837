/*
 * Sets up the test process before the QApplication exists, then runs all tests.
 */
#include <QApplication>

#include "tests/support/test_process.h"

int main(int argc, char** argv) {
    testsupport::TestProcess process;
    QApplication app(argc, argv);
    return process.runAllTests(argc, argv);
}
