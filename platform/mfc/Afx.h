// The class library in one include: objects, strings, collections and time. Other areas of
// the stand-in add their headers here.
#pragma once

#include "platform/mfc/AfxCore.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CRuntimeClass.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CMap.h"
#include "platform/mfc/CMapPtrToPtr.h"
#include "platform/mfc/CMapPtrToWord.h"
#include "platform/mfc/CMapStringToOb.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CMapWordToPtr.h"
#include "platform/mfc/CObArray.h"
#include "platform/mfc/CPtrArray.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CStringList.h"
#include "platform/mfc/CUIntArray.h"
