// Extended MAPI data: property types and tags, structures, flags and result codes, as the
// published MAPI reference defines them. LONG and ULONG are 32 bits in every structure.
#pragma once

#include "platform/com/ComBase.h"

// ---- Property tags --------------------------------------------------------------------
#define PROP_TYPE_MASK ((ULONG)0x0000FFFF)
// The low 16 bits: for PR_DISPLAY_NAME, 0x3001001E, this is 0x001E. The multi-value bit is part of
// the result.
#define PROP_TYPE(tag) ((ULONG)((tag) & PROP_TYPE_MASK))
// The cast comes before the shift so that a tag held in a signed variable does not drag its sign
// along: 0x80270102 gives 0x8027, not a negative number.
#define PROP_ID(tag) ((ULONG)(tag) >> 16)
// The type comes first, the ID second. Nothing is masked, so a type wider than 16 bits would spill
// into the ID.
#define PROP_TAG(type, id) ((ULONG)(((ULONG)(id) << 16) | (ULONG)(type)))
// Keeps the ID and replaces the type. Pass MV_FLAG within the new type when it has to survive, as
// AnsiTag in MapiCommon.cpp does.
#define CHANGE_PROP_TYPE(tag, type) ((ULONG)(((ULONG)(tag) & 0xFFFF0000) | (ULONG)(type)))
#define PROP_ID_NULL 0
#define PROP_ID_INVALID 0xFFFF
// Uses PT_NULL, which is defined further down; this works because a macro is expanded where it is
// used. The value is 0x00000001.
#define PR_NULL PROP_TAG(PT_NULL, PROP_ID_NULL)

// In a search this type matches by ID alone, as in PpropFindProp. It cannot be stored:
// ApplySetProps reports MAPI_E_INVALID_TYPE for it.
#define PT_UNSPECIFIED ((ULONG)0x0000)
#define PT_NULL ((ULONG)0x0001)
#define PT_I2 ((ULONG)0x0002)
// The aliases here and below equal their originals, so a switch over types can list just one name
// of each pair.
#define PT_SHORT PT_I2
#define PT_LONG ((ULONG)0x0003)
#define PT_I4 PT_LONG
#define PT_R4 ((ULONG)0x0004)
#define PT_FLOAT PT_R4
#define PT_DOUBLE ((ULONG)0x0005)
#define PT_R8 PT_DOUBLE
#define PT_CURRENCY ((ULONG)0x0006)
#define PT_APPTIME ((ULONG)0x0007)
// Marks a column whose value could not be returned; the reason is the SCODE in Value.err. The ID
// remains that of the requested property, so check the type before reading any other union member.
#define PT_ERROR ((ULONG)0x000A)
#define PT_BOOLEAN ((ULONG)0x000B)
// Has no value in a row and is reached through OpenProperty. GetPropsFrom leaves it out when no
// tags are given, and ApplySetProps refuses it.
#define PT_OBJECT ((ULONG)0x000D)
#define PT_I8 ((ULONG)0x0014)
#define PT_LONGLONG PT_I8
#define PT_STRING8 ((ULONG)0x001E)
#define PT_UNICODE ((ULONG)0x001F)
#define PT_SYSTIME ((ULONG)0x0040)
#define PT_CLSID ((ULONG)0x0048)
#define PT_BINARY ((ULONG)0x0102)
// A bit added to a single-value type: 0x1000 | 0x001E gives 0x101E. The value then lies in one of
// the MV members of the union as a count and a pointer.
#define MV_FLAG ((ULONG)0x1000)
#define PT_MV_I2 (MV_FLAG | PT_I2)
#define PT_MV_LONG (MV_FLAG | PT_LONG)
#define PT_MV_I8 (MV_FLAG | PT_I8)
#define PT_MV_STRING8 (MV_FLAG | PT_STRING8)
#define PT_MV_UNICODE (MV_FLAG | PT_UNICODE)
#define PT_MV_SYSTIME (MV_FLAG | PT_SYSTIME)
#define PT_MV_BINARY (MV_FLAG | PT_BINARY)
// Text is 8-bit in this header, whatever the build settings. The string tags below therefore carry
// PT_STRING8, and comparing one with a PT_UNICODE tag needs PROP_ID on both sides.
#define PT_TSTRING PT_STRING8
#define PT_MV_TSTRING PT_MV_STRING8

