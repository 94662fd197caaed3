/*
 * Turns a class id into text for people to read, going from the exact to the general. The table of
 * known ids comes first, so its names win over the numbered ranges; then come the folder ranges,
 * then the file system's internal ids with their storage bits removed. An id that fits none of
 * these is logged and returned as its hex number, so the caller gets a usable string in each case.
 */
#include "src/device/ClassName.h"

#include <cstdio>

#include "src/core/Log.h"
#include "suite/vormina/VorIds.h"

namespace {

struct NamedClass {
  DWORD id;
  const char* name;
};

// The # operator takes the argument's spelling before macro expansion, so the text is the
// constant's name even if the constant is itself a macro, and id and name cannot drift apart.
#define VOR_NAMED_CLASS(name) {name, #name}
constexpr NamedClass kNamedClasses[] = {
    VOR_NAMED_CLASS(SRCCLASS_INVALID),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKME),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKMEDIALED),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKMERECVD),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKMEMISSED),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKSIM),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKSIMDIALED),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKSIMFIX),
    VOR_NAMED_CLASS(SRCCLASS_PHONEBOOKSIMOWN),
    VOR_NAMED_CLASS(SRCCLASS_SMSOUTBOX),
    VOR_NAMED_CLASS(SRCCLASS_SENTITEMS),
    VOR_NAMED_CLASS(SRCCLASS_DELETEDITEMS),
    VOR_NAMED_CLASS(SRCCLASS_SMSCOMMAND),
    VOR_NAMED_CLASS(SRCCLASS_SMSSTORAGEME),
    VOR_NAMED_CLASS(SRCCLASS_SMSSTORAGESIM),
    VOR_NAMED_CLASS(SRCCLASS_KEYPRESS),
    VOR_NAMED_CLASS(SRCCLASS_KEYNOTIFY),
    VOR_NAMED_CLASS(SRCCLASS_CALLLIST),
    VOR_NAMED_CLASS(SRCCLASS_FSCONTROL),
    VOR_NAMED_CLASS(SRCCLASS_FSROOT),
    VOR_NAMED_CLASS(SRCCLASS_EVENTS),
    VOR_NAMED_CLASS(SRCCLASS_TASKS),
    VOR_NAMED_CLASS(SRCCLASS_NOTES),
    VOR_NAMED_CLASS(SRCCLASS_ORGANIZER),
    VOR_NAMED_CLASS(SRCCLASS_NETWORKSPREFERRED),
    VOR_NAMED_CLASS(SRCCLASS_NETWORKSFORBIDDEN),
    VOR_NAMED_CLASS(SRCCLASS_MMSSTORAGE),
    VOR_NAMED_CLASS(SRCCLASS_MMSINBOX),
    VOR_NAMED_CLASS(SRCCLASS_MMSOUTBOX),
    VOR_NAMED_CLASS(SRCCLASS_MMSSENTITEMS),
    VOR_NAMED_CLASS(SRCCLASS_MMSPUTOBEX),
    VOR_NAMED_CLASS(SRCCLASS_MMSSENDWAP),
    VOR_NAMED_CLASS(SRCCLASS_MMSDELETEDITEMS),
    VOR_NAMED_CLASS(SRCCLASS_EMAILROOT),
    VOR_NAMED_CLASS(SRCCLASS_GLOBAL),
};
#undef VOR_NAMED_CLASS

// File-system folders are numbered classes of the file-system and e-mail capabilities.
constexpr DWORD kFsFolderFirst = 0x07008002;
// Ends just below 0x0700BFF7, which is kFsInternalFirst with storage bit 0x8000 added, so the
// folder and internal ranges do not overlap.
constexpr DWORD kFsFolderLast = 0x0700BFF6;
constexpr DWORD kMailFolderFirst = 0x0D008010;
constexpr DWORD kMailFolderLast = 0x0D00BFF6;
// The file system's own classes, whatever storage bits they carry.
constexpr DWORD kStorageBits = 0xC000;
constexpr DWORD kFsInternalFirst = 0x07003FF7;
constexpr DWORD kFsInternalLast = 0x07003FFF;

std::string Format(const char* format, DWORD value) {
  // The longest result, "SRCCLASS_FSINTERNAL" with one digit, needs 21 bytes including the
  // terminator. A new, longer format must still fit, as snprintf would cut it.
  char text[32];
  std::snprintf(text, sizeof(text), format, static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string GetClassName(DWORD classId) {
  for (const NamedClass& named : kNamedClasses) {
    if (named.id == classId) {
      return named.name;
    }
  }
  if ((classId >= kFsFolderFirst && classId <= kFsFolderLast) ||
      (classId >= kMailFolderFirst && classId <= kMailFolderLast)) {
    // File-system and mail folders share this prefix; the full id in the text keeps them apart, as
    // in SRCCLASS_FS07008002 and SRCCLASS_FS0D008010.
    return Format("SRCCLASS_FS%08X", classId);
  }
  // Ids that differ only in storage bits get the same name. Unless the table names it, 0x0700BFF8
  // becomes 0x07003FF8 and gives SRCCLASS_FSINTERNAL1, as does 0x0700FFF8. The numbers run from 0
  // to 8.
  const DWORD withoutStorage = classId & ~kStorageBits;
  if (withoutStorage >= kFsInternalFirst && withoutStorage <= kFsInternalLast) {
    return Format("SRCCLASS_FSINTERNAL%u", withoutStorage - kFsInternalFirst);
  }
  ErrorLog("Unnamed capability class: 0x%08X", classId);
  return Format("0x%08X", classId);
}
