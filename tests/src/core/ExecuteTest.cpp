// Device file editing end to end: shellExecuteW/A over a private copy of the sample phone
// images, a fake opener that records what it was given, and the monitor thread writing saved
// copies back to the phone with the message boxes answered by a hook.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/win/Files.h"
#include "platform/win/Handles.h"
#include "platform/win/TextConv.h"
#include "src/core/CShellApp.h"
#include "src/core/MessageFormat.h"
#include "src/core/ModuleResources.h"
#include "suite/resources/Resources.h"
#include "suite/support/CSettingsManager.h"
#include "suite/support/Support.h"
#include "suite/vormina/SourceCache.h"
#include "suite/vormina/VorFileSystem.h"
#include "suite/vormina/VorminaApi.h"
#include "tests/src/core/LogCapture.h"
#include "tests/src/core/PrivateFolders.h"
#include "vorshell/vorShell.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the monitor reacts within milliseconds; this only bounds a broken build.
constexpr auto kPatience = 30s;
constexpr UINT kWriteBackQuestionId = 413;

// Records its last argument (the file) and exits with FAKE_OPEN_EXIT.
constexpr const char* kFakeOpener =
    "#!/bin/sh\n"
    "for last in \"$@\"; do :; done\n"
    "printf '%s\\n' \"$last\" >> \"$FAKE_OPEN_LOG\"\n"
    "exit \"${FAKE_OPEN_EXIT:-0}\"\n";

fs::path g_root;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls a state that another thread changes; a deadline, never an ordering sleep.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The message boxes the module showed, answered from a list (IDNO once it runs out).
class CBoxRecorder {
public:
  struct Box {
    std::u16string text;
    UINT type;
  };

  // Box n (counted from the first box of the test) gets answers[n], later ones `otherwise`.
  void SetAnswers(std::vector<int> answers, int otherwise = IDNO) {
    std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
    m_otherwise = otherwise;
  }
  int Answer(const std::u16string& text, UINT type) {
    std::lock_guard lock(m_mutex);
    const std::size_t index = m_boxes.size();
    m_boxes.push_back({text, type});
    m_changed.notify_all();
    if ((type & MB_TYPEMASK) != MB_YESNO) {
      return IDOK;
    }
    return index < m_answers.size() ? m_answers[index] : m_otherwise;
  }
  bool WaitForBoxes(std::size_t count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_boxes.size() >= count; });
  }
  std::vector<Box> Boxes() const {
    std::lock_guard lock(m_mutex);
    return m_boxes;
  }

private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Box> m_boxes;
  std::vector<int> m_answers;
  int m_otherwise = IDNO;
};

class ExecuteTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const char* build = std::getenv("VORSHELL_BUILD_DIR");
    ASSERT_NE(build, nullptr) << "run through ctest, or set VORSHELL_BUILD_DIR";
    // The images are changed by the tests: a private copy keeps the build's samples as built.
    if (!fs::exists(g_root / "phones")) {
      fs::copy(fs::path(build) / "bin" / "phones", g_root / "phones", fs::copy_options::recursive);
    }
    setenv("VORSHELL_PHONES", (g_root / "phones").c_str(), 1);
    std::ofstream(g_root / "opener") << kFakeOpener;
    fs::permissions(g_root / "opener", fs::perms::owner_all);
    setenv("VORSHELL_OPEN", (g_root / "opener").c_str(), 1);
    setenv("FAKE_OPEN_LOG", (g_root / "opener.log").c_str(), 1);
  }

  void SetUp() override {
    unsetenv("FAKE_OPEN_EXIT");
    std::ofstream(g_root / "opener.log", std::ios::trunc);
    SetMessageBoxHook([this](HWND, const std::u16string& text, const std::u16string&, UINT type) {
      return m_boxes.Answer(text, type);
    });
    ASSERT_EQ(shellInitLibrary(), 0u);
    // The phone with a file system among the samples.
    std::vector<DWORD> ids;
    ASSERT_EQ(g_SourceStorage.EnumSources(ids, 0xFFFFFFFF), 0u);
    for (const DWORD id : ids) {
      HSOURCE handle = 0;
      if (vorOpenSource(&handle, id) != 0) {
        continue;
      }
      const DWORD attributes = fsGetFileAttributesW(handle, u"\\%FSROOT%");
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        m_source = handle;
        break;
      }
      vorCloseSource(handle);
    }
    ASSERT_NE(m_source, 0u) << "a sample phone has a file system";
  }

  void TearDown() override {
    while (m_app.GetReferenceCount() > 0) {
      EXPECT_EQ(shellFreeLibrary(), 0u);
    }
    SetMessageBoxHook({});
    if (m_source != 0) {
      vorCloseSource(m_source);
    }
    unsetenv("FAKE_OPEN_EXIT");
  }

  static std::u16string DevicePath(const std::string& name) { return u"\\%FSROOT%\\" + FromUtf8(name); }
  static fs::path CopyPath(const std::string& name) { return fs::path(ToUtf8(WStr(basGetTempPath()))) / name; }

  void WriteDevice(const std::string& name, const std::string& content) {
    const HANDLE file = fsCreateFileW(m_source, DevicePath(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    if (!content.empty()) {
      EXPECT_TRUE(fsWriteFile(m_source, file, content.data(), static_cast<DWORD>(content.size()), &written));
    }
    EXPECT_TRUE(fsCloseHandle(m_source, file));
  }

  std::string ReadDevice(const std::string& name) {
    const HANDLE file = fsCreateFileW(m_source, DevicePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file == INVALID_HANDLE_VALUE) {
      return "<missing>";
    }
    std::string content;
    char buffer[700];
    DWORD read = 0;
    while (fsReadFile(m_source, file, buffer, sizeof buffer, &read) && read != 0) {
      content.append(buffer, read);
    }
    fsCloseHandle(m_source, file);
    return content;
  }

  DWORD Open(const std::string& name) {
    return shellExecuteW(m_source, 0, u"open", DevicePath(name).c_str(), nullptr, nullptr);
  }

  // A save by the application, the way editors save: the new content is written beside the
  // copy and renamed over it, so the monitor sees one change. The write time is set apart, so
  // that two saves in the same clock tick still differ. With `held`, the application keeps the
  // new file open for reading.
  static void Save(const fs::path& copy, const std::string& content, HANDLE* held = nullptr) {
    static long s_seconds = 1900000000;
    const fs::path saving = g_root / "saving";
    std::ofstream(saving, std::ios::binary | std::ios::trunc) << content;
    s_seconds += 10;
    const timespec times[2] = {{s_seconds, 0}, {s_seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, saving.c_str(), times, 0), 0) << saving;
    if (held != nullptr) {
      const std::u16string wide = FromUtf8(saving.string());
      *held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, 0);
      ASSERT_NE(*held, INVALID_HANDLE_VALUE);
    }
    fs::rename(saving, copy);
  }

  static std::vector<std::string> OpenedFiles() {
    std::vector<std::string> files;
    std::istringstream log(ReadText(g_root / "opener.log"));
    for (std::string line; std::getline(log, line);) {
      files.push_back(line);
    }
    return files;
  }

  // The question names the file as the phone holds it, and the phone; never the copy.
  std::u16string Question(const fs::path& copy, std::u16string onPhone = {}) const {
    std::u16string label;
    if (CSource* object = vorGetSourceObject(m_source)) object->GetLabel(label);
    if (onPhone.empty()) onPhone = FromUtf8(copy.filename().string());
    return FormatTextMessage(vorLoadString(GetModuleResourceHandle(), kWriteBackQuestionId), {onPhone, label});
  }

  CShellApp& m_app = CShellApp::Instance();
  HSOURCE m_source = 0;
  CBoxRecorder m_boxes;
};

TEST_F(ExecuteTest, ADeviceFileOpensAsACopyAndASecondOpenGetsANumberedName) {
  struct Case {
    std::string name;
    std::string content;
    std::string first;
    std::string second;
  };
  const Case cases[] = {
      {"report.txt", "Quarterly numbers\nline two\n", "report.txt", "report[1].txt"},
      {"notes", "no extension", "notes", "notes[1]"},
      {"empty.txt", "", "empty.txt", "empty[1].txt"},
      {"big.log", std::string(2600, 'x') + "end", "big.log", "big[1].log"},
  };
  std::vector<fs::path> copies;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDevice(c.name, c.content);
    for (const std::string& expected : {c.first, c.second}) {
      const std::size_t before = m_app.GetTempFileCount();
      ASSERT_EQ(Open(c.name), 0u);
      const fs::path copy = CopyPath(expected);
      ASSERT_TRUE(fs::exists(copy)) << copy;
      EXPECT_EQ(ReadText(copy), c.content);
      EXPECT_EQ(m_app.GetTempFileCount(), before + 1);
      EXPECT_TRUE(m_app.IsMonitored(FromUtf8(copy.string())));
      ASSERT_FALSE(OpenedFiles().empty());
      EXPECT_EQ(OpenedFiles().back(), copy.string()) << "the opener gets the copy";
      copies.push_back(copy);
    }
  }
  EXPECT_TRUE(m_boxes.Boxes().empty()) << "opening asks nothing";

  // The stop deletes every copy and forgets the records.
  ASSERT_EQ(shellFreeLibrary(), 0u);
  EXPECT_EQ(m_app.GetTempFileCount(), 0u);
  for (const fs::path& copy : copies) {
    EXPECT_FALSE(fs::exists(copy)) << copy;
  }
}