// Objects and stores
#define PR_ENTRYID PROP_TAG(PT_BINARY, 0x0FFF)
#define PR_OBJECT_TYPE PROP_TAG(PT_LONG, 0x0FFE)
#define PR_RECORD_KEY PROP_TAG(PT_BINARY, 0x0FF9)
#define PR_STORE_ENTRYID PROP_TAG(PT_BINARY, 0x0FFB)
#define PR_STORE_RECORD_KEY PROP_TAG(PT_BINARY, 0x0FFA)
#define PR_MAPPING_SIGNATURE PROP_TAG(PT_BINARY, 0x0FF8)
#define PR_ACCESS_LEVEL PROP_TAG(PT_LONG, 0x0FF7)
#define PR_INSTANCE_KEY PROP_TAG(PT_BINARY, 0x0FF6)
#define PR_ROW_TYPE PROP_TAG(PT_LONG, 0x0FF5)
#define PR_ACCESS PROP_TAG(PT_LONG, 0x0FF4)
#define PR_PARENT_ENTRYID PROP_TAG(PT_BINARY, 0x0E09)
#define PR_DISPLAY_NAME PROP_TAG(PT_STRING8, 0x3001)
#define PR_ADDRTYPE PROP_TAG(PT_STRING8, 0x3002)
#define PR_EMAIL_ADDRESS PROP_TAG(PT_STRING8, 0x3003)
#define PR_COMMENT PROP_TAG(PT_STRING8, 0x3004)
#define PR_DEPTH PROP_TAG(PT_LONG, 0x3005)
#define PR_PROVIDER_DISPLAY PROP_TAG(PT_STRING8, 0x3006)
#define PR_CREATION_TIME PROP_TAG(PT_SYSTIME, 0x3007)
#define PR_LAST_MODIFICATION_TIME PROP_TAG(PT_SYSTIME, 0x3008)
#define PR_RESOURCE_FLAGS PROP_TAG(PT_LONG, 0x3009)
#define PR_PROVIDER_DLL_NAME PROP_TAG(PT_STRING8, 0x300A)
#define PR_PROVIDER_UID PROP_TAG(PT_BINARY, 0x300C)
#define PR_STATUS_CODE PROP_TAG(PT_LONG, 0x3E04)
#define PR_RESOURCE_TYPE PROP_TAG(PT_LONG, 0x3E03)
#define PR_DEFAULT_STORE PROP_TAG(PT_BOOLEAN, 0x3400)
#define PR_STORE_SUPPORT_MASK PROP_TAG(PT_LONG, 0x340D)
#define PR_STORE_STATE PROP_TAG(PT_LONG, 0x340E)
#define PR_MDB_PROVIDER PROP_TAG(PT_BINARY, 0x3414)
#define PR_IPM_SUBTREE_ENTRYID PROP_TAG(PT_BINARY, 0x35E0)
#define PR_IPM_OUTBOX_ENTRYID PROP_TAG(PT_BINARY, 0x35E2)
#define PR_IPM_WASTEBASKET_ENTRYID PROP_TAG(PT_BINARY, 0x35E3)
#define PR_IPM_SENTMAIL_ENTRYID PROP_TAG(PT_BINARY, 0x35E4)
#define PR_VIEWS_ENTRYID PROP_TAG(PT_BINARY, 0x35E5)
#define PR_COMMON_VIEWS_ENTRYID PROP_TAG(PT_BINARY, 0x35E6)
#define PR_FINDER_ENTRYID PROP_TAG(PT_BINARY, 0x35E7)
#define PR_SERVICE_UID PROP_TAG(PT_BINARY, 0x3D0C)
#define PR_SERVICE_NAME PROP_TAG(PT_STRING8, 0x3D09)
#define PR_PST_PATH PROP_TAG(PT_STRING8, 0x6700)
#define PR_DEFAULT_PROFILE PROP_TAG(PT_BOOLEAN, 0x3D04)
#define PR_DISPLAY_TYPE PROP_TAG(PT_LONG, 0x3900)

// Folders
#define PR_FOLDER_TYPE PROP_TAG(PT_LONG, 0x3601)
#define PR_CONTENT_COUNT PROP_TAG(PT_LONG, 0x3602)
#define PR_CONTENT_UNREAD PROP_TAG(PT_LONG, 0x3603)
#define PR_SUBFOLDERS PROP_TAG(PT_BOOLEAN, 0x360A)
#define PR_CONTAINER_CLASS PROP_TAG(PT_STRING8, 0x3613)
#define PR_FOLDER_CHILD_COUNT PROP_TAG(PT_LONG, 0x6638)

