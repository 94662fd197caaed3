// The avatars drawn for the sample phonebooks are PNG files that an ordinary reader opens, and
// show the silhouette in the colours asked for.
#include <gtest/gtest.h>

#include <QImage>

#include "src/phonebook/CPicturePart.h"
#include "src/phonebook/tools/AvatarPicture.h"

namespace {

TEST(AvatarPicture, AReaderSeesTheSilhouetteInItsColours) {
  struct Case {
    unsigned size;
    DWORD foreground;
    DWORD background;
  };
  const Case cases[] = {
      {8, 0xFFFFFF, 0x000000},
      {32, 0xFFFFFF, 0x3366CC},
      {96, 0xF5E6C8, 0x8E3B46},
      {256, 0x010203, 0xFEFDFC},
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> png = MakeAvatarPng(c.size, c.foreground, c.background);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) << c.size;
    ASSERT_EQ(image.width(), static_cast<int>(c.size));
    ASSERT_EQ(image.height(), static_cast<int>(c.size));
    unsigned foregroundPixels = 0;
    for (unsigned y = 0; y < c.size; ++y) {
      for (unsigned x = 0; x < c.size; ++x) {
        const bool inside = IsAvatarForeground(c.size, x, y);
        foregroundPixels += inside ? 1 : 0;
        const DWORD expected = inside ? c.foreground : c.background;
        const DWORD seen = static_cast<DWORD>(image.pixel(static_cast<int>(x), static_cast<int>(y))) & 0xFFFFFF;
        ASSERT_EQ(seen, expected) << "size " << c.size << " at " << x << "," << y;
      }
    }
    // Neither colour may cover the whole picture, or it shows no figure.
    EXPECT_GT(foregroundPixels, 0u) << c.size;
    EXPECT_LT(foregroundPixels, c.size * c.size) << c.size;
  }
}

TEST(AvatarPicture, TheSilhouetteStandsInTheMiddleOnTheLowerEdge) {
  for (const unsigned size : {8u, 32u, 96u}) {
    EXPECT_FALSE(IsAvatarForeground(size, 0, 0)) << size;
    EXPECT_FALSE(IsAvatarForeground(size, size - 1, 0)) << size;
    EXPECT_TRUE(IsAvatarForeground(size, size / 2, size * 2 / 5)) << "the head, " << size;
    EXPECT_TRUE(IsAvatarForeground(size, size / 2, size - 1)) << "the shoulders, " << size;
  }
}

// The samples choose their pictures by this: a small one fits one record, a large one is
// written in chunks.
TEST(AvatarPicture, TheSizeFollowsTheStoredPixels) {
  for (const unsigned size : {8u, 32u, 96u, 256u}) {
    const std::size_t bytes = MakeAvatarPng(size, 0, 0xFFFFFF).size();
    const std::size_t pixels = static_cast<std::size_t>(size) * (1 + 3 * size);
    EXPECT_GE(bytes, pixels) << size;
    EXPECT_LE(bytes, pixels + 128 + 5 * (pixels / 65535 + 1)) << size;
  }
  EXPECT_LE(MakeAvatarPng(32, 0, 0).size(), CPicturePart::kMaxSingleRecordData);
  EXPECT_GT(MakeAvatarPng(96, 0, 0).size(), CPicturePart::kMaxSingleRecordData);
}

}  // namespace
