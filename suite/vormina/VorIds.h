// Identifiers of capabilities, classes, parameters and properties of data sources.
//
// A class identifier's high 16 bits are its capability; in the low 16 bits 0x8000 marks the
// phone's memory and 0xC000 the SIM, the rest numbers the class.
#pragma once

#include "platform/win/WinTypes.h"

// Capabilities (class identifier >> 16).
inline constexpr DWORD CAPABILITY_PHONEBOOK = 256;
// The high half of every class identifier holds its capability, so 256 is 0x0100 and returns as
// the leading digits of 0x01008000. A changed value here breaks the check in vorSelectClass unless
// the class identifiers change with it.
inline constexpr DWORD CAPABILITY_SMS = 512;
inline constexpr DWORD CAPABILITY_KEYPAD = 768;
inline constexpr DWORD CAPABILITY_CALLS = 1024;
inline constexpr DWORD CAPABILITY_FILESYSTEM = 1792;
inline constexpr DWORD CAPABILITY_ORGANIZER = 2048;
inline constexpr DWORD CAPABILITY_COMMANDS = 2560;
inline constexpr DWORD CAPABILITY_USSD = 3072;
// All 32 bits are set, so no class identifier shifted right by 16 can equal it: the largest result
// is 0xFFFF.
inline constexpr DWORD CAPABILITY_GLOBAL = 0xFFFFFFFFu;  // properties of the source itself

// For example, 0x0200C000 gives 0x0200, which is 512, CAPABILITY_SMS. SRCCLASS_GLOBAL gives 0xFFFF
// and not CAPABILITY_GLOBAL, so code that compares capabilities must handle that class first.
inline constexpr DWORD ClassCapability(DWORD classId) { return classId >> 16; }

// Classes.
inline constexpr DWORD SRCCLASS_INVALID = 0x00000000;
inline constexpr DWORD SRCCLASS_PHONEBOOKME = 0x01008000;
inline constexpr DWORD SRCCLASS_PHONEBOOKMEDIALED = 0x01008001;
inline constexpr DWORD SRCCLASS_PHONEBOOKMERECVD = 0x01008002;
inline constexpr DWORD SRCCLASS_PHONEBOOKMEMISSED = 0x01008003;
// The SIM mark 0xC000 contains the bit 0x8000 too. Code that tells phone from SIM must compare
// both top bits, since a test of 0x8000 alone matches 0x0100C000 as well.
inline constexpr DWORD SRCCLASS_PHONEBOOKSIM = 0x0100C000;
inline constexpr DWORD SRCCLASS_PHONEBOOKSIMDIALED = 0x0100C001;
inline constexpr DWORD SRCCLASS_PHONEBOOKSIMFIX = 0x0100C004;
inline constexpr DWORD SRCCLASS_PHONEBOOKSIMOWN = 0x0100C005;
// The low half carries neither memory mark here, so a class cannot be assumed to lie in the phone
// or on the SIM.
inline constexpr DWORD SRCCLASS_SMSOUTBOX = 0x02000001;
inline constexpr DWORD SRCCLASS_SENTITEMS = 0x02000002;
inline constexpr DWORD SRCCLASS_DELETEDITEMS = 0x02000003;
inline constexpr DWORD SRCCLASS_SMSCOMMAND = 0x02000004;
inline constexpr DWORD SRCCLASS_SMSSTORAGEME = 0x02008000;
inline constexpr DWORD SRCCLASS_SMSSTORAGESIM = 0x0200C000;
inline constexpr DWORD SRCCLASS_KEYPRESS = 0x03000000;
inline constexpr DWORD SRCCLASS_KEYNOTIFY = 0x03000001;
inline constexpr DWORD SRCCLASS_CALLLIST = 0x04000000;
inline constexpr DWORD SRCCLASS_FSCONTROL = 0x07008000;
inline constexpr DWORD SRCCLASS_FSROOT = 0x07008001;
inline constexpr DWORD SRCCLASS_EVENTS = 0x08008000;
inline constexpr DWORD SRCCLASS_TASKS = 0x08008001;
inline constexpr DWORD SRCCLASS_NOTES = 0x08008002;
inline constexpr DWORD SRCCLASS_ORGANIZER = 0x08008003;
inline constexpr DWORD SRCCLASS_NETWORKSPREFERRED = 0x0900C000;
inline constexpr DWORD SRCCLASS_NETWORKSFORBIDDEN = 0x0900C001;
inline constexpr DWORD SRCCLASS_COMMANDS = 0x0A000000;  // the command class of capability 2560
inline constexpr DWORD SRCCLASS_MMSSTORAGE = 0x0B008000;
inline constexpr DWORD SRCCLASS_MMSINBOX = 0x0B008001;
inline constexpr DWORD SRCCLASS_MMSOUTBOX = 0x0B008002;
inline constexpr DWORD SRCCLASS_MMSSENTITEMS = 0x0B008003;
inline constexpr DWORD SRCCLASS_MMSPUTOBEX = 0x0B008004;
inline constexpr DWORD SRCCLASS_MMSSENDWAP = 0x0B008005;
inline constexpr DWORD SRCCLASS_MMSDELETEDITEMS = 0x0B008006;
inline constexpr DWORD SRCCLASS_USSD = 0x0C008000;
inline constexpr DWORD SRCCLASS_EMAILROOT = 0x0D008001;
// Stands for no particular class. Passed to vorSelectClass it is accepted without a class check,
// and the capability then counts as having nothing selected.
inline constexpr DWORD SRCCLASS_GLOBAL = 0xFFFFFFFFu;

