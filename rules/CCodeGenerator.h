// Random identifiers from a fixed alphabet of 57 letters and digits: the IDs of Management
// Rules and the instance tags of profile configurations. The alphabet holds none of the
// separators of the text forms ("$", "%", "#", "^", "*"), no blank and no line break.
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/mfc/Afx.h"

class CCodeGenerator {
 public:
  CCodeGenerator();
  ~CCodeGenerator();

  // n characters of the alphabet; the first one from positions 32 to 56.
  CString MakeRandomString(int n);
  // Brings *index + step into the range 0 to 56.
  void WrapIndex(int* index, int step);

  CStatusMessage m_Status;

 private:
  CString m_strAlphabet;
  int m_nLength;
};