// Messages
#define PR_MESSAGE_CLASS PROP_TAG(PT_STRING8, 0x001A)
#define PR_IMPORTANCE PROP_TAG(PT_LONG, 0x0017)
#define PR_PRIORITY PROP_TAG(PT_LONG, 0x0026)
#define PR_SENSITIVITY PROP_TAG(PT_LONG, 0x0036)
#define PR_SUBJECT PROP_TAG(PT_STRING8, 0x0037)
#define PR_CLIENT_SUBMIT_TIME PROP_TAG(PT_SYSTIME, 0x0039)
#define PR_SENT_REPRESENTING_NAME PROP_TAG(PT_STRING8, 0x0042)
#define PR_SENT_REPRESENTING_EMAIL_ADDRESS PROP_TAG(PT_STRING8, 0x0065)
#define PR_TRANSPORT_MESSAGE_HEADERS PROP_TAG(PT_STRING8, 0x007D)
#define PR_DISPLAY_TO PROP_TAG(PT_STRING8, 0x0E04)
#define PR_DISPLAY_CC PROP_TAG(PT_STRING8, 0x0E03)
#define PR_DISPLAY_BCC PROP_TAG(PT_STRING8, 0x0E02)
#define PR_MESSAGE_DELIVERY_TIME PROP_TAG(PT_SYSTIME, 0x0E06)
// A combination of the MSGFLAG_ bits below, to be tested with & and not with ==.
#define PR_MESSAGE_FLAGS PROP_TAG(PT_LONG, 0x0E07)
#define PR_MESSAGE_SIZE PROP_TAG(PT_LONG, 0x0E08)
#define PR_HASATTACH PROP_TAG(PT_BOOLEAN, 0x0E1B)
#define PR_NORMALIZED_SUBJECT PROP_TAG(PT_STRING8, 0x0E1D)
#define PR_RTF_IN_SYNC PROP_TAG(PT_BOOLEAN, 0x0E1F)
#define PR_SENDER_ENTRYID PROP_TAG(PT_BINARY, 0x0C19)
#define PR_SENDER_NAME PROP_TAG(PT_STRING8, 0x0C1A)
#define PR_SENDER_ADDRTYPE PROP_TAG(PT_STRING8, 0x0C1E)
#define PR_SENDER_EMAIL_ADDRESS PROP_TAG(PT_STRING8, 0x0C1F)
// Takes MAPI_TO, MAPI_CC or MAPI_BCC.
#define PR_RECIPIENT_TYPE PROP_TAG(PT_LONG, 0x0C15)
#define PR_BODY PROP_TAG(PT_STRING8, 0x1000)
#define PR_INTERNET_MESSAGE_ID PROP_TAG(PT_STRING8, 0x1035)
// Holds compressed bytes, not RTF text; WrapCompressedRTFStream gives the readable form.
#define PR_RTF_COMPRESSED PROP_TAG(PT_BINARY, 0x1009)
#define PR_LAST_VERB_EXECUTED PROP_TAG(PT_LONG, 0x1081)
#define PR_ROWID PROP_TAG(PT_LONG, 0x3000)
#define PR_SEARCH_KEY PROP_TAG(PT_BINARY, 0x300B)

// Attachments
#define PR_ATTACH_SIZE PROP_TAG(PT_LONG, 0x0E20)
// The number that OpenAttach and DeleteAttach of the message take.
#define PR_ATTACH_NUM PROP_TAG(PT_LONG, 0x0E21)
// Shares ID 0x3701 with PR_ATTACH_DATA_OBJ; only the type differs, 0x37010102 against 0x3701000D.
// Code that compares IDs, such as AsksForAny, sees one property, and a map keyed by ID has room
// for one of the two.
#define PR_ATTACH_DATA_BIN PROP_TAG(PT_BINARY, 0x3701)
#define PR_ATTACH_DATA_OBJ PROP_TAG(PT_OBJECT, 0x3701)
#define PR_ATTACH_EXTENSION PROP_TAG(PT_STRING8, 0x3703)
#define PR_ATTACH_FILENAME PROP_TAG(PT_STRING8, 0x3704)
#define PR_ATTACH_METHOD PROP_TAG(PT_LONG, 0x3705)
#define PR_ATTACH_LONG_FILENAME PROP_TAG(PT_STRING8, 0x3707)
#define PR_RENDERING_POSITION PROP_TAG(PT_LONG, 0x370B)
#define PR_ATTACH_MIME_TAG PROP_TAG(PT_STRING8, 0x370E)

// Directory
#define PR_EMS_AB_PROXY_ADDRESSES PROP_TAG(PT_MV_STRING8, 0x800F)
// MAPI uses the IDs from 0x8000 up for named properties in stores, so this ID has its meaning on
// address book objects and may be something else on a message.
#define PR_EMS_AB_ASSOC_NT_ACCOUNT PROP_TAG(PT_BINARY, 0x8027)

// Display tables
#define PR_CONTROL_TYPE PROP_TAG(PT_LONG, 0x3F02)
#define PR_DELTAX PROP_TAG(PT_LONG, 0x3F03)
#define PR_DELTAY PROP_TAG(PT_LONG, 0x3F04)
#define PR_XPOS PROP_TAG(PT_LONG, 0x3F05)
#define PR_YPOS PROP_TAG(PT_LONG, 0x3F06)

// ---- Values ---------------------------------------------------------------------------
#define MSGFLAG_READ 0x00000001
// These values are single bits and may be combined: a read message that is still unsent has
// 0x00000001 | 0x00000008 = 0x00000009.
#define MSGFLAG_UNMODIFIED 0x00000002
#define MSGFLAG_SUBMIT 0x00000004
#define MSGFLAG_UNSENT 0x00000008
#define MSGFLAG_HASATTACH 0x00000010
#define MSGFLAG_FROMME 0x00000020
#define MSGFLAG_ASSOCIATED 0x00000040

// Consecutive numbers, not bits: MAPI_BCC is 3, which equals MAPI_TO | MAPI_CC. Compare with ==.
#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define NO_ATTACHMENT 0
// With this method the content is in PR_ATTACH_DATA_BIN; an embedded message is reached through
// PR_ATTACH_DATA_OBJ instead. The methods are plain numbers and must be compared with ==.
#define ATTACH_BY_VALUE 1
#define ATTACH_BY_REFERENCE 2
#define ATTACH_BY_REF_RESOLVE 3
#define ATTACH_BY_REF_ONLY 4
#define ATTACH_EMBEDDED_MSG 5
#define ATTACH_OLE 6

