// Stored window rectangles are fitted onto the screen before a dialog is placed with them.
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Window.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

class WorkAreaTest : public UiTest {};

TEST_F(WorkAreaTest, RectanglesAreMovedAndShrunkOntoTheWorkArea) {
  ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Leaves room for the first case, which must lie wholly inside the work area to stay unchanged.
  ASSERT_GT(area.width(), 200);
  ASSERT_GT(area.height(), 200);
  const int left = area.left();
  const int top = area.top();
  // Computed from the width because QRect::right() is left + width - 1, while the right and bottom
  // of a RECT lie just past the last pixel.
  const int right = left + area.width();
  const int bottom = top + area.height();
  struct Case {
    const char* name;
    RECT stored;
    RECT expected;
  };
  // The size is kept as long as it fits. On a work area from 0,0 to 1920,1040 the second case
  // stores {1870, 1000, 1970, 1100} and expects {1820, 940, 1920, 1040}: still 100 by 100, moved
  // until it touches both edges. Only the oversized case loses width and height.
  const Case cases[] = {
      {"inside stays", {left + 10, top + 20, left + 110, top + 120}, {left + 10, top + 20, left + 110, top + 120}},
      {"past the right and bottom edges moves back",
       {right - 50, bottom - 40, right + 50, bottom + 60},
       {right - 100, bottom - 100, right, bottom}},
      {"above and left of the screen moves in",
       {left - 500, top - 300, left - 400, top - 200},
       {left, top, left + 100, top + 100}},
      {"larger than the screen shrinks to it", {left - 5, top - 5, right + 900, bottom + 700}, {left, top, right, bottom}},
      {"far away on no screen comes to the primary one",
       {left + 100000, top + 100000, left + 100300, top + 100200},
       {right - 300, bottom - 200, right, bottom}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT fitted = FitRectToWorkArea(c.stored);
    EXPECT_EQ(fitted.left, c.expected.left);
    EXPECT_EQ(fitted.top, c.expected.top);
    EXPECT_EQ(fitted.right, c.expected.right);
    EXPECT_EQ(fitted.bottom, c.expected.bottom);
  }
}

}  // namespace
