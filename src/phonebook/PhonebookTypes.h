// The type vocabulary of phonebook parts.
//
// Every part of a phonebook item carries a 16-bit type; its high byte is the format, which
// decides how the part is stored and which class holds it, and its low byte the kind within
// the format. Both phonebook models, the lists and the dialogs speak this vocabulary.
#pragma once

#include "platform/win/WinTypes.h"

// Formats (type & 0xFF00).
inline constexpr WORD PBN_FORMAT_SPECIAL = 0x0000;     // never stored; control values of the type mapping
inline constexpr WORD PBN_FORMAT_NUMBER = 0x0100;      // number part
inline constexpr WORD PBN_FORMAT_TEXT = 0x0200;        // text part or name field
inline constexpr WORD PBN_FORMAT_DATETIME = 0x0300;    // timestamp part (time_t)
inline constexpr WORD PBN_FORMAT_DATETIMEEX = 0x0400;  // file-time part (FILETIME)
inline constexpr WORD PBN_FORMAT_ADDRESS = 0x0500;     // address part
inline constexpr WORD PBN_FORMAT_PICTURE = 0x0600;     // picture part
inline constexpr WORD PBN_FORMAT_AUDIO = 0x0700;       // not decoded (skipped)
inline constexpr WORD PBN_FORMAT_ACCOUNT = 0x0800;     // not decoded (skipped)
inline constexpr WORD PBN_FORMAT_EXTRA = 0xFE00;       // extra records and the account part
inline constexpr WORD PBN_FORMAT_UNKNOWN = 0xFF00;     // hint parts (BLOB parts)

constexpr WORD PbnFormat(WORD type) { return static_cast<WORD>(type & 0xFF00); }

// Types, by format. The extra records 0xFE03, 0xFE04 and 0xFE07 share the vocabulary name
// PBN_TYPE_EXTRA_X; their constants say what each record does. 0xFE01 and 0xFE02 are the chunk
// records of a long part and have no name in the vocabulary.
inline constexpr WORD PBN_TYPE_UNKNOWN = 0x0000;
inline constexpr WORD PBN_TYPE_EMPTY = 0x0001;
inline constexpr WORD PBN_TYPE_AUTOMATIC = 0x0002;
inline constexpr WORD PBN_TYPE_DISCARD = 0x0003;
inline constexpr WORD PBN_TYPE_APPEND_TO_NOTE = 0x0004;

inline constexpr WORD PBN_TYPE_NUMBER = 0x0101;
inline constexpr WORD PBN_TYPE_HOME = 0x0102;
inline constexpr WORD PBN_TYPE_MOBILE = 0x0103;
inline constexpr WORD PBN_TYPE_FAX = 0x0104;
inline constexpr WORD PBN_TYPE_WORK = 0x0105;
inline constexpr WORD PBN_TYPE_PAGER = 0x0106;
inline constexpr WORD PBN_TYPE_MODEM = 0x0107;
inline constexpr WORD PBN_TYPE_VIDEO = 0x0108;
inline constexpr WORD PBN_TYPE_DTMF = 0x0109;
inline constexpr WORD PBN_TYPE_HOME_MOBILE = 0x0114;
inline constexpr WORD PBN_TYPE_HOME_FAX = 0x0115;
inline constexpr WORD PBN_TYPE_HOME_PAGER = 0x0116;
inline constexpr WORD PBN_TYPE_HOME_MODEM = 0x0117;
inline constexpr WORD PBN_TYPE_HOME_VIDEO = 0x0118;
inline constexpr WORD PBN_TYPE_WORK_MOBILE = 0x011E;
inline constexpr WORD PBN_TYPE_WORK_FAX = 0x011F;
inline constexpr WORD PBN_TYPE_WORK_PAGER = 0x0120;
inline constexpr WORD PBN_TYPE_WORK_MODEM = 0x0121;
inline constexpr WORD PBN_TYPE_WORK_VIDEO = 0x0122;
inline constexpr WORD PBN_TYPE_PREF_NUMBER = 0x0128;
inline constexpr WORD PBN_TYPE_PREF_MOBILE = 0x0129;
inline constexpr WORD PBN_TYPE_PREF_FAX = 0x012A;
inline constexpr WORD PBN_TYPE_CAR_NUMBER = 0x0132;
inline constexpr WORD PBN_TYPE_CAR_MOBILE = 0x0133;
inline constexpr WORD PBN_TYPE_CAR_FAX = 0x0134;
inline constexpr WORD PBN_TYPE_MOBILE_MODEM = 0x013C;
inline constexpr WORD PBN_TYPE_MOBILE_FAX = 0x013D;
inline constexpr WORD PBN_TYPE_ASSISTENT_NUMBER = 0x013E;
inline constexpr WORD PBN_TYPE_OUTLOOK_OTHER = 0x013F;

