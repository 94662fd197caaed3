// The dialog templates hold the controls their dialogs look up, each of the right kind.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "suite/resources/DialogTemplate.h"
#include "suite/resources/Resources.h"

namespace {

using K = ControlKind;

// The kind is required along with the id, because a lookup by id alone would also succeed on a
// control of the wrong kind.
struct Needed {
  UINT id;
  ControlKind kind;
};

// What one template must provide. The list is a minimum: a template may hold further controls, but
// each one listed must be there, be of the given kind and not carry CTL_HIDDEN.
struct TemplateNeeds {
  UINT templateId;
  bool resizable;
  std::vector<Needed> controls;
};

// A template added to the resources needs an entry here as well, since the table's length is
// compared with the number of templates. Ids may recur between dialogs, as 1030 does in three of
// them, but not within one.
const TemplateNeeds kNeeds[] = {
    // Dial dialog.
    {109, false,
     {{1003, K::DropDownList}, {1005, K::ComboBox}, {1006, K::Static}, {1, K::DefPushButton},
      {2, K::PushButton}, {3, K::PushButton}}},
    // Phonebook browse dialog.
    {169, true,
     {{1013, K::ListView}, {1032, K::ComboBox}, {1077, K::Edit}, {1027, K::PushButton}, {1105, K::Static},
      {1106, K::GroupBox}, {1029, K::Static}, {1030, K::HyperLink}, {1219, K::RadioButton},
      {1267, K::RadioButton}, {1, K::DefPushButton}, {2, K::PushButton}}},
    // Folder browse dialog.
    {4004, true, {{1078, K::TreeView}, {1077, K::Edit}, {1, K::DefPushButton}, {2, K::PushButton}}},
    // Send-SMS dialog, both forms.
    {4005, false,
     {{2, K::PushButton}, {1011, K::ProgressBar}, {1081, K::Static}, {1080, K::Picture}, {1030, K::HyperLink}}},
    {6001, false,
     {{2, K::PushButton}, {1011, K::ProgressBar}, {1081, K::Static}, {1080, K::Picture}, {1030, K::HyperLink}}},
    // Install dialog.
    {4006, false, {{1080, K::Picture}}},
};

// Returns the first control with the id, or null when there is none. The pointer leads into
// dialog.controls and must not outlive it. Stopping at the first match relies on ids being unique
// within a dialog, which the next test checks.
const ControlTemplate* Find(const DialogTemplate& dialog, UINT id) {
  for (const ControlTemplate& control : dialog.controls)
    if (control.id == id) return &control;
  return nullptr;
}

TEST(DialogTemplates, HoldTheControlsTheirDialogsUse) {
  for (const TemplateNeeds& needs : kNeeds) {
    const DialogTemplate* dialog = vorFindDialogTemplate(vorResourceModule(), needs.templateId);
    ASSERT_NE(dialog, nullptr) << needs.templateId;
    EXPECT_EQ(dialog->id, needs.templateId);
    EXPECT_EQ(dialog->resizable, needs.resizable) << needs.templateId;
    EXPECT_NE(dialog->caption, nullptr);
    for (const Needed& needed : needs.controls) {
      const ControlTemplate* control = Find(*dialog, needed.id);
      ASSERT_NE(control, nullptr) << needs.templateId << " control " << needed.id;
      EXPECT_EQ(control->kind, needed.kind) << needs.templateId << " control " << needed.id;
      // A control can exist with the right kind and still be invisible. The mask picks out this
      // one flag, so other style bits do not matter.
      EXPECT_EQ(control->style & CTL_HIDDEN, 0u) << needs.templateId << " control " << needed.id;
    }
  }
}

TEST(DialogTemplates, ControlIdsAreUniqueAndEveryControlLiesInsideItsDialog) {
  // Catches a template without an entry in kNeeds, which the test above would never look at.
  ASSERT_EQ(vorAllDialogTemplates().size(), std::size(kNeeds));
  for (const DialogTemplate& dialog : vorAllDialogTemplates()) {
    std::set<UINT> ids;
    EXPECT_GT(dialog.cx, 0);
    EXPECT_GT(dialog.cy, 0);
    for (const ControlTemplate& control : dialog.controls) {
      // 0xFFFF may occur several times in one dialog. Any other id must be new to the set; insert
      // reports false in second when it is already there.
      if (control.id != 0xFFFF) {
        EXPECT_TRUE(ids.insert(control.id).second) << dialog.id << " repeats " << control.id;
      }
      EXPECT_NE(control.text, nullptr) << dialog.id << "/" << control.id;
      EXPECT_GT(control.cx, 0) << dialog.id << "/" << control.id;
      EXPECT_GT(control.cy, 0) << dialog.id << "/" << control.id;
      EXPECT_GE(control.x, 0) << dialog.id << "/" << control.id;
      EXPECT_GE(control.y, 0) << dialog.id << "/" << control.id;
      // The right and bottom edges are exclusive, so equality is allowed: a control at x 10 with
      // cx 40 just fits a dialog with cx 50.
      EXPECT_LE(control.x + control.cx, dialog.cx) << dialog.id << "/" << control.id;
      EXPECT_LE(control.y + control.cy, dialog.cy) << dialog.id << "/" << control.id;
    }
  }
}

TEST(DialogTemplates, ButtonsDoNotOverlapOtherControls) {
  // A button under another control cannot be clicked; labels may touch, buttons may not.
  const auto overlaps = [](const ControlTemplate& a, const ControlTemplate& b) {
    // The strict comparisons let edges touch: a at x 0 with cx 50 and b at x 50 with cx 40 give 50
    // < 50 for the second condition, so they do not overlap.
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
  };
  for (const DialogTemplate& dialog : vorAllDialogTemplates()) {
    for (const ControlTemplate& a : dialog.controls) {
      if (a.kind != K::PushButton && a.kind != K::DefPushButton) continue;
      for (const ControlTemplate& b : dialog.controls) {
        // A button would always overlap itself, hence the comparison of addresses. Group boxes are
        // left out because they are frames drawn around other controls.
        if (&a == &b || b.kind == K::GroupBox) continue;
        EXPECT_FALSE(overlaps(a, b)) << dialog.id << ": " << a.id << " and " << b.id;
      }
    }
  }
}

TEST(DialogTemplates, UnknownIdsAndForeignModulesHaveNone) {
  EXPECT_EQ(vorFindDialogTemplate(vorResourceModule(), 4242), nullptr);
  // 109 is a known template, so the null here can only come from the module handle. Handle 0 is
  // accepted in place of the resource module's own.
  EXPECT_EQ(vorFindDialogTemplate(vorResourceModule() + 1, 109), nullptr);
  EXPECT_NE(vorFindDialogTemplate(0, 109), nullptr);
}

}  // namespace
