// A collection of configuration items kept as files in a server folder: each file whose name
// begins with the prefix and ends with the extension names one item of the item class.
#pragma once

#include "platform/mfc/CObArray.h"
#include "rules/CKLVConfig.h"

class CKLVConfigs : public CObject {
  DECLARE_DYNCREATE(CKLVConfigs)

 public:
  CKLVConfigs() = default;
  CKLVConfigs(const CKLVConfigs&) = delete;
  CKLVConfigs& operator=(const CKLVConfigs&) = delete;
  ~CKLVConfigs() override;

  // Brings the items in line with the folder's files and loads every one.
  virtual BOOL Refresh();
  virtual CKLVConfig* CreateItem(CString name);
  // Deletes the item (and its file, unless keepFile) and removes it.
  virtual BOOL DeleteItem(CKLVConfig* item, BOOL keepFile);

  CString GetItemPath(const CKLVConfig& item) const;
  int GetItemCount() const { return int(m_Items.GetSize()); }
  CKLVConfig* GetItem(int i) const { return static_cast<CKLVConfig*>(m_Items.GetAt(i)); }

  CStatusMessage m_Status;
  CString m_strExtension = "dat";
  CString m_strFolder;
  CString m_strPrefix;
  CObArray m_Items;
  CRuntimeClass* m_pItemClass = RUNTIME_CLASS(CKLVConfig);
  CString m_strServer;

 private:
  CString ServerFolder() const;
};
