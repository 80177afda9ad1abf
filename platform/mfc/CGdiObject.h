// The class library's GDI object: owns the font, brush or bitmap handle it created or was
// given with Attach, and frees it when destroyed (unless Detach took it back).
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/CRuntimeClass.h"
#include "platform/win/WinGdi.h"

class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = NULL;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }

  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  // Frees the handle; FALSE when there is none.
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
};