inline constexpr WORD PBN_TYPE_FIRST_NAME = 0x0201;
inline constexpr WORD PBN_TYPE_LAST_NAME = 0x0202;
inline constexpr WORD PBN_TYPE_JOB_TITLE = 0x0203;
inline constexpr WORD PBN_TYPE_OCCUPATION = 0x0204;
inline constexpr WORD PBN_TYPE_COMPANY = 0x0205;
inline constexpr WORD PBN_TYPE_UNIT = 0x0206;
inline constexpr WORD PBN_TYPE_EMAIL = 0x0207;
inline constexpr WORD PBN_TYPE_URL = 0x0208;
inline constexpr WORD PBN_TYPE_NOTE = 0x0209;
inline constexpr WORD PBN_TYPE_POSTAL = 0x020A;
inline constexpr WORD PBN_TYPE_CITY = 0x020B;
inline constexpr WORD PBN_TYPE_STATE = 0x020C;
inline constexpr WORD PBN_TYPE_ZIP = 0x020D;
inline constexpr WORD PBN_TYPE_COUNTRY = 0x020E;
inline constexpr WORD PBN_TYPE_STREET = 0x020F;
inline constexpr WORD PBN_TYPE_PERSONAL = 0x0210;
inline constexpr WORD PBN_TYPE_WVID = 0x0211;
inline constexpr WORD PBN_TYPE_POBOX = 0x0212;
inline constexpr WORD PBN_TYPE_ADDREXT = 0x0213;
inline constexpr WORD PBN_TYPE_MIDDLE_NAME = 0x0214;
inline constexpr WORD PBN_TYPE_NAME_PREFIX = 0x0215;
inline constexpr WORD PBN_TYPE_NAME_SUFFIX = 0x0216;
inline constexpr WORD PBN_TYPE_NICKNAME = 0x0217;
inline constexpr WORD PBN_TYPE_HOME_EMAIL = 0x0218;
inline constexpr WORD PBN_TYPE_HOME_URL = 0x0219;
inline constexpr WORD PBN_TYPE_WORK_EMAIL = 0x021A;
inline constexpr WORD PBN_TYPE_WORK_URL = 0x021B;
inline constexpr WORD PBN_TYPE_PREF_EMAIL = 0x021C;
inline constexpr WORD PBN_TYPE_ASSISTENT_NAME = 0x021E;
inline constexpr WORD PBN_TYPE_SHAREVIEW = 0x021F;
inline constexpr WORD PBN_TYPE_SIP = 0x0220;
inline constexpr WORD PBN_TYPE_SPOUSE = 0x0221;
inline constexpr WORD PBN_TYPE_CHILDREN = 0x0222;
inline constexpr WORD PBN_TYPE_PTT = 0x0223;
inline constexpr WORD PBN_TYPE_MANAGER_NAME = 0x0224;
inline constexpr WORD PBN_TYPE_FORMAL_NAME = 0x0226;
inline constexpr WORD PBN_TYPE_GROUP_ID = 0x0227;
inline constexpr WORD PBN_TYPE_RINGTONE_LINK = 0x0228;
inline constexpr WORD PBN_TYPE_OVI = 0x0229;
inline constexpr WORD PBN_TYPE_GIZMO = 0x022A;
inline constexpr WORD PBN_TYPE_FACEBOOK = 0x022B;
inline constexpr WORD PBN_TYPE_MSN = 0x022C;
inline constexpr WORD PBN_TYPE_YAHOO = 0x022D;
inline constexpr WORD PBN_TYPE_GOOGLE = 0x022E;
inline constexpr WORD PBN_TYPE_SKYPE = 0x022F;
inline constexpr WORD PBN_TYPE_JABBER = 0x0230;
inline constexpr WORD PBN_TYPE_AIM = 0x0231;
inline constexpr WORD PBN_TYPE_ICQ = 0x0232;
inline constexpr WORD PBN_TYPE_QQ = 0x0233;
inline constexpr WORD PBN_TYPE_NETMEETING = 0x0234;
inline constexpr WORD PBN_TYPE_GG = 0x0235;
inline constexpr WORD PBN_TYPE_VOIP_PHONE = 0x0250;
inline constexpr WORD PBN_TYPE_VOIP_PHONE_HOME = 0x0251;
inline constexpr WORD PBN_TYPE_VOIP_PHONE_WORK = 0x0252;
inline constexpr WORD PBN_TYPE_LABEL = 0x0264;

