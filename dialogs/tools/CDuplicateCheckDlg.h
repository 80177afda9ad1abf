// The duplicate finder's setup window: the comparison criteria and the folders, then the scan
// in a progress window (a cheap pass into buckets by a checksum of one criterion, then the
// full comparison inside each bucket of two or more) and the viewer of the pairs found.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/tools/CDuplicateViewerDlg.h"
#include "platform/mfc/CMapPtrToPtr.h"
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
  // pKeys, when the first pass kept them, holds each entry's key ("" for none) and spares
  // opening the messages.
  BOOL CompareBucket(CStringArray* pBucket, CStringArray* pKeys, CKLVProgressDlg* pProgress);
  // The checksum of the first pass: the sum of position times signed character code.
  static DWORD Checksum(const CString& text);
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
  // Checksum -> CStringArray* of the entries' keys when the contents rows hold every field.
  CMapPtrToPtr m_BucketKeys;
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