// Object types, as OpenEntry returns them in *lpulObjType. Despite the hexadecimal form they are
// not bits: MAPI_FOLDER is 3, the same as MAPI_STORE | MAPI_ADDRBOOK.
#define MAPI_STORE 0x00000001
#define MAPI_ADDRBOOK 0x00000002
#define MAPI_FOLDER 0x00000003
#define MAPI_ABCONT 0x00000004
#define MAPI_MESSAGE 0x00000005
#define MAPI_MAILUSER 0x00000006
#define MAPI_ATTACH 0x00000007
#define MAPI_DISTLIST 0x00000008
#define MAPI_PROFSECT 0x00000009
#define MAPI_STATUS 0x0000000A
#define MAPI_SESSION 0x0000000B

// The root type is zero, so a folder type cannot be tested for truth to learn whether it was set.
#define FOLDER_ROOT 0x00000000
#define FOLDER_GENERIC 0x00000001
#define FOLDER_SEARCH 0x00000002

#define DT_MAILUSER 0
#define DT_DISTLIST 1
#define DT_REMOTE_MAILUSER 6
#define DT_FOLDER 0x01000000

#define MAPI_SUBSYSTEM 39
#define MAPI_SPOOLER 40
#define MAPI_AB 41
#define MAPI_STORE_PROVIDER 33
#define MAPI_AB_PROVIDER 34
#define MAPI_TRANSPORT_PROVIDER 35

#define DTCT_PAGE 8

// Bits of PR_STORE_SUPPORT_MASK, by which a store tells its clients what it can do.
#define STORE_ENTRYID_UNIQUE 0x00000001
#define STORE_READONLY 0x00000002
#define STORE_SEARCH_OK 0x00000004
#define STORE_MODIFY_OK 0x00000008
#define STORE_CREATE_OK 0x00000010
#define STORE_ATTACH_OK 0x00000020
#define STORE_OLE_OK 0x00000040
#define STORE_SUBMIT_OK 0x00000080
#define STORE_NOTIFY_OK 0x00000100
#define STORE_MV_PROPS_OK 0x00000200
#define STORE_CATEGORIZE_OK 0x00000400
#define STORE_RTF_OK 0x00000800
#define STORE_RESTRICTION_OK 0x00001000
#define STORE_SORT_OK 0x00002000
#define STORE_UNCOMPRESSED_RTF 0x00008000

// Used in two ways: combined as the mask given to Advise, and one at a time in
// NOTIFICATION.ulEventType. Created and deleted objects together are 0x4 | 0x8 = 0xC.
#define fnevCriticalError 0x00000001
#define fnevNewMail 0x00000002
#define fnevObjectCreated 0x00000004
#define fnevObjectDeleted 0x00000008
#define fnevObjectModified 0x00000010
#define fnevObjectMoved 0x00000020
#define fnevObjectCopied 0x00000040
#define fnevSearchComplete 0x00000080
#define fnevTableModified 0x00000100

// ---- Flags of calls -------------------------------------------------------------------
#define MAPI_MULTITHREAD_NOTIFICATIONS 0x00000001
#define MAPI_NO_COINIT 0x00000008

// Flag values are unique within one call's set, not across calls: 0x00000001 is MAPI_LOGON_UI
// here, and also MAPI_MODIFY, MDB_NO_DIALOG and MESSAGE_MOVE below. A flag passed to the wrong
// call is silently read as another one.
#define MAPI_LOGON_UI 0x00000001
#define MAPI_NEW_SESSION 0x00000002
#define MAPI_ALLOW_OTHERS 0x00000008
#define MAPI_EXPLICIT_PROFILE 0x00000010
#define MAPI_USE_DEFAULT 0x00000040
#define MAPI_EXTENDED 0x00000020
#define MAPI_FORCE_DOWNLOAD 0x00001000
#define MAPI_SERVICE_UI_ALWAYS 0x00002000
#define MAPI_NO_MAIL 0x00008000
// Occupies the top bit, so keep flags in an unsigned type. ErrorState::LastError answers it with
// MAPI_E_BAD_CHARWIDTH.
#define MAPI_UNICODE 0x80000000

#define MAPI_MODIFY 0x00000001
#define MAPI_CREATE 0x00000002
// Access bits as found in property values, not request flags. MAPI_ACCESS_READ has the value of
// MAPI_CREATE, so passing it to an open call would ask for creation.
#define MAPI_ACCESS_MODIFY 0x00000001
#define MAPI_ACCESS_READ 0x00000002
#define MAPI_DEFERRED_ERRORS 0x00000008
#define MAPI_BEST_ACCESS 0x00000010
#define MAPI_ASSOCIATED 0x00000040

#define MDB_NO_DIALOG 0x00000001
#define MDB_WRITE 0x00000004
#define MDB_TEMPORARY 0x00000020
#define MDB_NO_MAIL 0x00000080

#define AB_NO_DIALOG 0x00000001

// The KEEP_OPEN flags and FORCE_SAVE go to SaveChanges; the first two say with which access the
// object stays usable after the save.
#define KEEP_OPEN_READONLY 0x00000001
#define KEEP_OPEN_READWRITE 0x00000002
#define FORCE_SAVE 0x00000004

#define OPEN_IF_EXISTS 0x00000001

#define DEL_MESSAGES 0x00000008
#define FOLDER_DIALOG 0x00000002
#define DEL_FOLDERS 0x00000004
#define DEL_ASSOCIATED 0x00000008

