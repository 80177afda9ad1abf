// The network neighbourhood of the machine root: WNetOpenEnumA and its kin over the servers
// and shares that exist as folders ROOT/unc/<server>/<share>, and the network drives
// connected under HKEY_CURRENT_USER\Network\<letter> ("RemotePath"), where Windows keeps them.
// The tree is Windows': the network "Microsoft Windows Network", its workgroup (setting
// "Workgroup", default "WORKGROUP"), the servers "\\server" and their disk shares
// "\\server\share".
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
#define RESOURCE_REMEMBERED 0x00000003
#define RESOURCE_CONTEXT 0x00000005

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCETYPE_PRINT 0x00000002

#define RESOURCEUSAGE_CONNECTABLE 0x00000001
#define RESOURCEUSAGE_CONTAINER 0x00000002
#define RESOURCEUSAGE_ATTACHED 0x00000010
#define RESOURCEUSAGE_ALL (RESOURCEUSAGE_CONNECTABLE | RESOURCEUSAGE_CONTAINER | RESOURCEUSAGE_ATTACHED)

#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000
#define RESOURCEDISPLAYTYPE_DOMAIN 0x00000001
#define RESOURCEDISPLAYTYPE_SERVER 0x00000002
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003
#define RESOURCEDISPLAYTYPE_FILE 0x00000004
#define RESOURCEDISPLAYTYPE_GROUP 0x00000005
#define RESOURCEDISPLAYTYPE_NETWORK 0x00000006

#ifndef ERROR_NOT_CONTAINER
#define ERROR_NOT_CONTAINER 1207L
#endif
#ifndef ERROR_BAD_DEVICE
#define ERROR_BAD_DEVICE 1200L
#endif

typedef struct _NETRESOURCEA {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;
  LPSTR lpRemoteName;
  LPSTR lpComment;
  LPSTR lpProvider;
} NETRESOURCEA, *LPNETRESOURCEA;
typedef NETRESOURCEA NETRESOURCE;
typedef LPNETRESOURCEA LPNETRESOURCE;

// Starts an enumeration. RESOURCE_GLOBALNET: the children of `container` (NULL: the top
// level); RESOURCE_CONNECTED and RESOURCE_REMEMBERED: the connected network drives. Returns
// NO_ERROR and the enumeration handle, or ERROR_NOT_CONTAINER for a container that has no
// children (a share), ERROR_BAD_NETPATH for an unknown server, ERROR_INVALID_PARAMETER.
DWORD WNetOpenEnumA(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA container, LPHANDLE enumeration);
// Fills `buffer` with as many NETRESOURCEA entries as fit (at most *count; (DWORD)-1: no
// limit), their texts at the buffer's end. NO_ERROR with *count set; ERROR_NO_MORE_ITEMS
// when all were returned; ERROR_MORE_DATA with *buffer_size = the size the next entry needs.
DWORD WNetEnumResourceA(HANDLE enumeration, LPDWORD count, LPVOID buffer, LPDWORD buffer_size);
// Ends an enumeration; ERROR_INVALID_HANDLE for an unknown handle.
DWORD WNetCloseEnum(HANDLE enumeration);
// The remote name of a connected drive ("X:"). NO_ERROR; ERROR_NOT_CONNECTED when the drive
// is not a network drive; ERROR_BAD_DEVICE for a name that is no drive; ERROR_MORE_DATA with
// *length = the characters needed (zero included).
DWORD WNetGetConnectionA(LPCSTR local_name, LPSTR remote_name, LPDWORD length);

#define WNetOpenEnum WNetOpenEnumA
#define WNetEnumResource WNetEnumResourceA
#define WNetGetConnection WNetGetConnectionA

namespace platform {

// The remote name ("\\server\share") drive `letter` is connected to, or "" when none; read
// by the path mapping to reach the share.
std::string NetworkDriveRemotePath(char letter);
// Connects (or with an empty remote path disconnects) a network drive, as "net use" would.
void ConnectNetworkDrive(char letter, const std::string& remote_path);

}  // namespace platform
