// Run-time class records: the name, size and base of a class and, for classes declared with
// dynamic creation, a factory. The records are constant data, so they are ready before any
// static constructor runs.
#pragma once

#include "platform/win/WinTypes.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                       // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();      // NULL unless declared with dynamic creation
  CRuntimeClass* m_pBaseClass;          // NULL for CObject only

  // A new object of the class, or NULL when the class has no dynamic creation.
  CObject* CreateObject() const;
  // TRUE when this class is pBaseClass or has it somewhere up its chain of base records.
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                  \
 public:                                             \
  static const CRuntimeClass class##class_name;      \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

// The record names `base_class_name` as the base; it need not be the direct C++ base.
#define ZB_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                  \
  const CRuntimeClass class_name::class##class_name = {#class_name, int(sizeof(class class_name)), \
                                                       wSchema, pfnNew,                          \
                                                       RUNTIME_CLASS(base_class_name)};          \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  ZB_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                     \
  CObject* class_name::CreateObject() { return new class_name; }            \
  ZB_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)              \
  CObject* class_name::CreateObject() { return new class_name; }            \
  ZB_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)
