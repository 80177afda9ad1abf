// The tray program's last step at its quit, alone: puts the waiting extension library of the
// install folder in place and ends, so that a test can kill it part way as a log-off does.
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinProcesses.h"

namespace {

class CQuitSwap : public CProcessorApp {
 public:
  CQuitSwap() { m_hInstance = ::GetModuleHandleA(NULL); }
};

}  // namespace

int main() {
  platform::RegisterThisProcess();
  CQuitSwap app;
  app.SwapPendingExtension();
  return 0;
}
