// The images a tree control gives its nodes by the run-time class of their objects.
#pragma once

#include "corelib/CIndexedArray.h"
#include "platform/mfc/CRuntimeClass.h"

struct CClassImage {
  CRuntimeClass* m_pClass = NULL;
  int m_nImage = -1;
};

class CClassImageArray : public CIndexedArray<CClassImage> {};
