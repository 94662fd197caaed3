// shellSendSMSW and shellSendSMSA: the send-SMS dialog.
#include <vector>

#include "platform/ui/CApplicationScope.h"
#include "src/core/exports/DialogEnd.h"
#include "src/core/exports/ExportGuard.h"
#include "src/core/exports/NarrowText.h"
#include "src/dialogs/CSendSMS.h"
#include "vorshell/vorShell.h"

namespace {

// An OK end returns what the dialog reports through GetResult, read after DoModal has finished.
// Cancel gives VOR_E_CANCELLED, any other end VOR_E_DIALOG_FAILED.
DWORD RunSendSmsDialog(SHELLSMSINFOW& info, HWND owner) {
  CSendSMS dialog(info, owner);
  const INT_PTR end = dialog.DoModal();
  return MapDialogEnd(end, dialog.GetResult(), VOR_E_DIALOG_FAILED);
}

// The dialog's worker reads every number and the text; a null one would crash it. An empty
// text is refused too: sending nothing must not look like a message sent.
template <typename Char>
bool IsValidBlock(const SHELLSMSINFO_T<Char>* info) {
  // Null, then size, then the fields: each test makes the following reads possible. A count of 0
  // is refused, so the loop below has at least one entry to check.
  if (info == nullptr || info->cbSize != sizeof(SHELLSMSINFO_T<Char>) || info->dwNumberCount == 0) {
    return false;
  }
  if (info->ppNumbers == nullptr || info->pszText == nullptr || info->pszText[0] == 0) {
    return false;
  }
  for (DWORD i = 0; i < info->dwNumberCount; ++i) {
    if (info->ppNumbers[i] == nullptr) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

// The block holds no folder to ask for a window, so its own window is used directly as the owner.
DWORD shellSendSMSW(SHELLSMSINFOW* info) {
  if (!IsValidBlock(info)) {
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellSendSMSW", "shellSendSMSW() ran out of memory",
                     [info] {
                       const CApplicationScope application;
                       return RunSendSmsDialog(*info, info->hwndOwner);
                     });
}

// Validates the narrow block, builds wide copies of its texts and passes a wide block to
// shellSendSMSW, which validates it again.
DWORD shellSendSMSA(SHELLSMSINFOA* info) {
  if (!IsValidBlock(info)) {
    return ERROR_INVALID_PARAMETER;
  }
  return GuardExport("shellSendSMSA", "shellSendSMSA() ran out of memory", [info] {
    // The first vector owns the converted numbers and the second holds the plain pointers that the
    // wide block needs. Both must live until shellSendSMSW returns.
    std::vector<CWideCopy> numberCopies;
    std::vector<const WCHAR*> numbers;
    try {
      // Reserving both arrays up front puts their allocation inside this try, so the loop below
      // never has to grow them.
      numberCopies.reserve(info->dwNumberCount);
      numbers.reserve(info->dwNumberCount);
    } catch (const std::bad_alloc&) {
      ErrorLog("Unable to allocate array of numbers");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    for (DWORD i = 0; i < info->dwNumberCount; ++i) {
      bool failed = false;
      numberCopies.push_back(MakeWideCopy(info->ppNumbers[i], &failed));
      // IsValidBlock has already refused null entries, so a null copy here means the conversion
      // failed. Returning early frees the copies made so far.
      if (failed) {
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      numbers.push_back(numberCopies.back().get());
    }
    bool failed = false;
    const CWideCopy text = MakeWideCopy(info->pszText, &failed);
    if (failed) {
      ErrorLog("Unable to create UNICODE version of text");
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    // A service centre that cannot be converted is left out: the phone's own is used.
    const CWideCopy serviceCentre = MakeWideCopy(info->pszServiceCentre, nullptr);

    SHELLSMSINFOW wide{};
    // shellSendSMSW compares this with the size of the wide structure and refuses the block if it
    // differs.
    wide.cbSize = sizeof wide;
    wide.dwFlags = info->dwFlags;
    wide.dwRepeat = info->dwRepeat;
    wide.ppNumbers = numbers.data();
    wide.dwNumberCount = info->dwNumberCount;
    wide.pszText = text.get();
    wide.dwReserved = info->dwReserved;
    wide.hwndOwner = info->hwndOwner;
    wide.dwFirstOctet = info->dwFirstOctet;
    // Holds no text to convert, so the caller's pointer is passed on as it is and must stay valid
    // while the dialog runs.
    wide.pValidityPeriod = info->pValidityPeriod;
    wide.dwFlash = info->dwFlash;
    wide.dwSourceId = info->dwSourceId;
    wide.pszServiceCentre = serviceCentre.get();
    const DWORD result = shellSendSMSW(&wide);
    // A cancelled dialog also gives a nonzero code and is logged here like a failure.
    if (result != 0) {
      ErrorLog("shellSendSMSW() failed with 0x%08X error", result);
    }
    return result;
  });
}

}  // extern "C"