TEST_F(ExecuteTest, ANameTakenInTheTemporaryFolderIsNeitherFollowedNorReused) {
  // Someone else's file, and a link planted at a copy's name pointing at a file of the user's.
  const fs::path victim = g_root / "victim.txt";
  std::ofstream(victim) << "the user's own file";
  fs::create_symlink(victim, CopyPath("planted.txt"));
  fs::create_symlink(g_root / "nowhere.txt", CopyPath("dangling.txt"));
  std::ofstream(CopyPath("left.txt")) << "left by someone";
  struct Case {
    std::string name;
    std::string copy;
  };
  const Case cases[] = {
      {"planted.txt", "planted[1].txt"},
      {"dangling.txt", "dangling[1].txt"},
      {"left.txt", "left[1].txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteDevice(c.name, "phone content of " + c.name);
    ASSERT_EQ(Open(c.name), 0u);
    EXPECT_EQ(ReadText(CopyPath(c.copy)), "phone content of " + c.name);
    ASSERT_FALSE(OpenedFiles().empty());
    EXPECT_EQ(OpenedFiles().back(), CopyPath(c.copy).string());
  }
  EXPECT_EQ(ReadText(victim), "the user's own file") << "the link is not followed";
  EXPECT_FALSE(fs::exists(g_root / "nowhere.txt")) << "a dangling link makes no file at its target";

  // A failed open does not delete the file at the copy's name either.
  std::ofstream(CopyPath("missing.txt")) << "not ours";
  EXPECT_EQ(Open("missing.txt"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Nor does the stop: it deletes the copies it made, and only those.
  ASSERT_EQ(shellFreeLibrary(), 0u);
  EXPECT_EQ(ReadText(CopyPath("left.txt")), "left by someone");
  EXPECT_EQ(ReadText(CopyPath("missing.txt")), "not ours");
  EXPECT_TRUE(fs::is_symlink(CopyPath("planted.txt")));
  for (const Case& c : cases) {
    EXPECT_FALSE(fs::exists(CopyPath(c.copy))) << c.copy;
  }
  for (const char* name : {"planted.txt", "dangling.txt", "left.txt", "missing.txt"}) {
    fs::remove(CopyPath(name));
  }
}

TEST_F(ExecuteTest, TheNarrowExportOpensADeviceFileToo) {
  WriteDevice("narrow.txt", "narrow content");
  ASSERT_EQ(shellExecuteA(m_source, 0, "open", "\\%FSROOT%\\narrow.txt", nullptr, nullptr), 0u);
  EXPECT_EQ(ReadText(CopyPath("narrow.txt")), "narrow content");
  EXPECT_EQ(m_app.GetTempFileCount(), 1u);
}

TEST_F(ExecuteTest, AFailedOpenLeavesNoCopyAndNoEntry) {
  struct Case {
    const char* what;
    const char* openerExit;  // null: the opener succeeds
    std::u16string devicePath;
    std::string copyName;
    DWORD expected;
    bool openerRuns;
    bool foreignHandle = false;
  };
  const Case cases[] = {
      {"no application for the copy", "1", DevicePath("fail.txt"), "fail.txt", 19950 + 31, true},
      {"the opener finds no file", "2", DevicePath("fail.txt"), "fail.txt", 19950 + 2, true},
      {"no such file on the phone", nullptr, DevicePath("missing.txt"), "missing.txt", ERROR_FILE_NOT_FOUND, false},
      // The copy's name is the last part of the device path; ".." would name the folder above.
      {"a name that leaves the temporary folder", nullptr, u"\\%FSROOT%\\..", "..", ERROR_INVALID_NAME, false},
      {"a handle that is no data source", nullptr, DevicePath("fail.txt"), "fail.txt", ERROR_INVALID_HANDLE, false,
       true},
  };
  WriteDevice("fail.txt", "content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.openerExit != nullptr) {
      setenv("FAKE_OPEN_EXIT", c.openerExit, 1);
    } else {
      unsetenv("FAKE_OPEN_EXIT");
    }
    std::ofstream(g_root / "opener.log", std::ios::trunc);
    const HSOURCE source = c.foreignHandle ? m_source ^ 0x5A5A0000u : m_source;
    EXPECT_EQ(shellExecuteW(source, 0, u"open", c.devicePath.c_str(), nullptr, nullptr), c.expected);
    EXPECT_EQ(m_app.GetTempFileCount(), 0u);
    if (c.copyName != "..") {
      EXPECT_FALSE(fs::exists(CopyPath(c.copyName)));
    }
    EXPECT_EQ(!OpenedFiles().empty(), c.openerRuns);
  }
  EXPECT_EQ(ReadDevice("fail.txt"), "content") << "a failed open changes nothing on the phone";
}

TEST_F(ExecuteTest, ASavedCopyIsWrittenBackWhenTheUserSaysYes) {
  const std::string contents[] = {"edited on the PC", std::string(2500, 'e') + "tail", ""};
  for (const std::string& content : contents) {
    SCOPED_TRACE(content.size());
    WriteDevice("letter.txt", "original");
    const std::size_t boxesBefore = m_boxes.Boxes().size();
    m_boxes.SetAnswers(std::vector<int>(boxesBefore + 1, IDYES));
    ASSERT_EQ(Open("letter.txt"), 0u);
    const fs::path copy = CopyPath("letter.txt");

    Save(copy, content);
    ASSERT_TRUE(m_boxes.WaitForBoxes(boxesBefore + 1));
    const CBoxRecorder::Box box = m_boxes.Boxes()[boxesBefore];
    EXPECT_EQ(box.text, Question(copy));
    EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));

    ASSERT_TRUE(WaitUntil([&] { return m_app.GetTempFileCount() == 0; })) << "the entry goes after the write back";
    EXPECT_EQ(ReadDevice("letter.txt"), content);
    EXPECT_FALSE(fs::exists(copy)) << "a written-back copy is deleted";
    EXPECT_EQ(m_boxes.Boxes().size(), boxesBefore + 1) << "a write back that worked shows nothing";
  }
}

