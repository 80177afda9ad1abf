// Test helper: a program that does nothing for up to 30 seconds, so that it stays in the
// machine's process list (under whatever Windows name it was started) until the test ends it.
#include <unistd.h>

int main() {
  for (int i = 0; i < 300; ++i) ::usleep(100000);
  return 0;
}
