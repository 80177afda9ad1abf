// The root of the class library's object hierarchy: a virtual destructor and a run-time class
// record that derived classes replace with DECLARE_DYNAMIC / DECLARE_DYNCREATE.
#pragma once

#include "platform/mfc/CRuntimeClass.h"

class CArchive;

class CObject {
 public:
  static const CRuntimeClass classCObject;

  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  // Nothing is serialised by the stand-in; present so that overrides keep their slot.
  virtual void Serialize(CArchive& ar);

  // TRUE when the object's run-time class is pClass or derives from it.
  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;

 protected:
  CObject() = default;

 public:
  // Objects are not copyable unless a derived class says how.
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};
