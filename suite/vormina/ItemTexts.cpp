/*
 * Turns numbers into readable text by searching constant tables from the top: ErrorText for error
 * codes, ClassNameText for capability class ids. ErrorText tries the table of exact codes, then
 * the band of file-opening results, and ends with a hexadecimal form, so it has an answer for
 * whatever code comes in. ClassNameText tries its table, then computes a name for some ranges of
 * ids, and can fail. Both use Format for texts that carry a number. Nothing is kept between calls,
 * so they can come in whatever order and from several threads.
 */
#include "suite/vormina/ItemTexts.h"

#include <cstdio>

#include "platform/win/WinError.h"
#include "suite/vormina/VorErrors.h"
#include "suite/vormina/VorIds.h"

namespace {

// Serves both error tables: in kErrorTexts `code` is the whole error code, in kShellTexts only its
// distance from VOR_E_SHELLEXEC_BASE.
struct SCodeText {
  DWORD code;
  const char* text;
};

// Entries are whole sentences, since ErrorText returns them unchanged. Two codes may share a
// sentence (both out-of-memory codes do), so a text does not lead back to its code. The search
// takes the first match, so a second entry for the same code would have no effect. The loop takes
// its length from the table, so a new entry needs no other change.
constexpr SCodeText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "The function cannot be used in the present state."},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found."},
    {ERROR_PATH_NOT_FOUND, "The path cannot be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to complete the operation."},
    {ERROR_BAD_FORMAT, "The file is not in a format that can be used here."},
    {ERROR_FILE_TOO_LARGE, "The file is too large for the phone."},
    {ERROR_INVALID_DATA, "The data is not valid."},
    {ERROR_OUTOFMEMORY, "There is not enough memory to complete the operation."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_FAULT, "The data cannot be written."},
    {ERROR_READ_FAULT, "The data cannot be read."},
    {ERROR_GEN_FAILURE, "The device does not work."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program."},
    {ERROR_HANDLE_EOF, "The end of the file has been reached."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {VOR_E_NO_SUCH_SOURCE, "The phone or stored image is not available any more."},
    {ERROR_FILE_EXISTS, "The file exists already."},
    {ERROR_INVALID_PARAMETER, "The parameter is not valid."},
    {ERROR_BROKEN_PIPE, "The connection has been closed."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not available."},
    {ERROR_INSUFFICIENT_BUFFER, "There is not enough room for the data."},
    {ERROR_INVALID_NAME, "The file name, folder name or path is not valid."},
    {ERROR_MOD_NOT_FOUND, "A required module cannot be found."},
    {ERROR_PROC_NOT_FOUND, "A required function cannot be found."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_TOO_MANY_TCBS, "No more threads can be started."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {VOR_E_BUSY, "The phone is busy with another call."},
    {ERROR_ALREADY_EXISTS, "The file exists already."},
    {ERROR_MORE_DATA, "More data is available."},
    {WAIT_TIMEOUT_CODE, "The wait has timed out."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_INVALID_ADDRESS, "The address is not valid."},
    {ERROR_ARITHMETIC_OVERFLOW, "The value is too large."},
    {ERROR_VOR_GENERIC, "The operation failed, or the data cannot be right."},
    {ERROR_NO_UNICODE_TRANSLATION, "The text holds characters that cannot be converted."},
    {VOR_E_NO_SUCH_STREAM, "The item cannot be found."},
    {ERROR_CANCELLED, "The operation was cancelled by the user."},
    {ERROR_FILE_CORRUPT, "The file is damaged and cannot be read."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid."},
    {ERROR_TIMEOUT, "The operation did not end in time and was stopped."},
    {ERROR_UNKNOWN_PROPERTY, "The phone does not support this parameter."},
    {1630, "The entry cannot hold a value of that type."},
    {VOR_E_NO_SUCH_CLASS, "The phone does not have this kind of data."},
    {11005, "The item is a folder."},
    {VOR_E_CANCELLED, "The operation was cancelled."},
    {VOR_E_CACHE_STEP_END, "The phone does not offer this function now."},
    {VOR_E_DIALOG_FAILED, "The window ended without a result."},
    {VOR_E_NO_CALLABLE_SOURCE, "No connected phone can place calls."},
    {VOR_E_NOT_AN_IMAGE, "The file is not a phone image."},
    {VOR_E_IMAGE_VERSION, "The phone image was made by another version of this program."},
    {VOR_E_INSTALL_REFUSED, "The phone refused to install the application."},
    {VOR_E_NOT_READY, "The phone is not ready: allow USB debugging on the phone for this computer."},
    {VOR_E_NETWORK_REFUSED, "The phone or its network refused the request."},
    {VOR_E_MODEM_NOT_READY, "The modem is switched off or not registered in a network."},
    {ERROR_VOR_UNEXPECTED, "An unexpected internal error occurred."},
};

// What the opener of files reports, for 19950 + n.
constexpr SCodeText kShellTexts[] = {
    {0, "the system is out of memory or resources"},
    {2, "the file was not found"},
    {3, "the path was not found"},
    {5, "access was denied"},
    {8, "there is not enough memory"},
    {11, "the file is not a program that can be run"},
    {26, "the file is in use by another program"},
    {27, "the file's association with a program is incomplete"},
    {28, "the program did not answer in time"},
    {29, "the program failed"},
    {30, "the program is busy"},
    {31, "no program is associated with this kind of file"},
    {32, "a part of the program was not found"},
};

// Pairs a class id with the spelling of its constant.
struct SClassName {
  DWORD classId;
  const char* name;
};

// Each name repeats its constant letter by letter, so renaming a constant means changing the
// string too. Only classes with a fixed id of their own stand here; ids that form ranges get a
// computed name in ClassNameText.
constexpr SClassName kClassNames[] = {
    {SRCCLASS_INVALID, "SRCCLASS_INVALID"},
    {SRCCLASS_PHONEBOOKME, "SRCCLASS_PHONEBOOKME"},
    {SRCCLASS_PHONEBOOKMEDIALED, "SRCCLASS_PHONEBOOKMEDIALED"},
    {SRCCLASS_PHONEBOOKMERECVD, "SRCCLASS_PHONEBOOKMERECVD"},
    {SRCCLASS_PHONEBOOKMEMISSED, "SRCCLASS_PHONEBOOKMEMISSED"},
    {SRCCLASS_PHONEBOOKSIM, "SRCCLASS_PHONEBOOKSIM"},
    {SRCCLASS_PHONEBOOKSIMDIALED, "SRCCLASS_PHONEBOOKSIMDIALED"},
    {SRCCLASS_PHONEBOOKSIMFIX, "SRCCLASS_PHONEBOOKSIMFIX"},
    {SRCCLASS_PHONEBOOKSIMOWN, "SRCCLASS_PHONEBOOKSIMOWN"},
    {SRCCLASS_SMSOUTBOX, "SRCCLASS_SMSOUTBOX"},
    {SRCCLASS_SENTITEMS, "SRCCLASS_SENTITEMS"},
    {SRCCLASS_DELETEDITEMS, "SRCCLASS_DELETEDITEMS"},
    {SRCCLASS_SMSCOMMAND, "SRCCLASS_SMSCOMMAND"},
    {SRCCLASS_SMSSTORAGEME, "SRCCLASS_SMSSTORAGEME"},
    {SRCCLASS_SMSSTORAGESIM, "SRCCLASS_SMSSTORAGESIM"},
    {SRCCLASS_KEYPRESS, "SRCCLASS_KEYPRESS"},
    {SRCCLASS_KEYNOTIFY, "SRCCLASS_KEYNOTIFY"},
    {SRCCLASS_CALLLIST, "SRCCLASS_CALLLIST"},
    {SRCCLASS_FSCONTROL, "SRCCLASS_FSCONTROL"},
    {SRCCLASS_FSROOT, "SRCCLASS_FSROOT"},
    {SRCCLASS_EVENTS, "SRCCLASS_EVENTS"},
    {SRCCLASS_TASKS, "SRCCLASS_TASKS"},
    {SRCCLASS_NOTES, "SRCCLASS_NOTES"},
    {SRCCLASS_ORGANIZER, "SRCCLASS_ORGANIZER"},
    {SRCCLASS_NETWORKSPREFERRED, "SRCCLASS_NETWORKSPREFERRED"},
    {SRCCLASS_NETWORKSFORBIDDEN, "SRCCLASS_NETWORKSFORBIDDEN"},
    {SRCCLASS_MMSSTORAGE, "SRCCLASS_MMSSTORAGE"},
    {SRCCLASS_MMSINBOX, "SRCCLASS_MMSINBOX"},
    {SRCCLASS_MMSOUTBOX, "SRCCLASS_MMSOUTBOX"},
    {SRCCLASS_MMSSENTITEMS, "SRCCLASS_MMSSENTITEMS"},
    {SRCCLASS_MMSPUTOBEX, "SRCCLASS_MMSPUTOBEX"},
    {SRCCLASS_MMSSENDWAP, "SRCCLASS_MMSSENDWAP"},
    {SRCCLASS_MMSDELETEDITEMS, "SRCCLASS_MMSDELETEDITEMS"},
    {SRCCLASS_EMAILROOT, "SRCCLASS_EMAILROOT"},
    {SRCCLASS_GLOBAL, "SRCCLASS_GLOBAL"},
};

// The format must take exactly one unsigned value. The buffer holds 63 characters and the
// terminator; the longest text made here, the one for an unlisted file-opening result, stays below
// 40. A longer format would be cut off by snprintf, not written past the end.
std::string Format(const char* format, DWORD value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

}  // namespace

// Looks for an exact code first, so an entry in kErrorTexts wins over the range test that follows.
std::string ErrorText(DWORD code) {
  for (const SCodeText& entry : kErrorTexts) {
    if (entry.code == code) {
      return entry.text;
    }
  }
  // Both ends count: results 0 to 32 belong to the band. With the base at 19950, code 19952 gives
  // result 2 and reads "The file cannot be opened: the file was not found."
  if (code >= VOR_E_SHELLEXEC_BASE && code <= VOR_E_SHELLEXEC_BASE + 32) {
    const DWORD result = code - VOR_E_SHELLEXEC_BASE;
    for (const SCodeText& entry : kShellTexts) {
      if (entry.code == result) {
        // The table holds only the middle of the sentence, in lower case and without a full stop;
        // the rest is added here.
        return std::string("The file cannot be opened: ") + entry.text + ".";
      }
    }
    // Reached for results inside the band that have no entry, such as 4, which reads "The file
    // cannot be opened (result 4)."
    return Format("The file cannot be opened (result %u).", result);
  }
  // The number is padded to eight hexadecimal digits: 19983, one past the band, would read
  // "Unknown error 0x00004E0F".
  return Format("Unknown error 0x%08X", code);
}

// The caller must pass a valid `name`; it is written only on the paths that return true. An id
// with a table entry keeps that name even if one of the computed ranges covers it.
bool ClassNameText(DWORD classId, std::string* name) {
  for (const SClassName& entry : kClassNames) {
    if (entry.classId == classId) {
      *name = entry.name;
      return true;
    }
  }
  // These two ranges have no names of their own, so the id itself becomes part of the name and two
  // ids never share one: 0x07008002 gives "SRCCLASS_FS07008002".
  if ((classId >= 0x07008002 && classId <= 0x0700BFF6) || (classId >= 0x0D008010 && classId <= 0x0D00BFF6)) {
    *name = Format("SRCCLASS_FS%08X", classId);
    return true;
  }
  // Clears bits 14 and 15, so ids that differ only in these bits fall together. The four ids
  // 0x07003FF7, 0x07007FF7, 0x0700BFF7 and 0x0700FFF7 all become 0x07003FF7 and get the same name.
  const DWORD withoutStorage = classId & ~0xC000u;
  // Nine values pass, numbered 0 to 8. For example 0x0700BFF9 becomes 0x07003FF9 and is named
  // "SRCCLASS_FSINTERNAL2". The range tested before ends at 0x0700BFF6, just below the first id
  // that can arrive here with bit 15 alone set, so the two do not overlap.
  if (withoutStorage >= 0x07003FF7 && withoutStorage <= 0x07003FFF) {
    *name = Format("SRCCLASS_FSINTERNAL%u", withoutStorage - 0x07003FF7);
    return true;
  }
  return false;
}