// Parameters (capability, id) and properties (capability 0xFFFFFFFF).
inline constexpr DWORD SRCPARAM_NAMELENGTH = 0x01000000;
inline constexpr DWORD SRCPARAM_PBNFORMAT = 0x01000001;
inline constexpr DWORD SRCPARAM_ITEMBASE = 0x01000002;
inline constexpr DWORD SRCPARAM_FAKEINDEXES = 0x01000003;
// The values are not in line order: 6 stands before 5. Compare a new number with all of them, not
// just with the last line.
inline constexpr DWORD SRCPARAM_PBNFORMAT2 = 0x01000006;
inline constexpr DWORD SRCPARAM_MERGEDSTREAMNAME = 0x01000005;
inline constexpr DWORD SRCPARAM_EMPTYITEMS = 0x01000007;
inline constexpr DWORD SRCPARAM_SAMELABELS = 0x01000008;
// Parameters and classes are separate number spaces: 0x02000002 is also SRCCLASS_SENTITEMS. Only
// the argument position tells which one is meant.
inline constexpr DWORD SRCPARAM_MESSAGELENGTH = 0x02000002;
inline constexpr DWORD SRCPARAM_SPLITSMS = 0x02000003;
inline constexpr DWORD SRCPARAM_HANDSFREESTATUS = 0x04000001;
// Identifiers with the high half 0xFFFF are not bound to one capability. The stream count is asked
// with the capability whose selected class is to be counted.
inline constexpr DWORD SRCPARAM_STREAMCOUNT = 0xFFFF0001;
inline constexpr DWORD SRCPARAM_GROWABLE = 0xFFFF0003;
inline constexpr DWORD SRCPARAM_DISABLEDOPS = 0xFFFF0008;
inline constexpr DWORD SRCPARAM_PERSTREAMFALLBACK = 0xFFFF000C;
// The SRCPROP_* values are answered from the source itself when read with CAPABILITY_GLOBAL;
// vorSetParameter refuses them under every capability.
inline constexpr DWORD SRCPROP_STATUS = 0xFFFF03E9;
inline constexpr DWORD SRCPROP_ICON = 0xFFFF03EF;
inline constexpr DWORD SRCPROP_LABEL = 0xFFFF03F0;
inline constexpr DWORD SRCPROP_PARENTSOURCESESSION = 0xFFFF040B;
inline constexpr DWORD SRCPROP_PLATFORM = 0xFFFF0416;

// Cache modes of vorCacheControl.
inline constexpr DWORD VOR_CACHE_NORMAL = 0;
// A single action, not a lasting mode: the cache is dropped and the mode stored on the handle
// stays as it was.
inline constexpr DWORD VOR_CACHE_INVALIDATE = 2;
inline constexpr DWORD VOR_CACHE_READ_THROUGH = 3;
// Stored on the handle like the normal mode, but the cache is also dropped when it is set.
inline constexpr DWORD VOR_CACHE_STREAM_BY_STREAM = 4;

// Events of source notifications.
inline constexpr DWORD VOR_EVENT_DATA_CHANGED = 3;
inline constexpr DWORD VOR_EVENT_SOURCE_REMOVED = 4;
inline constexpr DWORD VOR_EVENT_SOURCE_CLOSING = 5;

// Kinds of vorGetItemTextW / vorGetItemIcon.
inline constexpr DWORD VOR_ITEM_ERROR_TEXT = 0;
inline constexpr DWORD VOR_ITEM_CLASS_NAME = 101;
inline constexpr DWORD VOR_ITEM_PART_ICON = 104;

// Framework parameters of vorGetFrameworkParam.
inline constexpr DWORD FP_FIRSTNAME = 10;  // 4 bytes: non-zero shows first names first
inline constexpr DWORD FP_PARAM6 = 6;      // 1 byte