TEST_F(ExecuteTest, AnsweringNoAsksAgainOnlyAfterTheNextSave) {
  WriteDevice("alpha.txt", "alpha");
  WriteDevice("beta.txt", "beta");
  m_boxes.SetAnswers({IDNO, IDNO, IDNO});
  ASSERT_EQ(Open("alpha.txt"), 0u);
  ASSERT_EQ(Open("beta.txt"), 0u);
  const fs::path alpha = CopyPath("alpha.txt");
  const fs::path beta = CopyPath("beta.txt");

  CLogCapture log;
  Save(alpha, "alpha edited");
  ASSERT_TRUE(m_boxes.WaitForBoxes(1));
  EXPECT_EQ(m_boxes.Boxes()[0].text, Question(alpha));

  // Every scan looks at alpha before beta: had the answer not been remembered, alpha would be
  // asked about again before beta.
  Save(beta, "beta edited");
  ASSERT_TRUE(m_boxes.WaitForBoxes(2));
  EXPECT_EQ(m_boxes.Boxes()[1].text, Question(beta));

  Save(alpha, "alpha edited twice");
  ASSERT_TRUE(m_boxes.WaitForBoxes(3));
  EXPECT_EQ(m_boxes.Boxes()[2].text, Question(alpha)) << "a new save is asked about";

  EXPECT_TRUE(WaitUntil([&] { return log.Has(6, "User does not want to store changed file"); }));
  EXPECT_EQ(ReadDevice("alpha.txt"), "alpha");
  EXPECT_EQ(ReadDevice("beta.txt"), "beta");
  EXPECT_EQ(m_app.GetTempFileCount(), 2u);
  EXPECT_TRUE(fs::exists(alpha));
  EXPECT_TRUE(fs::exists(beta));
}

