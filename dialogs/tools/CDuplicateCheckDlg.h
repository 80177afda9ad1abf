// The duplicate finder's setup window: the comparison criteria and the folders, then the scan
// in a progress window (a cheap pass into buckets by a checksum of one criterion, then the
// full comparison inside each bucket of two or more) and the viewer of the pairs found.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/tools/CDuplicateBuckets.h"
#include "dialogs/tools/CDuplicateViewerDlg.h"
#include "platform/mfc/CMapStringToString.h"

class CConfigZB;

class CDuplicateCheckDlg : public CKLVDialog {
 public:
  explicit CDuplicateCheckDlg(CWnd* pParent);
  ~CDuplicateCheckDlg() override;

  void SetupControls();
  void LoadCriteria();
  void SaveCriteria();
  void OnButton(int nId) override;
  BOOL OnApply() override;

  BOOL ScanFolders(CKLVProgressDlg* pProgress);
  BOOL ExamineFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress);
  BOOL AddMessageToBucket(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress);
  BOOL FindDuplicates(CKLVProgressDlg* pProgress);
  // When the first pass kept a print of each entry's key (0 for none), only entries whose
  // print comes twice are opened and compared by their full keys.
  BOOL CompareBucket(int nBucket, CKLVProgressDlg* pProgress);
  // The checksum of the first pass: the sum of position times signed character code.
  static DWORD Checksum(const CString& text);
  // A 64-bit print of a comparison key, never 0.
  static ULONGLONG KeyPrint(const CString& key);
  void ClearBuckets();

  static CDuplicateCheckDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  int m_bRecipient;
  int m_bSender;
  int m_bSubject;
  int m_bTimeSent;
  int m_bTimeReceived;
  int m_bBody;
  int m_bIncludeSubfolders;
  CMapiSession m_Session;
  CMapStringToString m_SkipSet;
  int m_nPrimary;
  // The messages by checksum, each with its key's print when the contents rows hold every
  // field. Prints rather than the keys: a large folder's keys would double the scan's memory.
  CDuplicateBuckets m_Buckets;
  // The hex entry IDs of the folders scanned, by the folder numbers the buckets hold.
  CStringArray m_ScannedFolders;
  CDuplicateViewerDlg* m_pViewer;

 private:
  // The comparison key of an open message; FALSE when a checked property is missing.
  BOOL BuildKey(CMapiMessage& message, CString& key);
  // The key from the message's members as they stand; a time's date text, when given, is
  // taken rather than made again.
  BOOL BuildKeyFields(CMapiMessage& message, CString& key, const CString* pSentHex = NULL,
                      const CString* pReceivedHex = NULL);
  // The entry text of an entry of the buckets: folder and message entry IDs in hex, joined by "$".
  CString EntryText(int nEntry) const;
  // Whether the contents rows hold every field of the key (no body, no recipients).
  BOOL KeyInRow() const;
  CString RegistryPath() const;
};

int DuplicateScanCallback(CKLVProgressDlg* pProgress);
