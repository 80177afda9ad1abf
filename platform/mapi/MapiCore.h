// Extended MAPI as the system calls it: the interfaces of sessions, message stores, folders,
// messages, attachments and tables, and the global MAPI functions. Stores are SQLite
// databases under the machine root (platform/mapi/StoreDb.h); profiles live in the registry.
#pragma once

#include "platform/mapi/MapiDefs.h"

// ---- Interface identifiers ------------------------------------------------------------
extern const IID IID_IMAPIProp;
extern const IID IID_IMAPIContainer;
extern const IID IID_IMAPIFolder;
extern const IID IID_IMsgStore;
extern const IID IID_IMessage;
extern const IID IID_IAttachment;
extern const IID IID_IMAPITable;
extern const IID IID_IMAPISession;
extern const IID IID_IMAPIAdviseSink;
extern const IID IID_IMAPIProgress;
extern const IID IID_IAddrBook;
extern const IID IID_IMailUser;
extern const IID IID_IDistList;
extern const IID IID_IABContainer;
extern const IID IID_IMAPIStatus;
extern const IID IID_IProfAdmin;
extern const IID IID_IMsgServiceAdmin;

typedef const IID* LPCIID;

struct IMAPITable;
struct IMAPIFolder;
struct IMsgStore;
struct IMessage;
struct IAttach;
struct IAddrBook;
typedef IMAPITable* LPMAPITABLE;
typedef IMAPIFolder* LPMAPIFOLDER;
typedef IMsgStore* LPMDB;
typedef IMessage* LPMESSAGE;
typedef IAttach* LPATTACH;
typedef IAddrBook* LPADRBOOK;

// ---- Advise sinks and progress (implemented by callers) -------------------------------
struct IMAPIAdviseSink : public IUnknown {
  virtual ULONG OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) = 0;
};
typedef IMAPIAdviseSink* LPMAPIADVISESINK;

struct IMAPIProgress : public IUnknown {
  virtual HRESULT Progress(ULONG ulValue, ULONG ulCount, ULONG ulTotal) = 0;
  virtual HRESULT GetFlags(ULONG* lpulFlags) = 0;
  virtual HRESULT GetMax(ULONG* lpulMax) = 0;
  virtual HRESULT GetMin(ULONG* lpulMin) = 0;
  virtual HRESULT SetLimits(ULONG* lpulMin, ULONG* lpulMax, ULONG* lpulFlags) = 0;
};
typedef IMAPIProgress* LPMAPIPROGRESS;

// ---- Properties -----------------------------------------------------------------------
struct IMAPIProp : public IUnknown {
  // Details of the last failure of this object (MAPIAllocateBuffer; NULL when there are none).
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT SaveChanges(ULONG ulFlags) = 0;
  // NULL tags: every property. A listed tag the object lacks comes back as PT_ERROR with
  // MAPI_E_NOT_FOUND and the call returns MAPI_W_ERRORS_RETURNED.
  virtual HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                           LPSPropValue* lppPropArray) = 0;
  virtual HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) = 0;
  virtual HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags,
                               LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) = 0;
};
typedef IMAPIProp* LPMAPIPROP;

// ---- Tables ---------------------------------------------------------------------------
struct IMAPITable : public IUnknown {
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
  virtual HRESULT QueryColumns(ULONG ulFlags, LPSPropTagArray* lpPropTagArray) = 0;
  virtual HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
  virtual HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) = 0;
  virtual HRESULT QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) = 0;
  virtual HRESULT FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags) = 0;
  virtual HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) = 0;
  virtual HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) = 0;
  virtual HRESULT QuerySortOrder(LPSSortOrderSet* lppSortCriteria) = 0;
  // Reads up to lRowCount rows from the cursor and moves it on (backwards when negative).
  // Each row and the set are freed together with FreeProws.
  virtual HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;
};

// ---- Containers and folders -----------------------------------------------------------
struct IMAPIContainer : public IMAPIProp {
  virtual HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
};
typedef IMAPIContainer* LPMAPICONTAINER;