TEST_F(ExecuteTest, ACopyTheApplicationStillHoldsStaysAndShowsNoError) {
  WriteDevice("held.txt", "original");
  ASSERT_EQ(Open("held.txt"), 0u);
  const fs::path copy = CopyPath("held.txt");

  CLogCapture log;
  // The application keeps the saved copy open: reading beside it works, the exclusive open of
  // the write back does not. Yes fails while held, the record stays changed, so the question
  // comes again at once: No.
  m_boxes.SetAnswers({IDYES, IDNO});
  HANDLE held = 0;
  Save(copy, "edited", &held);
  ASSERT_TRUE(m_boxes.WaitForBoxes(2));
  ASSERT_TRUE(WaitUntil([&] { return log.Has(6, "User does not want to store changed file"); }));
  EXPECT_TRUE(log.Has(2, "Cannot open file exclusively, error 0x00000020"));
  for (const CBoxRecorder::Box& box : m_boxes.Boxes()) {
    EXPECT_EQ(box.text, Question(copy)) << "no error box for a sharing violation";
  }
  EXPECT_EQ(m_app.GetTempFileCount(), 1u);
  EXPECT_EQ(ReadDevice("held.txt"), "original");
  EXPECT_EQ(ReadText(copy), "edited");

  // Once the application lets go, the next save is written back.
  EXPECT_TRUE(CloseHandle(held));
  m_boxes.SetAnswers({IDYES, IDNO, IDYES});
  Save(copy, "edited again");
  ASSERT_TRUE(m_boxes.WaitForBoxes(3));
  ASSERT_TRUE(WaitUntil([&] { return m_app.GetTempFileCount() == 0; }));
  EXPECT_EQ(ReadDevice("held.txt"), "edited again");
  EXPECT_EQ(m_boxes.Boxes().size(), 3u);
}

// A write back the phone refuses (here the file's folder was moved on the phone) is reported
// in an error box with the reason, and the copy, which holds the only saved changes, stays.
TEST_F(ExecuteTest, AWriteBackThePhoneRefusesShowsTheReasonAndKeepsTheCopy) {
  ASSERT_TRUE(fsCreateDirectoryW(m_source, DevicePath("Outbox").c_str()));
  WriteDevice("Outbox\\note.txt", "original");
  ASSERT_EQ(Open("Outbox\\note.txt"), 0u);
  const fs::path copy = CopyPath("note.txt");
  // The folder is moved away on the phone while the copy is open.
  ASSERT_TRUE(fsMoveFileW(m_source, DevicePath("Outbox").c_str(), m_source, DevicePath("Sent").c_str()));

  // Yes, then the error box; the record stays changed, so the question comes again: No.
  m_boxes.SetAnswers({IDYES, IDOK, IDNO});
  CLogCapture log;
  Save(copy, "edited");
  ASSERT_TRUE(m_boxes.WaitForBoxes(3));
  const std::vector<CBoxRecorder::Box> boxes = m_boxes.Boxes();
  EXPECT_EQ(boxes[0].text, Question(copy, u"Outbox\\note.txt"));
  EXPECT_TRUE(log.Has(2, "Unable to open file on device, error 0x00000003"));
  WCHAR reason[260] = {};
  ASSERT_EQ(vorGetItemTextW(VOR_ITEM_ERROR_TEXT, ERROR_PATH_NOT_FOUND, reason, 260), 0u);
  EXPECT_EQ(boxes[1].text, FormatTextMessage(vorLoadString(GetModuleResourceHandle(), 528),
                                             {std::u16string_view(reason)}));
  EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK | MB_ICONERROR)) << "an error box with OK only";
  EXPECT_EQ(boxes[2].text, Question(copy, u"Outbox\\note.txt"));
  EXPECT_EQ(m_app.GetTempFileCount(), 1u);
  EXPECT_EQ(ReadText(copy), "edited");
  EXPECT_EQ(ReadDevice("Outbox\\note.txt"), "<missing>");
  EXPECT_EQ(ReadDevice("Sent\\note.txt"), "original");
}

// While the application holds the copy, every Yes fails and the question comes back at once;
// a stop of the module must still end the monitor instead of waiting for it to give up.
TEST_F(ExecuteTest, AWriteBackThatKeepsFailingDoesNotHoldUpTheStop) {
  WriteDevice("stuck.txt", "original");
  ASSERT_EQ(Open("stuck.txt"), 0u);
  m_boxes.SetAnswers({}, IDYES);
  HANDLE held = 0;
  Save(CopyPath("stuck.txt"), "edited", &held);
  ASSERT_TRUE(m_boxes.WaitForBoxes(3)) << "the question is repeated while the copy is held";
  EXPECT_EQ(shellFreeLibrary(), 0u) << "the monitor ended by itself, it was not abandoned";
  EXPECT_EQ(m_app.GetTempFileCount(), 0u);
  EXPECT_FALSE(m_app.HasThread());
  EXPECT_EQ(ReadDevice("stuck.txt"), "original");
  EXPECT_TRUE(CloseHandle(held));
}