// Turns CopyMessages into a move; without it the source messages stay.
#define MESSAGE_MOVE 0x00000001
#define MESSAGE_DIALOG 0x00000002

#define MAPI_DIALOG 0x00000008
#define SUPPRESS_RECEIPT 0x00000001
#define CLEAR_READ_FLAG 0x00000004
#define GENERATE_RECEIPT_ONLY 0x00000010
#define CLEAR_RU_FLAG 0x00000020
#define CLEAR_NRN_PENDING 0x00000040

// In MAPI, ModifyRecipients takes one of these three, and zero means that the given list replaces
// all recipients.
#define MODRECIP_ADD 0x00000002
#define MODRECIP_MODIFY 0x00000004
#define MODRECIP_REMOVE 0x00000008

// For hierarchy tables: rows come from all levels below the container and not just its direct
// children, with PR_DEPTH telling the level.
#define CONVENIENT_DEPTH 0x00000001
#define SHOW_SOFT_DELETES 0x00000002

#define TBL_ASYNC 0x00000001
#define TBL_BATCH 0x00000002
// Same value as TBL_ASYNC but meant for QueryRows, where it leaves the cursor where it was before
// the read.
#define TBL_NOADVANCE 0x00000001

#define MAPI_INIT_VERSION 0
#define MAPI_ERROR_VERSION 0

// ---- Result codes ---------------------------------------------------------------------
#define MAKE_MAPI_E(err) ((SCODE)MAKE_SCODE(1, FACILITY_ITF, (err)))
// The severity bit is 0, so FAILED() is false: 0x380 gives 0x00040380. The error form sets the top
// bit, and 0x10F gives 0x8004010F.
#define MAKE_MAPI_W(warn) ((SCODE)MAKE_SCODE(0, FACILITY_ITF, (warn)))

#define SUCCESS_SUCCESS 0
// This and the next four are plain COM codes under MAPI names, so a test for E_FAIL or
// E_INVALIDARG also catches the MAPI name.
#define MAPI_E_CALL_FAILED E_FAIL
#define MAPI_E_NOT_ENOUGH_MEMORY E_OUTOFMEMORY
#define MAPI_E_INVALID_PARAMETER E_INVALIDARG
#define MAPI_E_INTERFACE_NOT_SUPPORTED E_NOINTERFACE
#define MAPI_E_NO_ACCESS E_ACCESSDENIED
#define MAPI_E_NO_SUPPORT MAKE_MAPI_E(0x102)
#define MAPI_E_BAD_CHARWIDTH MAKE_MAPI_E(0x103)
#define MAPI_E_STRING_TOO_LONG MAKE_MAPI_E(0x105)
#define MAPI_E_UNKNOWN_FLAGS MAKE_MAPI_E(0x106)
#define MAPI_E_INVALID_ENTRYID MAKE_MAPI_E(0x107)
#define MAPI_E_INVALID_OBJECT MAKE_MAPI_E(0x108)
#define MAPI_E_OBJECT_CHANGED MAKE_MAPI_E(0x109)
#define MAPI_E_OBJECT_DELETED MAKE_MAPI_E(0x10A)
#define MAPI_E_BUSY MAKE_MAPI_E(0x10B)
#define MAPI_E_NOT_ENOUGH_DISK MAKE_MAPI_E(0x10D)
#define MAPI_E_NOT_ENOUGH_RESOURCES MAKE_MAPI_E(0x10E)
#define MAPI_E_NOT_FOUND MAKE_MAPI_E(0x10F)
#define MAPI_E_VERSION MAKE_MAPI_E(0x110)
#define MAPI_E_LOGON_FAILED MAKE_MAPI_E(0x111)
#define MAPI_E_SESSION_LIMIT MAKE_MAPI_E(0x112)
#define MAPI_E_USER_CANCEL MAKE_MAPI_E(0x113)
#define MAPI_E_UNABLE_TO_ABORT MAKE_MAPI_E(0x114)
#define MAPI_E_NETWORK_ERROR MAKE_MAPI_E(0x115)
#define MAPI_E_DISK_ERROR MAKE_MAPI_E(0x116)
#define MAPI_E_TOO_COMPLEX MAKE_MAPI_E(0x117)
#define MAPI_E_BAD_COLUMN MAKE_MAPI_E(0x118)
#define MAPI_E_EXTENDED_ERROR MAKE_MAPI_E(0x119)
// Reported for a single property in a problem array; ApplySetProps itself still returns S_OK.
#define MAPI_E_COMPUTED MAKE_MAPI_E(0x11A)
#define MAPI_E_CORRUPT_DATA MAKE_MAPI_E(0x11B)
#define MAPI_E_UNCONFIGURED MAKE_MAPI_E(0x11C)
#define MAPI_E_FAILONEPROVIDER MAKE_MAPI_E(0x11D)
#define MAPI_E_NOT_INITIALIZED MAKE_MAPI_E(0x605)
#define MAPI_E_CORRUPT_STORE MAKE_MAPI_E(0x600)
#define MAPI_E_NOT_IN_QUEUE MAKE_MAPI_E(0x601)
#define MAPI_E_NO_SUPPRESS MAKE_MAPI_E(0x602)
#define MAPI_E_COLLISION MAKE_MAPI_E(0x604)
#define MAPI_E_NOT_INITIALIZED_ MAPI_E_NOT_INITIALIZED
#define MAPI_E_NON_STANDARD MAKE_MAPI_E(0x606)
#define MAPI_E_NO_RECIPIENTS MAKE_MAPI_E(0x607)
#define MAPI_E_SUBMITTED MAKE_MAPI_E(0x608)
#define MAPI_E_HAS_FOLDERS MAKE_MAPI_E(0x609)
#define MAPI_E_HAS_MESSAGES MAKE_MAPI_E(0x60A)
#define MAPI_E_FOLDER_CYCLE MAKE_MAPI_E(0x60B)
#define MAPI_E_INVALID_TYPE MAKE_MAPI_E(0x302)
#define MAPI_E_INVALID_BOOKMARK MAKE_MAPI_E(0x405)
#define MAPI_E_TABLE_EMPTY MAKE_MAPI_E(0x402)
#define MAPI_E_TABLE_TOO_BIG MAKE_MAPI_E(0x403)
#define MAPI_E_UNABLE_TO_COMPLETE MAKE_MAPI_E(0x400)
#define MAPI_E_TIMEOUT MAKE_MAPI_E(0x401)
#define MAPI_E_AMBIGUOUS_RECIP MAKE_MAPI_E(0x700)

