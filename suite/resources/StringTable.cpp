// The English string table of the host's resource module.
//
// Each entry says who loads it. Texts that the caller formats are printf formats in the wide
// (Windows) convention, %s being a wide text, and take exactly the arguments that caller
// passes; texts shown as they are contain no '%' at all. The test of this table keeps the
// callers' argument lists and checks every entry against them.
#include "suite/resources/StringTable.h"

#include <algorithm>
#include <iterator>

namespace vor::resources {
namespace {

constexpr StringEntry kStrings[] = {
    // Dial dialog: caption of its error boxes.
    {157, u"Dial"},
    // Dial dialog: second button while idle.
    {161, u"Close"},
    // Dial dialog: main button during a call.
    {169, u"Hang Up"},
    // Dial dialog: main button while idle.
    {170, u"Dial"},
    // Dial dialog: second button while a call waits.
    {172, u"Reject"},
    // Dial dialog: main button while a call waits.
    {173, u"Answer"},
    // File system tree: the item shown while a folder is being read.
    {224, u"Please wait..."},
    // File system tree: the root item of the phones.
    {225, u"Phones"},
    // Send-SMS dialog status: (messages sent, messages in all).
    {229, u"Sending message %u of %u"},
    // Dial dialog: window title in monitor mode.
    {237, u"Phone Call"},
    // Dial dialog: main button for a number.
    {241, u"Dial"},
    // Dial dialog: main button for a USSD request (a text ending in '#').
    {242, u"Send"},
    // Phonebook browse dialog: window title when e-mail addresses are picked.
    {252, u"Select E-mail Addresses"},
    // Phonebook browse dialog: window title when notes are picked.
    {253, u"Select Notes"},
    // Folder browse dialog: yes/no question before a file on a phone is overwritten.
    {401, u"The file already exists on the phone.\n\nDo you want to replace it?"},
    // Device file editing: yes/no question when a copy changed; (path on the phone, phone).
    {413, u"The file \"%s\" of %s has been changed.\n\nDo you want to store the changes in the phone?"},
    // Shutdown query: yes/no question while files of a phone are still open for editing.
    {414,
     u"Some files of a phone are still open for editing. Changes saved after closing will not "
     u"reach the phone.\n\nDo you want to close anyway?"},
    // Dial dialog error box (ShowErrorBox): %APPNAME% is replaced first; (device error text).
    {514, u"%APPNAME% could not dial the number.\n\n%s"},
    // Dial dialog: hang-up failure; (device error text).
    {515, u"The call could not be ended.\n\n%s"},
    // Dial dialog: phonebook failure; (device error text).
    {516, u"The phonebook could not be opened.\n\n%s"},
    // Device file editing: a changed copy could not be stored; (device error text).
    {528, u"The changed file could not be stored in the phone.\n\n%s"},
    // File system tree: rename or delete failed; (device error text).
    {531, u"The operation on the phone's file failed.\n\n%s"},
    // File system tree: yes/no question before a file is deleted.
    {532, u"Do you really want to delete the selected file from the phone?"},
    // Send-SMS dialog: caption of its error box.
    {540, u"Send SMS"},
    // Send-SMS dialog: a recipient without a phone number, nothing sent; (the entry as given).
    {541, u"The recipient \"%s\" is not a phone number.\n\nNo message was sent."},
    // Captions of the questions: folder browse replace (401), file system tree delete (532),
    // device file editing store (413), shutdown query (414).
    {542, u"Replace File"},
    {543, u"Delete File"},
    {544, u"Store Changes"},
    {545, u"Files Still Open"},
    // Dial dialog status texts.
    {700, u"Dialing..."},
    // (hours, minutes, seconds) of the last call.
    {701, u"Ready. The last call took %u:%02u:%02u."},
    // (hours, minutes, seconds) of the running call.
    {702, u"Call in progress: %u:%02u:%02u"},
    {703, u"Ready"},
    {704, u"Connecting..."},
    {705, u"Incoming call"},
    // Phonebook display data (CShellApp::Init): the titles the module adds to the list.
    {818, u"Type"},
    {819, u"Source"},
    // Phonebook loading task outcome for the operation logger; (class text, source name).
    // "<error>" is where the logger puts the error's description.
    {957, u"Loading %s from %s failed: <error>"},
    {958, u"%s from %s loaded"},
    // Phonebook loading task descriptions; (class text, source name). The task appends its
    // own " (%d/%d)" after formatting.
    {959, u"Reading %s from %s"},
    {960, u"Processing %s from %s"},
    // Phonebook list column titles (CPhonebookVorData::Read): 10301 title 0, 10300 title 1,
    // 10302 title 2, 10303 title 3, 10305 title 5; 10304 is the spare title 4.
    {10300, u"Name"},
    {10301, u"Position"},
    {10302, u"Value"},
    {10303, u"Detail"},
    {10304, u"Type"},
    {10305, u"Source"},
    // Phonebook parts (GetColumnText): a time stamp without its number.
    {13048, u"Time stamp"},
    // Phonebook parts: BLOB and picture parts by type (0xFF01..0xFF04).
    {13050, u"Group"},
    {13051, u"Picture"},
    {13052, u"Ringtone"},
    {13053, u"Voice tag"},
    // Phonebook parts: BLOB of any other type.
    {13178, u"Binary data"},
    // Phonebook parts: detail column of text and number parts.
    {13212, u"Text"},
};

constexpr bool IsSortedAndUnique() {
  for (std::size_t i = 1; i < std::size(kStrings); ++i) {
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
static_assert(IsSortedAndUnique(), "the lookup below is a binary search");

}  // namespace

const char16_t* FindString(UINT id) {
  const auto* end = std::end(kStrings);
  const auto* it = std::lower_bound(std::begin(kStrings), end, id,
                                    [](const StringEntry& e, UINT wanted) { return e.id < wanted; });
  return it != end && it->id == id ? it->text : nullptr;
}

std::span<const StringEntry> AllStrings() { return kStrings; }

}  // namespace vor::resources
