// The windows' description as both renderings build from it: each control
// inside a parent made before it, and Tab going through the controls in the
// order they are made, which is the only order the native window knows.

#include "app/form_description.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vortaboot::app {
namespace {

const FormDescription* const kForms[] = {&MainFormDescription(), &PortNumberDialogDescription(),
                                         &ProgressFormDescription()};

TEST(FormDescription, EveryControlSitsWhollyInsideAParentMadeBeforeIt) {
  for (const FormDescription* form : kForms) {
    std::map<std::string_view, PixelRect> made{{form->name, {0, 0, form->clientWidth, form->clientHeight}}};
    for (const auto& control : form->controls) {
      const auto parent = made.find(control.parent);
      ASSERT_NE(parent, made.end()) << form->name << "." << control.name << " before its parent " << control.parent;
      const PixelRect& r = control.rect;
      EXPECT_GE(r.left, 0) << control.name;
      EXPECT_GE(r.top, 0) << control.name;
      EXPECT_LE(r.left + r.width, parent->second.width) << form->name << "." << control.name;
      EXPECT_LE(r.top + r.height, parent->second.height) << form->name << "." << control.name;
      if (control.kind == ControlKind::GroupBox) made[control.name] = r;
    }
  }
}

TEST(FormDescription, TabGoesThroughTheControlsInTheOrderTheyAreMade) {
  for (const FormDescription* form : kForms) {
    int expected = 0;
    for (const auto& control : form->controls) {
      if (control.tabOrder < 0) continue;
      EXPECT_EQ(control.tabOrder, expected) << form->name << "." << control.name;
      ++expected;
    }
    EXPECT_GT(expected, 0) << form->name << " has nothing to tab to";
  }
}

TEST(FormDescription, FindsControlsByNameAndRefusesUnknownOnes) {
  EXPECT_EQ(MainFormDescription().control("bLoadProg").parent, "GroupBox2");
  EXPECT_EQ(PortNumberDialogDescription().control("OKBtn").kind, ControlKind::OkButton);
  EXPECT_THROW(ProgressFormDescription().control("bRS232"), std::out_of_range);
}

}  // namespace
}  // namespace vortaboot::app
