// Identifier generator over the standard pseudo-random generator.
#include "rules/CCodeGenerator.h"

#include <cstdlib>

#include "platform/win/WinThreads.h"

namespace {

// Seeded once per process with the time and the process id: seeding again with the time on
// every call made two identifiers drawn within one second equal, and two rules that share an
// ID share their expiry record.
void SeedOnce() {
  static const bool seeded = [] {
    srand(unsigned(CTime::GetCurrentTime().GetTime()) ^ unsigned(::GetCurrentProcessId() * 2654435761u));
    return true;
  }();
  (void)seeded;
}

}  // namespace

CCodeGenerator::CCodeGenerator()
    : m_strAlphabet("0123456789abcdefghijklmnopqrstuvABCDEFGHIJKLMNOPQRSTUVWXY"), m_nLength(57) {}

CCodeGenerator::~CCodeGenerator() = default;

void CCodeGenerator::WrapIndex(int* index, int step) {
  while (*index < 0) *index += m_nLength;
  *index += step;
  while (*index >= m_nLength) *index -= m_nLength;
}

CString CCodeGenerator::MakeRandomString(int n) {
  SeedOnce();
  CString text;
  for (int i = 0; i < n; ++i) {
    int r = rand() % 32768;
    WrapIndex(&r, 0);
    if (i == 0) {
      if (r < 32) r += 32;
      if (r > 56) r -= 25;
    }
    text += m_strAlphabet[r];
  }
  return text;
}
