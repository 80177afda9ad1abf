// The COM base of the platform stand-in: IUnknown, interface identifiers, IStream, IStorage
// and the task allocator. Interfaces are abstract C++ classes; nothing depends on a COM
// vtable layout.
#pragma once

#include "platform/win/WinTypes.h"

// ---- Interface identifiers ------------------------------------------------------------
// Each identifier is one constant object; compare with == (WinTypes.h).
extern const IID IID_IUnknown;
extern const IID IID_IStream;
extern const IID IID_ISequentialStream;
extern const IID IID_IStorage;

#define DECLARE_INTERFACE_ID(name) extern const IID name

// ---- IUnknown -------------------------------------------------------------------------
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// ---- Storage result codes -------------------------------------------------------------
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)
#define STG_E_ACCESSDENIED ((HRESULT)0x80030005)
#define STG_E_INVALIDHANDLE ((HRESULT)0x80030006)
#define STG_E_INSUFFICIENTMEMORY ((HRESULT)0x80030008)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009)
#define STG_E_READFAULT ((HRESULT)0x8003001E)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)
#define STG_E_INVALIDPARAMETER ((HRESULT)0x80030057)
#define STG_E_MEDIUMFULL ((HRESULT)0x80030070)
#define STG_E_REVERTED ((HRESULT)0x80030102)

// ---- Streams --------------------------------------------------------------------------
#define STREAM_SEEK_SET 0
#define STREAM_SEEK_CUR 1
#define STREAM_SEEK_END 2

#define STGC_DEFAULT 0
#define STATFLAG_DEFAULT 0
#define STATFLAG_NONAME 1

#define STGTY_STORAGE 1
#define STGTY_STREAM 2

#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L

typedef struct tagSTATSTG {
  LPWSTR pwcsName;  // allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
} STATSTG;

struct ISequentialStream : public IUnknown {
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : public ISequentialStream {
  virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
  virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT Clone(IStream** ppstm) = 0;
};
typedef IStream* LPSTREAM;

struct IStorage : public IUnknown {
  virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
};
typedef IStorage* LPSTORAGE;

// ---- Task allocator -------------------------------------------------------------------
LPVOID CoTaskMemAlloc(SIZE_T cb);
void CoTaskMemFree(LPVOID pv);

// ---- Helpers for stand-in objects -----------------------------------------------------
namespace platform {

// Reference counting shared by the stand-in's COM objects: starts at 1, deletes at 0.
// Live() counts the objects of this process, so tests can check that everything was released.
class RefCounted {
 public:
  RefCounted();
  virtual ~RefCounted();
  ULONG AddRefImpl();
  ULONG ReleaseImpl();
  static long Live();

 private:
  long refs_ = 1;
};

// A copy of `text` (ASCII/UTF-8 bytes widened one by one) on the task allocator.
LPWSTR CoTaskStrDup(const char* text);

}  // namespace platform
