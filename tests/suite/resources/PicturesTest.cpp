// The drawn icons and the two animated pictures of the program folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMovie>

#include <set>
#include <string>
#include <vector>

#include "suite/resources/IconArt.h"
#include "suite/resources/Resources.h"
#include "suite/support/Support.h"

namespace {

// One GUI application for the whole test program (fonts need it).
class GuiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // The application refers to argc and argv for as long as it lives; as plain locals they would
    // dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "test_resources_pictures";
    static char* argv[] = {name, nullptr};
    // The icons and pictures are drawn off screen; no display is needed or wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt allows one application object at a time. If there is one already, m_app stays null and
    // TearDown deletes nothing.
    if (QCoreApplication::instance() == nullptr) m_app = new QGuiApplication(argc, argv);
  }
  void TearDown() override {
    delete m_app;
    m_app = nullptr;
  }

private:
  QGuiApplication* m_app = nullptr;
};

// The variable exists to run the registration during static initialisation, before the tests
// start. googletest takes ownership of the environment, so it must not be deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Any alpha above zero counts, so the half-transparent pixels of smoothed edges are included.
int OpaquePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
  return n;
}

// Collects the four fixed ids and each 16-bit type code that has an icon. The counter is a UINT
// because a WORD would wrap from 0xFFFF to 0 and the loop would never end.
std::vector<UINT> AllIconIds() {
  std::vector<UINT> ids = {VOR_ICON_WAIT, VOR_ICON_PHONES, VOR_ICON_SORT_UP, VOR_ICON_SORT_DOWN};
  for (UINT type = 0; type <= 0xFFFF; ++type)
    if (vorHasPhonebookTypeIcon(static_cast<WORD>(type))) ids.push_back(VOR_ICON_PHONEBOOK_TYPE + type);
  return ids;
}

TEST(Icons, EveryIconIsDrawnAndAllDiffer) {
  const std::vector<UINT> ids = AllIconIds();
  // The four of the tree and the list header, and the thirty of the phonebook display data.
  ASSERT_EQ(ids.size(), 34u);
  std::set<QByteArray> seen;
  for (const UINT id : ids) {
    for (const int size : {16, 32}) {
      const QImage image = vor::resources::DrawIcon(id, size);
      ASSERT_FALSE(image.isNull()) << id;
      EXPECT_EQ(image.size(), QSize(size, size)) << id;
      // Rules out blank or nearly blank icons: by integer division more than 25 pixels must be
      // drawn at size 16 and more than 102 at size 32.
      EXPECT_GT(OpaquePixels(image), size * size / 10) << id;
      EXPECT_TRUE(image.hasAlphaChannel()) << id;
    }
    // One common format makes the bytes comparable between icons. ARGB32 takes four bytes a pixel,
    // so rows have no padding and the image is 16 * 16 * 4 = 1024 bytes. QByteArray copies them,
    // so the set does not depend on small.
    const QImage small = vor::resources::DrawIcon(id, 16).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(seen.insert(QByteArray(reinterpret_cast<const char*>(small.constBits()), small.sizeInBytes())).second)
        << "icon " << id << " looks like another one";
  }
}

TEST(Icons, UnknownIdsHaveNoIcon) {
  // The last id lies one past the 16-bit type range; cut down to a WORD, it would be taken for
  // type 0.
  for (const UINT id : {0u, 100u, 186u, 189u, VOR_ICON_PHONEBOOK_TYPE + 0x0702, VOR_ICON_PHONEBOOK_TYPE + 0x10000})
    EXPECT_TRUE(vor::resources::DrawIcon(id, 16).isNull()) << id;
  EXPECT_TRUE(vor::resources::DrawIcon(VOR_ICON_WAIT, 0).isNull());
  EXPECT_FALSE(vorHasPhonebookTypeIcon(0x0702));
  EXPECT_TRUE(vorHasPhonebookTypeIcon(0x0103));
}

std::string ProgramFile(const char* name) { return UCS2ToUtf8(basGetProgramPath()) + "/" + name; }

TEST(Pictures, BothAnimationsAreInTheProgramFolderAndPlay) {
  for (const char* name : {"SendSMS.gif", "Transfer.gif"}) {
    const QString path = QString::fromStdString(ProgramFile(name));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(file.read(6), QByteArray("GIF89a")) << name;
    file.close();

    QImageReader reader(path);
    ASSERT_TRUE(reader.canRead()) << name << ": " << reader.errorString().toStdString();
    EXPECT_TRUE(reader.supportsAnimation()) << name;
    EXPECT_GT(reader.imageCount(), 1) << name;

    QMovie movie(path);
    ASSERT_TRUE(movie.isValid()) << name;
    EXPECT_GT(movie.frameCount(), 1) << name;
    // Holds the distinct frame contents. A file that repeats one picture would pass the frame
    // count above but leave a single element here.
    std::set<QByteArray> frames;
    for (int f = 0; f < movie.frameCount(); ++f) {
      ASSERT_TRUE(movie.jumpToFrame(f)) << name << " frame " << f;
      const QImage frame = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(frame.size(), QSize(64, 64)) << name;
      // More than 200 of the 64 * 64 = 4096 pixels must be drawn, so no frame may be nearly empty.
      EXPECT_GT(OpaquePixels(frame), 200) << name << " frame " << f;
      frames.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes()));
    }
    EXPECT_GT(frames.size(), 1u) << name << " does not move";
  }
}

}  // namespace
