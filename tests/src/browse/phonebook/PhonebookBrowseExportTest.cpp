// shellPhonebookBrowseW end to end: the block's checks, and how the dialog's end and the
// result field come back to the caller.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "src/browse/phonebook/CPhonebookBrowse.h"
#include "tests/src/core/PrivateFolders.h"
#include "tests/src/device/PhoneImageFixture.h"
#include "vorshell/vorShell.h"

namespace {

class PhonebookBrowseExport : public PhoneImageFixture {
protected:
  static void SetUpTestSuite() { UsePrivateFolders(); }

  void SetUp() override {
    PhoneImageFixture::SetUp();
    ASSERT_TRUE(m_application.IsReady());
    ASSERT_EQ(shellInitLibrary(), 0u);
    SetMessageBoxHook([](HWND, const std::u16string&, const std::u16string&, UINT) { return IDOK; });
  }
  void TearDown() override {
    SetDialogAutomationHook({});
    SetMessageBoxHook({});
    EXPECT_EQ(shellFreeLibrary(), 0u);
    PhoneImageFixture::TearDown();
  }
  // The dialog is answered with `button` as soon as it has started.
  void AnswerWith(int button) {
    SetDialogAutomationHook([this, button](HWND dialog, UINT templateId) {
      m_templates.push_back(templateId);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED), 0);
    });
  }

  CApplicationScope m_application;
  std::vector<UINT> m_templates;
};

}  // namespace

TEST_F(PhonebookBrowseExport, BlocksOfAnotherSizeAreRefusedBeforeAnyWindow) {
  AnswerWith(IDCANCEL);
  std::vector<WCHAR> buffer(16, 0);
  // The block's own size on this platform is the only one taken (28 with 4-byte pointers).
  constexpr DWORD kSize = sizeof(SHELLPHONEBOOKBROWSEINFO);
  for (const DWORD size : {0u, 24u, 28u, 32u, kSize - 4, kSize + 4}) {
    if (size == kSize) continue;
    SHELLPHONEBOOKBROWSEINFO info{};
    info.cbSize = size;
    info.dwFlags = SHELLPB_NUMBERS;
    info.pBuffer = buffer.data();
    info.cchBuffer = 16;
    EXPECT_EQ(shellPhonebookBrowseW(&info), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
  }
  EXPECT_EQ(shellPhonebookBrowseW(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The picks would be written where there is no room for even the end of the list.
  for (const auto& [pointer, length] : {std::pair<WCHAR*, DWORD>{nullptr, 16}, {buffer.data(), 0}}) {
    SHELLPHONEBOOKBROWSEINFO info{};
    info.cbSize = kSize;
    info.dwFlags = SHELLPB_NUMBERS;
    info.pBuffer = pointer;
    info.cchBuffer = length;
    EXPECT_EQ(shellPhonebookBrowseW(&info), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << length;
  }
  EXPECT_TRUE(m_templates.empty());
}

TEST_F(PhonebookBrowseExport, CancelGives11006AndOkGivesTheFieldBack) {
  // "first" and " second" go in; the dialog shows "first;  second" and OK splits it again.
  std::vector<WCHAR> buffer(260, u'#');
  const std::u16string list = std::u16string(u"first") + u'\0' + u" second" + u'\0' + u'\0';
  std::copy(list.begin(), list.end(), buffer.begin());
  SHELLPHONEBOOKBROWSEINFO info{};
  info.cbSize = sizeof info;
  info.dwFlags = SHELLPB_NUMBERS;
  info.pBuffer = buffer.data();
  info.cchBuffer = static_cast<DWORD>(buffer.size());

  AnswerWith(IDCANCEL);
  EXPECT_EQ(shellPhonebookBrowseW(&info), 11006u);
  EXPECT_EQ(m_templates, std::vector<UINT>{CPhonebookBrowse::kTemplateId});

  AnswerWith(IDOK);
  EXPECT_EQ(shellPhonebookBrowseW(&info), 0u);
  const std::u16string expected = std::u16string(u"first") + u'\0' + u"second" + u'\0' + u'\0';
  EXPECT_EQ(std::u16string(buffer.data(), expected.size()), expected);
}
