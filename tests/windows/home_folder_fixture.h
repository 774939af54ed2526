#pragma once
// The windows made with HOME in a folder of the test's, so that the tree and the list start
// on its Desktop and the undo journal is kept there.

#include <QByteArray>
#include <string>

#include "core/disk/dir_listing.h"
#include "window_fixture.h"

namespace skorvane::testing {

// The windows made with HOME pointing where the test says; HOME and the current directory
// are put back afterwards.
class HomeFolderTest : public WindowsTest {
  protected:
    void SetUpWithHome(const std::string& path) {
        previousHome_ = qgetenv("HOME");
        previousState_ = qgetenv("XDG_STATE_HOME");
        previousDirectory_ = CurrentDirectory();
        qputenv("HOME", QByteArray::fromStdString(path));
        qunsetenv("XDG_STATE_HOME");  // the undo journal in that home
        WindowsTest::SetUp();
    }
    void TearDown() override {
        WindowsTest::TearDown();
        qputenv("HOME", previousHome_);
        if (!previousState_.isNull()) qputenv("XDG_STATE_HOME", previousState_);
        MakeCurrentDirectory(previousDirectory_);
    }

  private:
    QByteArray previousHome_, previousState_;
    std::string previousDirectory_;
};

}  // namespace skorvane::testing
