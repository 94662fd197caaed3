// The dialog templates of the resource module. Sizes and positions are pixels of the client
// area; controls that a dialog moves on resize are placed so that its SizeChanged rules keep
// the layout (what grows sits where it can grow, what moves sits at the edge it follows).
#include <iterator>

#include "suite/resources/DialogTemplate.h"
#include "suite/resources/Resources.h"

namespace {

constexpr UINT kLabel = 0xFFFF;  // labels nobody looks up
using K = ControlKind;

// Dial dialog (CDialDlg). 1003 is replaced at start-up by an image combo box 100 pixels
// taller at the same place; 1006 shows the call state and time.
constexpr ControlTemplate kDial[] = {
    {kLabel, K::Static, u"&Phone:", 12, 14, 72, 20},
    {1003, K::DropDownList, u"", 90, 10, 258, 24},
    {kLabel, K::Static, u"&Number:", 12, 46, 72, 20},
    {1005, K::ComboBox, u"", 90, 42, 258, 24},
    {1006, K::Static, u"", 12, 78, 336, 22},
    {3, K::PushButton, u"Phone&book...", 12, 114, 110, 28},
    {1, K::DefPushButton, u"Dial", 140, 114, 100, 28},
    {2, K::PushButton, u"Close", 248, 114, 100, 28},
};

// Phonebook browse dialog (CPhonebookBrowse). 1013 is the placeholder of the phonebook list.
// On resize: the list grows both ways, 1032 grows in width, 1029 follows the right edge,
// 1106 moves down and grows in width, 1105, 1027, 1077 and 1030 move down (1077 also grows),
// OK and Cancel follow the bottom right corner. Single-pick mode hides 1105, 1106, 1027 and
// 1077 and stretches the list over them.
constexpr ControlTemplate kPhonebookBrowse[] = {
    {1219, K::RadioButton, u"&This phone", 12, 12, 140, 22},
    {1267, K::RadioButton, u"&All phones", 160, 12, 140, 22},
    {1029, K::Static, u"Use * and ? as wildcards", 368, 14, 180, 20},
    {kLabel, K::Static, u"&Search:", 12, 46, 60, 20},
    {1032, K::ComboBox, u"", 76, 42, 472, 24},
    {1013, K::ListView, u"", 12, 74, 536, 216},
    {1106, K::GroupBox, u"Selected", 8, 298, 544, 74},
    {1105, K::Static, u"&Result:", 16, 320, 70, 20},
    {1077, K::Edit, u"", 92, 316, 448, 24},
    {1027, K::PushButton, u"A&dd", 16, 344, 70, 22},
    {1030, K::HyperLink, u"Help", 12, 388, 80, 20},
    {1, K::DefPushButton, u"OK", 360, 382, 90, 28},
    {2, K::PushButton, u"Cancel", 458, 382, 90, 28},
};

// Folder browse dialog (CBrowsingDlg): the tree grows both ways, the path field moves down
// and grows in width, OK and Cancel follow the bottom right corner.
constexpr ControlTemplate kFolderBrowse[] = {
    {1078, K::TreeView, u"", 12, 12, 396, 368},
    {1077, K::Edit, u"", 12, 390, 396, 24},
    {1, K::DefPushButton, u"OK", 220, 422, 90, 28},
    {2, K::PushButton, u"Cancel", 318, 422, 90, 28},
};

// Send-SMS dialog (CSendSMS), the form owned by the host's window: the animation, the status
// line, the progress bar, the help link and Cancel.
constexpr ControlTemplate kSendSms[] = {
    {1080, K::Picture, u"", 12, 12, 64, 64},
    {1081, K::Static, u"", 88, 22, 260, 40},
    {1011, K::ProgressBar, u"", 12, 92, 336, 20},
    {1030, K::HyperLink, u"Help", 12, 158, 80, 20},
    {2, K::PushButton, u"Cancel", 258, 152, 90, 28},
};

// Send-SMS dialog, the compact form centred on the screen.
constexpr ControlTemplate kSendSmsCompact[] = {
    {1080, K::Picture, u"", 10, 10, 48, 48},
    {1081, K::Static, u"", 68, 10, 342, 20},
    {1011, K::ProgressBar, u"", 68, 36, 342, 18},
    {1030, K::HyperLink, u"Help", 10, 78, 80, 20},
    {2, K::PushButton, u"Cancel", 320, 72, 90, 28},
};

// Install dialog (CInstallAppDlg): only the animation and a line of text; it cannot be
// cancelled, so it has no button.
constexpr ControlTemplate kInstall[] = {
    {1080, K::Picture, u"", 12, 12, 64, 64},
    {kLabel, K::Static, u"Installing the application on the phone...", 88, 30, 220, 36},
};

constexpr DialogTemplate kTemplates[] = {
    {109, u"Dial", 360, 154, false, kDial},
    {169, u"Select Contacts", 560, 422, true, kPhonebookBrowse},
    {4004, u"Browse", 420, 462, true, kFolderBrowse},
    {4005, u"Sending Messages", 360, 192, false, kSendSms},
    {4006, u"Installing Application", 320, 90, false, kInstall},
    {6001, u"Sending Messages", 420, 110, false, kSendSmsCompact},
};

}  // namespace

const DialogTemplate* vorFindDialogTemplate(HINSTANCE module, UINT templateId) {
  if (!vorIsResourceModule(module)) return nullptr;
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == templateId) return &dialog;
  }
  return nullptr;
}

std::span<const DialogTemplate> vorAllDialogTemplates() { return kTemplates; }
