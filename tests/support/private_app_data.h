#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

// Points HOME at a fresh folder while it lives, so that the application-support folder (which
// QStandardPaths' test mode puts under HOME) is this test's alone: ctest runs the tests as
// processes side by side, and another run of the suite may share the machine.
class PrivateAppData {
  public:
    PrivateAppData() : previousHome_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~PrivateAppData() { qputenv("HOME", previousHome_); }
    PrivateAppData(const PrivateAppData&) = delete;
    PrivateAppData& operator=(const PrivateAppData&) = delete;

  private:
    QTemporaryDir dir_;
    QByteArray previousHome_;
};

}  // namespace testsupport