#define MAPI_W_NO_SERVICE MAKE_MAPI_W(0x203)
// The call succeeded, but at least one column came back as PT_ERROR. Check each property's type
// before using its value.
#define MAPI_W_ERRORS_RETURNED MAKE_MAPI_W(0x380)
#define MAPI_W_POSITION_CHANGED MAKE_MAPI_W(0x481)
#define MAPI_W_APPROX_COUNT MAKE_MAPI_W(0x482)
// Also a success code: some of the items were handled and some were not, which a check with
// FAILED() alone does not show.
#define MAPI_W_PARTIAL_COMPLETION MAKE_MAPI_W(0x680)

// ---- Structures -----------------------------------------------------------------------
typedef struct _MAPIUID {
  // Raw bytes without alignment needs; compare all 16 with memcmp.
  BYTE ab[16];
} MAPIUID, *LPMAPIUID;

// The header of a variable-length block: ab[1] marks where the rest begins. The real length
// travels beside the pointer, as in cbEntryID, and sizeof(ENTRYID) says nothing about it.
typedef struct _ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
} ENTRYID, *LPENTRYID;

// A count in bytes and a pointer, with no terminator; zero bytes may occur within the data.
// Copying the structure copies just the pointer. BinOf makes an owned copy and turns a null lpb
// into an empty string.
typedef struct _SBinary {
  ULONG cb;
  LPBYTE lpb;
} SBinary, *LPSBinary;

typedef struct _SBinaryArray {
  ULONG cValues;
  // The same structure serves as ENTRYLIST, the list of message entry IDs that CopyMessages,
  // DeleteMessages and SetReadFlags take.
  SBinary* lpbin;
} SBinaryArray, ENTRYLIST, *LPENTRYLIST;

// In this and the following array types cValues counts elements, not bytes.
typedef struct _SShortArray { ULONG cValues; SHORT* lpi; } SShortArray;
typedef struct _SLongArray { ULONG cValues; LONG* lpl; } SLongArray;
typedef struct _SLargeIntegerArray { ULONG cValues; LARGE_INTEGER* lpli; } SLargeIntegerArray;
typedef struct _SDateTimeArray { ULONG cValues; FILETIME* lpft; } SDateTimeArray;
typedef struct _SStringArray { ULONG cValues; LPSTR* lppszA; } SStringArray;
typedef struct _SWStringArray { ULONG cValues; LPWSTR* lppszW; } SWStringArray;
typedef struct _SGuidArray { ULONG cValues; GUID* lpguid; } SGuidArray;
typedef struct _SDoubleArray { ULONG cValues; double* lpdbl; } SDoubleArray;

// Nothing in the union tells which member is set; the type part of the tag beside it does. Reading
// another member gives meaningless bits or a bad pointer.
typedef union _PV {
  SHORT i;
  LONG l;
  ULONG ul;
  float flt;
  double dbl;
  // Booleans are 16 bits wide. Reading one through l or ul would take in two more bytes that may
  // never have been set.
  USHORT b;
  LARGE_INTEGER li;
  LPSTR lpszA;
  LPWSTR lpszW;
  FILETIME ft;
  LPGUID lpguid;
  SBinary bin;
  SShortArray MVi;
  SLongArray MVl;
  SLargeIntegerArray MVli;
  SDateTimeArray MVft;
  SStringArray MVszA;
  SWStringArray MVszW;
  SBinaryArray MVbin;
  SGuidArray MVguid;
  SDoubleArray MVdbl;
  SCODE err;
  LONG x;
} __UPV;

typedef struct _SPropValue {
  ULONG ulPropTag;
  // Fills the four bytes after the tag so that Value begins at offset 8, which its 8-byte members
  // need.
  ULONG dwAlignPad;
  union _PV Value;
} SPropValue, *LPSPropValue;

// Variable length: aulPropTag[1] stands for cValues entries. Three tags need 4 + 3 * 4 = 16 bytes,
// as CbNewSPropTagArray computes.
typedef struct _SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
} SPropTagArray, *LPSPropTagArray;

