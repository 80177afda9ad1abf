// The class library in one include: objects, strings, collections and time. Other areas of
// the stand-in add their headers here.
#pragma once

#include "platform/mfc/AfxCore.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CRuntimeClass.h"
#include "platform/mfc/CString.h"
