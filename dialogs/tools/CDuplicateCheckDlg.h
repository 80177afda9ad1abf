// The duplicate finder's setup window: the comparison criteria and the folders, then the scan
// in a progress window (a cheap pass into buckets by a checksum of one criterion, then the
// full comparison inside each bucket of two or more) and the viewer of the pairs found.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/tools/CDuplicateViewerDlg.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CMap.h"
#include "platform/mfc/CMapPtrToPtr.h"
#include "platform/mfc/CMapStringToString.h"

class CConfigZB;

// The key prints of one bucket, in the order of its entries.
typedef CArray<ULONGLONG, ULONGLONG> CKeyPrintArray;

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
  // pPrints, when the first pass kept them, holds a print of each entry's key (0 for none):
  // only entries whose print comes twice are opened and compared by their full keys.
  BOOL CompareBucket(CStringArray* pBucket, CKeyPrintArray* pPrints, CKLVProgressDlg* pProgress);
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
  // Checksum -> CStringArray* of entry texts, in scan order.
  CMapPtrToPtr m_Buckets;
  // Checksum -> CKeyPrintArray* of the entries' key prints when the contents rows hold every
  // field. Prints rather than the keys: a large folder's keys would double the scan's memory.
  CMapPtrToPtr m_BucketPrints;
  CDuplicateViewerDlg* m_pViewer;

 private:
  // The comparison key of an open message; FALSE when a checked property is missing.
  BOOL BuildKey(CMapiMessage& message, CString& key);
  // The key from the message's members as they stand.
  BOOL BuildKeyFields(CMapiMessage& message, CString& key);
  // Whether the contents rows hold every field of the key (no body, no recipients).
  BOOL KeyInRow() const;
  CString RegistryPath() const;
};

int DuplicateScanCallback(CKLVProgressDlg* pProgress);