struct IMAPIFolder : public IMAPIContainer {
  virtual HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) = 0;
  // Copies or (MESSAGE_MOVE) moves the listed messages of this folder into lpDestFolder, which
  // may lie in another store. All or nothing: a failure leaves every message where it was.
  virtual HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder,
                               ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                                 ULONG ulFlags) = 0;
  virtual HRESULT CreateFolder(ULONG ulFolderType, LPSTR lpszFolderName, LPSTR lpszFolderComment,
                               LPCIID lpInterface, ULONG ulFlags, LPMAPIFOLDER* lppFolder) = 0;
  virtual HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam,
                               LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
  virtual HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
  virtual HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) = 0;
};

// ---- Message stores -------------------------------------------------------------------
struct IMsgStore : public IMAPIProp {
  virtual HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                         LPMAPIADVISESINK lpAdviseSink, ULONG* lpulConnection) = 0;
  virtual HRESULT Unadvise(ULONG ulConnection) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                  LPENTRYID lpEntryID2, ULONG ulFlags, ULONG* lpulResult) = 0;
  // NULL/empty entry ID opens the store's root folder.
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT GetReceiveFolder(LPSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID,
                                   LPENTRYID* lppEntryID, LPSTR* lppszExplicitClass) = 0;
  virtual HRESULT StoreLogoff(ULONG* lpulFlags) = 0;
};

// ---- Messages and attachments ---------------------------------------------------------
struct IMessage : public IMAPIProp {
  virtual HRESULT GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface, ULONG ulFlags, LPATTACH* lppAttach) = 0;
  virtual HRESULT CreateAttach(LPCIID lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum,
                               LPATTACH* lppAttach) = 0;
  virtual HRESULT DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                               ULONG ulFlags) = 0;
  virtual HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) = 0;
  virtual HRESULT SubmitMessage(ULONG ulFlags) = 0;
  virtual HRESULT SetReadFlag(ULONG ulFlags) = 0;
};

struct IAttach : public IMAPIProp {};