// Size in bytes of a tag array of n tags (for MAPIAllocateBuffer).
#define CbNewSPropTagArray(n) (offsetof(SPropTagArray, aulPropTag) + (n) * sizeof(ULONG))
// Declares a variable with room for n tags without allocating. Its type is a separate structure
// with the same layout, so passing it to a call takes a cast to LPSPropTagArray.
#define SizedSPropTagArray(n, name) \
  struct _SPropTagArray_##name {     \
    ULONG cValues;                   \
    ULONG aulPropTag[n];             \
  } name

typedef struct _SPropProblem {
  // The position in the array the caller passed in, not in the problem array, so the failed value
  // can be found even if a tag occurs twice.
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
} SPropProblem;

typedef struct _SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
} SPropProblemArray, *LPSPropProblemArray;

// Has the same layout as ADRENTRY: a padding field, a count and a pointer to properties. This lets
// table rows and address list entries be treated alike.
typedef struct _SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
} SRow, *LPSRow;

// Each row's lpProps is a separate block in MAPI, so freeing the set with MAPIFreeBuffer alone
// would leak the rows; use FreeProws.
typedef struct _SRowSet {
  ULONG cRows;
  SRow aRow[1];
} SRowSet, *LPSRowSet;
// offsetof includes the padding before the first row. With 8-byte pointers two rows take 8 + 2 *
// 16 = 40 bytes, and adding up the sizes of the fields would come out too small.
#define CbNewSRowSet(n) (offsetof(SRowSet, aRow) + (n) * sizeof(SRow))

typedef struct _ADRENTRY {
  ULONG ulReserved1;
  ULONG cValues;
  LPSPropValue rgPropVals;
} ADRENTRY, *LPADRENTRY;

// As with a row set, the property arrays of the entries are separate blocks; FreePadrlist releases
// them with the list.
typedef struct _ADRLIST {
  ULONG cEntries;
  ADRENTRY aEntries[1];
} ADRLIST, *LPADRLIST;
#define CbNewADRLIST(n) (offsetof(ADRLIST, aEntries) + (n) * sizeof(ADRENTRY))

// Filled by ErrorState::LastError, which chains both strings to this block: free the structure,
// never the strings on their own.
typedef struct _MAPIERROR {
  ULONG ulVersion;
  LPSTR lpszError;
  LPSTR lpszComponent;
  ULONG ulLowLevelError;
  ULONG ulContext;
} MAPIERROR, *LPMAPIERROR;

// Sort orders
#define TABLE_SORT_ASCEND 0x00000000
#define TABLE_SORT_DESCEND 0x00000001
#define TABLE_SORT_COMBINE 0x00000002

typedef struct _SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;
} SSortOrder;

// The keys in aSort apply in order, the first being the most significant. In MAPI the first
// cCategories keys form groups, so cExpanded <= cCategories <= cSorts must hold.
typedef struct _SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
} SSortOrderSet, *LPSSortOrderSet;
// The three counts take 12 bytes and each key 8, so two keys need 28.
#define CbNewSSortOrderSet(n) (offsetof(SSortOrderSet, aSort) + (n) * sizeof(SSortOrder))

// Restrictions
#define RES_AND 0x00000000
#define RES_OR 0x00000001
#define RES_NOT 0x00000002
#define RES_CONTENT 0x00000003
#define RES_PROPERTY 0x00000004
#define RES_COMPAREPROPS 0x00000005
#define RES_BITMASK 0x00000006
#define RES_SIZE 0x00000007
#define RES_EXIST 0x00000008
#define RES_SUBRESTRICTION 0x00000009

// The property's value is the left operand: RELOP_LT matches rows whose value is less than the
// given one.
#define RELOP_LT 0
#define RELOP_LE 1
#define RELOP_GT 2
#define RELOP_GE 3
#define RELOP_EQ 4
#define RELOP_NE 5
#define RELOP_RE 6

// The low half holds one kind of match and the high half holds bits to add: FL_SUBSTRING |
// FL_IGNORECASE is 0x00010001. FL_FULLSTRING is zero, so test for it by comparing the low half
// with 0.
#define FL_FULLSTRING 0x00000000
#define FL_SUBSTRING 0x00000001
#define FL_PREFIX 0x00000002
#define FL_IGNORECASE 0x00010000
#define FL_IGNORENONSPACE 0x00020000
#define FL_LOOSE 0x00040000

// Applies to the value ANDed with ulMask: BMR_EQZ matches when the result is zero. On
// PR_MESSAGE_FLAGS with MSGFLAG_READ it finds the unread messages.
#define BMR_EQZ 0
#define BMR_NEZ 1