// The suite's own tool is offered the file first, under its local mirror path; only when it
// declines does the module make a copy of its own.
TEST_F(ExecuteTest, TheSuitesToolIsOfferedTheFileFirst) {
  std::ofstream(g_root / "suite tool") << "#!/bin/sh\n"
                                          "printf '%s\\n' \"$1\" \"$2\" > \"$FAKE_TOOL_LOG\"\n"
                                          "exit \"$FAKE_TOOL_EXIT\"\n";
  fs::permissions(g_root / "suite tool", fs::perms::owner_all);
  setenv("FAKE_TOOL_LOG", (g_root / "tool.log").c_str(), 1);
  ASSERT_EQ(CSettingsManager::GetInstance().WriteString("FileHandler", FromUtf8((g_root / "suite tool").string())), 0u);
  WriteDevice("offered.txt", "offered");
  WCHAR* rawLocal = nullptr;
  ASSERT_EQ(fsVOPath2Path(m_source, DevicePath("offered.txt").c_str(), &rawLocal), 0u);
  const std::string local = ToUtf8(WStr(rawLocal));
  std::free(rawLocal);

  struct Case {
    const char* toolExit;
    bool copied;
  };
  const Case cases[] = {{"0", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toolExit);
    setenv("FAKE_TOOL_EXIT", c.toolExit, 1);
    fs::remove(g_root / "tool.log");
    std::ofstream(g_root / "opener.log", std::ios::trunc);
    EXPECT_EQ(shellExecuteW(m_source, 0, u"edit", DevicePath("offered.txt").c_str(), nullptr, nullptr), 0u);
    EXPECT_EQ(ReadText(g_root / "tool.log"), "edit\n" + local + "\n");
    EXPECT_EQ(m_app.GetTempFileCount(), c.copied ? 1u : 0u);
    EXPECT_EQ(fs::exists(CopyPath("offered.txt")), c.copied);
    EXPECT_EQ(OpenedFiles().size(), c.copied ? 1u : 0u);
  }
  EXPECT_EQ(CSettingsManager::GetInstance().WriteString("FileHandler", u""), 0u);
  unsetenv("FAKE_TOOL_EXIT");
}

TEST_F(ExecuteTest, APcPathGoesToTheOpenerAndGivesZeroWhateverItAnswers) {
  const fs::path file = g_root / "pc file.txt";
  std::ofstream(file) << "on the PC";
  const std::u16string wide = FromUtf8(file.string());
  for (const char* exitCode : {"0", "1"}) {
    SCOPED_TRACE(exitCode);
    setenv("FAKE_OPEN_EXIT", exitCode, 1);
    std::ofstream(g_root / "opener.log", std::ios::trunc);
    EXPECT_EQ(shellExecuteW(0, 0, u"open", wide.c_str(), nullptr, nullptr), 0u);
    EXPECT_EQ(OpenedFiles(), std::vector<std::string>{file.string()});
    EXPECT_EQ(m_app.GetTempFileCount(), 0u) << "a PC file is opened where it is";
    EXPECT_FALSE(fs::exists(CopyPath("pc file.txt")));
  }
}

TEST_F(ExecuteTest, TheShutdownQueryAsksOnlyWhileACopyIsOpen) {
  EXPECT_EQ(shellQueryShutdown(), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());

  WriteDevice("open.txt", "x");
  ASSERT_EQ(Open("open.txt"), 0u);
  m_boxes.SetAnswers({IDNO, IDYES});
  EXPECT_EQ(shellQueryShutdown(), 0);
  EXPECT_EQ(shellQueryShutdown(), 1);
  const std::vector<CBoxRecorder::Box> boxes = m_boxes.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, vorLoadString(GetModuleResourceHandle(), CShellApp::kShutdownQuestionId));
  // Closing anyway drops the edits: the default answer keeps the host open.
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
}

}  // namespace

int main(int argc, char** argv) {
  UsePrivateFolders();
  // Copies, images and the opener's log in a folder of this process alone, so that tests
  // running beside it never see its copies in the suite's temporary folder.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorshell-exec-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    return 1;
  }
  g_root = pattern;
  // A dot in the temporary folder's path (as in ~/.cache/tmp) must not be taken for the
  // extension of a copy's name.
  fs::create_directories(g_root / ".cache" / "tmp");
  setenv("TMPDIR", (g_root / ".cache" / "tmp").c_str(), 1);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  fs::remove_all(g_root, ignored);
  return result;
}
