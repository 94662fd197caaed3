// Icon, font and image-list handles.
#include <QFont>
#include <QPixmap>

#include "platform/ui/CImageList.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Icons.h"
#include "platform/win/LastError.h"
#include "platform/win/WinError.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Checks how long icon, font and image-list handles stay valid and who owns what is behind them. A
// handle works until it is released; releasing it again fails, while copies and images held by a
// list live on. Square makes icons of a single colour, so reading one pixel tells which image came
// back.
QIcon Square(Qt::GlobalColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

class IconsFontsTest : public UiTest {};

TEST_F(IconsFontsTest, IconHandlesOwnACopyUntilDestroyed) {
  // A baseline instead of zero, since icons made elsewhere may still be alive. The icon and its
  // copy must both be gone for the count to return to it.
  const std::size_t before = vorLiveIconCount();
  const HICON icon = vorCreateIcon(Square(Qt::red));
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(vorIconFromHandle(icon).pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::red));
  const HICON copy = CopyIcon(icon);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, icon);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(vorIconFromHandle(copy).isNull()) << "a copy lives on its own";
  // Clears the error first, so the code read below can only come from the failing call.
  SetLastError(0);
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(vorIconFromHandle(icon).isNull());
  EXPECT_EQ(CopyIcon(icon), 0u);
  EXPECT_TRUE(DestroyIcon(copy));
  EXPECT_EQ(vorLiveIconCount(), before);
  EXPECT_EQ(vorCreateIcon(QIcon()), 0u);
  EXPECT_FALSE(DestroyIcon(0));
  EXPECT_FALSE(DestroyIcon(0x1234u));
}

TEST_F(IconsFontsTest, BoldCopyOfTheStockFont) {
  const HFONT stock = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(stock, 0u);
  EXPECT_EQ(GetDefaultGuiFont(), stock);
  EXPECT_EQ(GetStockObject(0), 0u);
  const HFONT bold = CreateBoldFont(stock);
  ASSERT_NE(bold, 0u);
  FontDescription description;
  ASSERT_TRUE(vorDescribeFont(bold, description));
  EXPECT_EQ(description.weight, FW_BOLD);
  EXPECT_TRUE(vorFontFromHandle(bold).bold());
  EXPECT_FALSE(vorFontFromHandle(stock).bold());
  EXPECT_GT(vorTextWidth(bold, u"0123456789"), vorTextWidth(bold, u"0"));

  EXPECT_TRUE(DeleteObject(stock)) << "deleting a stock font succeeds and does nothing";
  // Proves the stock font still works as a source after the delete above.
  EXPECT_NE(CreateBoldFont(stock), 0u);
  EXPECT_TRUE(DeleteObject(bold));
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(bold));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The bold font was just deleted, so its handle no longer serves as a source.
  EXPECT_EQ(CreateBoldFont(bold), 0u);
  EXPECT_EQ(vorCreateFont(u"", -1, FW_NORMAL, false), 0u);
}

TEST_F(IconsFontsTest, ImageListIndexesAndSharing) {
  CImageList images;
  EXPECT_EQ(images.Add(Square(Qt::red)), -1) << "not created yet";
  EXPECT_FALSE(images.Create(0, 16));
  ASSERT_TRUE(images.Create(16, 16));
  EXPECT_FALSE(images.Create(16, 16));
  const HICON green = vorCreateIcon(Square(Qt::green));
  EXPECT_EQ(images.Add(Square(Qt::red)), 0);
  EXPECT_EQ(images.Add(green), 1);
  // A refused image returns -1 and takes up no index, so the count below stays at 2.
  EXPECT_EQ(images.Add(HICON{0}), -1);
  EXPECT_TRUE(DestroyIcon(green)) << "the list keeps its own image";
  EXPECT_EQ(images.GetImageCount(), 2);
  EXPECT_EQ(images.GetIcon(1).pixmap(16, 16).toImage().pixelColor(1, 1), QColor(Qt::green));
  const HICON extracted = images.ExtractIcon(0);
  EXPECT_NE(extracted, 0u);
  EXPECT_TRUE(DestroyIcon(extracted));
  EXPECT_EQ(images.ExtractIcon(5), 0u);

  // The share follows later changes and is no snapshot: after index 0 is removed, green moves from
  // 1 to 0 and the share sees it there.
  const auto shared = images.Share();
  EXPECT_TRUE(images.Remove(0));
  EXPECT_EQ(shared->At(0).pixmap(16, 16).toImage().pixelColor(1, 1), QColor(Qt::green)) << "later images move down";
  // Only one image is left, so index 3 is out of range and nothing is removed.
  EXPECT_FALSE(images.Remove(3));
  images.DeleteImageList();
  EXPECT_FALSE(shared->At(0).isNull()) << "a control's share outlives the list";
  EXPECT_EQ(images.GetImageCount(), 0);
}

}  // namespace