// ---- Sessions -------------------------------------------------------------------------
struct IMAPISession : public IUnknown {
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  virtual HRESULT GetMsgStoresTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT OpenMsgStore(ULONG_PTR ulUIParam, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                               ULONG ulFlags, LPMDB* lppMDB) = 0;
  virtual HRESULT OpenAddressBook(ULONG_PTR ulUIParam, LPCIID lpInterface, ULONG ulFlags, LPADRBOOK* lppAdrBook) = 0;
  virtual HRESULT GetStatusTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                  LPENTRYID lpEntryID2, ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT QueryIdentity(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT Logoff(ULONG_PTR ulUIParam, ULONG ulFlags, ULONG ulReserved) = 0;
};
typedef IMAPISession* LPMAPISESSION;

// ---- Address book ---------------------------------------------------------------------
// A person of the address book (or a one-off address): PR_DISPLAY_NAME, PR_ADDRTYPE,
// PR_EMAIL_ADDRESS, PR_EMS_AB_PROXY_ADDRESSES ("TYPE:address" texts), PR_EMS_AB_ASSOC_NT_ACCOUNT.
struct IMailUser : public IMAPIProp {};
typedef IMailUser* LPMAILUSER;

// A container: its hierarchy table lists sub-containers, its contents table people and lists.
struct IABContainer : public IMAPIContainer {};
typedef IABContainer* LPABCONT;

// A distribution list: its contents table lists its members.
struct IDistList : public IMAPIContainer {};
typedef IDistList* LPDISTLIST;

struct IAddrBook : public IMAPIProp {
  // No entry ID: the root container. Otherwise an IABContainer, IMailUser or IDistList; a
  // one-off entry ID opens as an IMailUser (the directory's entry when one has its address).
  virtual HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                            ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2,
                                  ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT CreateOneOff(LPSTR lpszName, LPSTR lpszAdrType, LPSTR lpszAddress, ULONG ulFlags,
                               ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  // Resolves the entries without PR_ENTRYID by display name or address (ignoring case):
  // MAPI_E_NOT_FOUND or MAPI_E_AMBIGUOUS_RECIP when one could not be resolved.
  virtual HRESULT ResolveName(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszNewEntryTitle, LPADRLIST lpAdrList) = 0;
  // The "Select Recipients" dialog, answered through the desktop driver: S_OK with the chosen
  // people in *lppAdrList (replacing what it held), or MAPI_E_USER_CANCEL.
  virtual HRESULT Address(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) = 0;
  virtual HRESULT GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
};

// ---- Profile administration -----------------------------------------------------------
struct IMsgServiceAdmin : public IUnknown {
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  // Rows of PR_SERVICE_UID, PR_SERVICE_NAME, PR_DISPLAY_NAME, PR_INSTANCE_KEY (default columns:
  // PR_SERVICE_UID only, as the system reads it).
  virtual HRESULT GetMsgServiceTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // Adds a service; only "MSPST MS" (personal folders) can be added (else MAPI_E_NOT_FOUND).
  virtual HRESULT CreateMsgService(LPSTR lpszService, LPSTR lpszDisplayName, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT DeleteMsgService(LPMAPIUID lpUID) = 0;
  // Gives a new personal folders service its PR_PST_PATH (a Windows path; the file is created as
  // a message store when missing) and PR_DISPLAY_NAME: it becomes a store of the profile.
  virtual HRESULT ConfigureMsgService(LPMAPIUID lpUID, ULONG_PTR ulUIParam, ULONG ulFlags, ULONG cValues,
                                      LPSPropValue lpProps) = 0;
};
typedef IMsgServiceAdmin* LPSERVICEADMIN;

struct IProfAdmin : public IUnknown {
  virtual HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) = 0;
  // Rows of PR_DISPLAY_NAME and PR_DEFAULT_PROFILE.
  virtual HRESULT GetProfileTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT CreateProfile(LPSTR lpszProfileName, LPSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags) = 0;
  virtual HRESULT DeleteProfile(LPSTR lpszProfileName, ULONG ulFlags) = 0;
  virtual HRESULT SetDefaultProfile(LPSTR lpszProfileName, ULONG ulFlags) = 0;
  virtual HRESULT AdminServices(LPSTR lpszProfileName, LPSTR lpszPassword, ULONG_PTR ulUIParam, ULONG ulFlags,
                                LPSERVICEADMIN* lppServiceAdmin) = 0;
};
typedef IProfAdmin* LPPROFADMIN;

// ---- Functions ------------------------------------------------------------------------
HRESULT MAPIAdminProfiles(ULONG ulFlags, LPPROFADMIN* lppProfAdmin);
// Fails with the armed fault (MapiFaults, this process) or, in every process of the machine
// root, with the HRESULT written in hexadecimal in the machine setting "MAPIInitializeFails".
HRESULT MAPIInitialize(LPVOID lpMapiInit);
void MAPIUninitialize();
// lpszProfileName NULL/empty with MAPI_ALLOW_OTHERS joins the session that the running mail
// client published; with MAPI_LOGON_UI the user chooses a profile; otherwise the named profile
// (or the default profile when none is named).
HRESULT MAPILogonEx(ULONG_PTR ulUIParam, LPSTR lpszProfileName, LPSTR lpszPassword, ULONG ulFlags,
                    LPMAPISESSION* lppSession);

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer);
// A block freed together with lpObject's buffer.
SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer);
ULONG MAPIFreeBuffer(LPVOID lpBuffer);
void FreeProws(LPSRowSet lpRows);
void FreePadrlist(LPADRLIST lpAdrlist);
// The property of the given tag in an array (a PT_UNSPECIFIED tag matches by ID); NULL if none.
LPSPropValue PpropFindProp(LPSPropValue lpPropArray, ULONG cValues, ULONG ulPropTag);

// A stream that decompresses (and with MAPI_MODIFY compresses on Commit) the compressed RTF
// held in lpCompressedRTFStream. MAPI_E_NOT_FOUND when the data is not compressed RTF.
HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream);
