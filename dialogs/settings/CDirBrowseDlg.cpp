// The process-wide resource table of the folder browse window.
#include "dialogs/settings/CDirBrowseDlg.h"

namespace {
int g_resourceIds[CDirBrowseDlg::kResourceCount] = {0};
}  // namespace

void CDirBrowseDlg::SetResourceIds(const int table[kResourceCount]) {
  for (int i = 0; i < kResourceCount; ++i) g_resourceIds[i] = table[i];
}

int CDirBrowseDlg::GetResourceId(int entry) {
  return entry >= 0 && entry < kResourceCount ? g_resourceIds[entry] : 0;
}