inline constexpr WORD PBN_TYPE_DATE = 0x0301;
inline constexpr WORD PBN_TYPE_DATEEND = 0x0302;

inline constexpr WORD PBN_TYPE_BIRTHDATE = 0x0401;
inline constexpr WORD PBN_TYPE_ANNIVERSARY = 0x0402;
inline constexpr WORD PBN_TYPE_DATEENDEX = 0x0403;

inline constexpr WORD PBN_TYPE_ADDRESS = 0x0501;
inline constexpr WORD PBN_TYPE_HOME_ADDRESS = 0x0502;
inline constexpr WORD PBN_TYPE_WORK_ADDRESS = 0x0503;
inline constexpr WORD PBN_TYPE_PREF_ADDRESS = 0x0504;

inline constexpr WORD PBN_TYPE_ITEMPICTURE = 0x0601;

inline constexpr WORD PBN_TYPE_WAVE_AUDIO = 0x0701;
inline constexpr WORD PBN_TYPE_PCM_AUDIO = 0x0702;
inline constexpr WORD PBN_TYPE_AIFF_AUDIO = 0x0703;

inline constexpr WORD PBN_TYPE_ACCOUNT = 0x0801;

inline constexpr WORD PBN_TYPE_EXTRA_DEFAULTMODE = 0xFE03;
inline constexpr WORD PBN_TYPE_EXTRA_DEFAULTMARK = 0xFE04;
inline constexpr WORD PBN_TYPE_EXTRA_MASTERID = 0xFE05;
inline constexpr WORD PBN_TYPE_EXTRA_ACCOUNT = 0xFE06;
inline constexpr WORD PBN_TYPE_EXTRA_FLAG = 0xFE07;

inline constexpr WORD PBN_TYPE_HINT_GROUP = 0xFF01;
inline constexpr WORD PBN_TYPE_HINT_PICTURE = 0xFF02;
inline constexpr WORD PBN_TYPE_HINT_RINGTONE = 0xFF03;
inline constexpr WORD PBN_TYPE_HINT_VOICEDIAL = 0xFF04;
inline constexpr WORD PBN_TYPE_SYNCUNIQUEID = 0xFF05;
inline constexpr WORD PBN_TYPE_HINT_UNKNOWN = 0xFFFF;
inline constexpr WORD PBN_TYPE_EXTRA_CHUNK = 0xFE01;      // a chunk of a long part; more follow
inline constexpr WORD PBN_TYPE_EXTRA_LASTCHUNK = 0xFE02;  // the last chunk of a long part

// The vocabulary name of a type ("PBN_TYPE_HOME"), or null for a value without one.
const char* GetTypeName(WORD type);
// A type is known when it is not 0 and has a name.
bool IsKnownType(WORD type);