// Declared ahead because the node types below point back to it; a restriction is a tree.
struct _SRestriction;
// lpRes points to an array of cRes nodes lying side by side, not to an array of pointers. The same
// holds for OR, while NOT has a single child.
typedef struct _SAndRestriction { ULONG cRes; struct _SRestriction* lpRes; } SAndRestriction;
typedef struct _SOrRestriction { ULONG cRes; struct _SRestriction* lpRes; } SOrRestriction;
typedef struct _SNotRestriction { ULONG ulReserved; struct _SRestriction* lpRes; } SNotRestriction;
// Has two tags: ulPropTag names the column to test, and the tag within lpProp says how to read the
// value it is compared with.
typedef struct _SContentRestriction { ULONG ulFuzzyLevel; ULONG ulPropTag; LPSPropValue lpProp; } SContentRestriction;
typedef struct _SBitMaskRestriction { ULONG relBMR; ULONG ulPropTag; ULONG ulMask; } SBitMaskRestriction;
typedef struct _SPropertyRestriction { ULONG relop; ULONG ulPropTag; LPSPropValue lpProp; } SPropertyRestriction;
typedef struct _SComparePropsRestriction { ULONG relop; ULONG ulPropTag1; ULONG ulPropTag2; } SComparePropsRestriction;
typedef struct _SSizeRestriction { ULONG relop; ULONG ulPropTag; ULONG cb; } SSizeRestriction;
// The tag is the middle field, between two reserved ones, so a positional initializer must begin
// with a placeholder.
typedef struct _SExistRestriction { ULONG ulReserved1; ULONG ulPropTag; ULONG ulReserved2; } SExistRestriction;
typedef struct _SSubRestriction { ULONG ulSubObject; struct _SRestriction* lpRes; } SSubRestriction;

typedef struct _SRestriction {
  // One of the RES_ codes; it selects the member of res that is valid. Set both together.
  ULONG rt;
  union {
    SComparePropsRestriction resCompareProps;
    SAndRestriction resAnd;
    SOrRestriction resOr;
    SNotRestriction resNot;
    SContentRestriction resContent;
    SPropertyRestriction resProperty;
    SBitMaskRestriction resBitMask;
    SSizeRestriction resSize;
    SExistRestriction resExist;
    SSubRestriction resSub;
  } res;
} SRestriction, *LPSRestriction;

// Table positions
typedef ULONG BOOKMARK;
#define BOOKMARK_BEGINNING ((BOOKMARK)0)
#define BOOKMARK_CURRENT ((BOOKMARK)1)
// Lies behind the last row, so reading forward from here finds nothing; seek with a negative count
// to reach the last rows.
#define BOOKMARK_END ((BOOKMARK)2)

#define DIR_BACKWARD 0x00000001

// Notifications (records; delivery comes with the change log)
typedef struct _NEWMAIL_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG ulFlags;
  LPSTR lpszMessageClass;
  ULONG ulMessageFlags;
} NEWMAIL_NOTIFICATION;

// The old IDs matter for moves and copies, where they name the place the object came from. Each
// pointer goes with the count before it.
typedef struct _OBJECT_NOTIFICATION {
  ULONG cbEntryID;
  LPENTRYID lpEntryID;
  ULONG ulObjType;
  ULONG cbParentID;
  LPENTRYID lpParentID;
  ULONG cbOldID;
  LPENTRYID lpOldID;
  ULONG cbOldParentID;
  LPENTRYID lpOldParentID;
  LPSPropTagArray lpPropTagArray;
} OBJECT_NOTIFICATION;

typedef struct _NOTIFICATION {
  // A single fnev value, not a mask. It decides which member of info may be read: newmail for
  // fnevNewMail, obj for the object events.
  ULONG ulEventType;
  ULONG ulAlignPad;
  union {
    NEWMAIL_NOTIFICATION newmail;
    OBJECT_NOTIFICATION obj;
  } info;
} NOTIFICATION, *LPNOTIFICATION;

// Address book dialog parameters (IAddrBook::Address).
typedef struct _ADRPARM {
  ULONG cbABContEntryID;
  LPENTRYID lpABContEntryID;
  ULONG ulFlags;
  LPVOID lpReserved;
  ULONG ulHelpContext;
  LPSTR lpszHelpFileName;
  LPVOID lpfnABSDI;
  LPVOID lpfnDismiss;
  LPVOID lpvDismissContext;
  LPSTR lpszCaption;
  LPSTR lpszNewEntryTitle;
  LPSTR lpszDestWellsTitle;
  // The number of entries in both lppszDestTitles and lpulDestComps, which run in parallel: one
  // title and one recipient type for each field. nDestFieldFocus is a zero-based index into them.
  ULONG cDestFields;
  ULONG nDestFieldFocus;
  LPSTR* lppszDestTitles;
  ULONG* lpulDestComps;
  LPSRestriction lpContRestriction;
  LPSRestriction lpHierRestriction;
} ADRPARM, *LPADRPARM;

#define DIALOG_MODAL 0x00000001
#define DIALOG_SDI 0x00000002
#define DIALOG_OPTIONS 0x00000004
#define ADDRESS_ONE 0x00000008
#define AB_SELECTONLY 0x00000010
#define AB_RESOLVE 0x00000020
#define MAPI_AMBIGUOUS 0x00000001  // ResolveName: leave ambiguous entries for the caller

// Passed to MAPIInitialize through an untyped pointer, so the compiler cannot catch a wrong
// structure. ulVersion takes MAPI_INIT_VERSION, and ulFlags takes flags such as MAPI_NO_COINIT.
typedef struct _MAPIINIT_0 {
  ULONG ulVersion;
  ULONG ulFlags;
} MAPIINIT_0, *LPMAPIINIT_0;
