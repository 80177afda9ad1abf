// The base of the class library's exceptions. They are thrown as pointers and the catcher
// calls Delete(); the file exceptions are the only ones the system catches.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/win/WinTypes.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)

 public:
  explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

  // Copies the text of the error (cut to nMaxError - 1 characters) into lpszError; FALSE
  // when there is no text. *pnHelpContext, when given, is set to 0.
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const;
  // Frees an exception made with new (auto-delete); one on the stack is left alone.
  void Delete();

 protected:
  BOOL m_bAutoDelete;
};
