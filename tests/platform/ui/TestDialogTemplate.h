// A dialog template with one control of every kind, for the dialog and control tests.
#pragma once

#include <array>

#include "platform/win/WinTypes.h"
#include "suite/resources/DialogTemplate.h"

namespace testdialog {

// Describes one dialog at compile time: ids name the controls, kControls lists them with kind,
// text, place and size, and kTemplate ties that list to a title and a size. Tests look controls up
// by these ids and compare the live windows with the rows, so a changed id, text or size changes
// what they expect.
inline constexpr UINT kEdit = 1001;
inline constexpr UINT kCombo = 1002;
inline constexpr UINT kList = 1003;
inline constexpr UINT kCheck = 1004;
inline constexpr UINT kProgress = 1005;
inline constexpr UINT kListView = 1006;
inline constexpr UINT kTree = 1007;
inline constexpr UINT kLabel = 1008;
inline constexpr UINT kPicture = 1009;
inline constexpr UINT kLink = 1010;
inline constexpr UINT kRadioA = 1011;
inline constexpr UINT kRadioB = 1012;
inline constexpr UINT kMultiEdit = 1013;
inline constexpr UINT kHidden = 1014;

// The count must match the rows: more rows fail to compile, while fewer leave zeroed entries that
// would be treated as controls with id 0. The last two rows use the standard IDOK and IDCANCEL,
// which the dialog tests rely on to end it.
inline constexpr std::array<ControlTemplate, 16> kControls = {{
    {kEdit, ControlKind::Edit, u"start", 10, 10, 200, 24, 0},
    {kCombo, ControlKind::ComboBox, u"", 10, 40, 200, 24, 0},
    {kList, ControlKind::DropDownList, nullptr, 10, 70, 200, 24, 0},
    {kCheck, ControlKind::CheckBox, u"Check", 10, 100, 120, 24, 0},
    {kProgress, ControlKind::ProgressBar, nullptr, 10, 130, 200, 16, 0},
    {kListView, ControlKind::ListView, nullptr, 220, 10, 300, 150, CTL_MULTISELECT},
    {kTree, ControlKind::TreeView, nullptr, 220, 170, 300, 150, 0},
    {kLabel, ControlKind::Static, u"Label", 10, 160, 200, 20, 0},
    {kPicture, ControlKind::Picture, nullptr, 10, 190, 64, 64, 0},
    {kLink, ControlKind::HyperLink, u"Help", 80, 190, 100, 20, 0},
    {kRadioA, ControlKind::RadioButton, u"A", 10, 260, 60, 20, 0},
    {kRadioB, ControlKind::RadioButton, u"B", 80, 260, 60, 20, 0},
    {kMultiEdit, ControlKind::MultiLineEdit, u"", 10, 290, 200, 60, 0},
    {kHidden, ControlKind::Static, u"hidden", 10, 360, 100, 20, CTL_HIDDEN | CTL_DISABLED},
    {IDOK, ControlKind::DefPushButton, u"OK", 330, 360, 90, 28, 0},
    {IDCANCEL, ControlKind::PushButton, u"Cancel", 430, 360, 90, 28, 0},
}};

// The controls fit inside: Cancel ends at 430 + 90 = 520 across and 360 + 28 = 388 down.
inline constexpr DialogTemplate kTemplate{9001, u"Test dialog", 540, 400, true, kControls};

}  // namespace testdialog
