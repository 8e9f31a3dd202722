// A shown main window for each test, destroyed after it.
#pragma once

#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "gui/gui_test_support.h"

namespace talvorin::test {

class WithMainFrame : public testing::Test {
 protected:
  void SetUp() override {
    frame = new app::MainFrame();
    frame->Show();
    pump();
  }
  void TearDown() override {
    frame->Destroy();
    pump();
  }

  app::MainFrame* frame = nullptr;
};

}  // namespace talvorin::test
