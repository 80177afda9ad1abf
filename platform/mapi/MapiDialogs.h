// The dialogs MAPI shows itself: the address book's "Select Recipients" and the profile chooser
// of a logon with MAPI_LOGON_UI. Both are dialogs of the headless desktop that the automation
// driver answers (platform/win/DesktopDriver.h); with no driver anywhere they are cancelled.
#pragma once

#include <string>
#include <vector>

#include "platform/mapi/PropValue.h"
#include "platform/win/WinTypes.h"

namespace platform {

// Control ids of the "Select Recipients" dialog: the names offered (a list box, one line per
// entry: display name, then the address in parentheses), the button that adds the selected name
// to the well ("To ->"), the well (a list box) and the button that removes the selected well line.
// Single mode has no well: OK takes the selected name.
enum : int { kAbNamesList = 1001, kAbAddButton = 1002, kAbWellList = 1003, kAbRemoveButton = 1004 };
// Control id of the profile chooser's list of profiles.
enum : int { kProfileList = 1101 };

struct AddressDialog {
  std::string caption;
  bool single = false;
  std::string well_title;  // multiple mode: the well's title ("To")
  LONG well_type = 1;      // recipient type of the well
  std::vector<PropMap> offered;
  std::vector<PropMap> chosen;  // in: the well's first content; out: the choice
};

// Runs the dialog modal; false when it was cancelled or no driver could answer it.
bool RunAddressDialog(HWND owner, AddressDialog& dialog);

// "Choose Profile": the profiles in a list (the default one selected); "" when cancelled or
// when no driver could answer.
std::string RunProfileDialog(HWND owner, const std::vector<std::string>& profiles, const std::string& preselect);

}  // namespace platform
