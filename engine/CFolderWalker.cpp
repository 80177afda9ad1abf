#include "engine/CFolderWalker.h"

#include "engine/CConfigZB.h"

CFolderWalker::CFolderWalker(CConfigZB& config)
    : m_nBatch(10),
      m_bReverse(FALSE),
      m_bCheck(TRUE),
      m_bOnlyColumns(FALSE),
      m_bStopped(FALSE),
      m_nSeen(0),
      m_nRows(0),
      m_Config(config) {}

CFolderWalker::~CFolderWalker() {}

void (*CFolderWalker::s_pfnBeforeMessage)(CMapiFolder& folder) = NULL;

BOOL CFolderWalker::Proceed() { return !IsPassStopped() && (!m_bCheck || m_Config.CheckContinue()); }

BOOL CFolderWalker::BeforeBatch() { return Proceed(); }

BOOL CFolderWalker::BeforeMessage() { return Proceed(); }

BOOL CFolderWalker::Walk(CMapiFolder& folder) {
  m_bStopped = FALSE;
  CMapiFolder working;
  // A reference of its own: a window the worker waits on may let the configuration replace the
  // folder object meanwhile, and the working folder is the last thing the walk lets go of.
  working.ShareOpenFolder(folder);
  CMapiTable table;
  CDWordArray* columns = m_Columns.GetSize() ? &m_Columns : NULL;
  BOOL bRead = TRUE;
  while (!m_bStopped) {
    if (!BeforeBatch()) {
      m_bStopped = TRUE;
      break;
    }
    int nTotal = 0;
    // A table opened with the columns alone keeps them through every batch.
    if ((m_bOnlyColumns && !working.OpenContentsTable(table, columns, TRUE)) ||
        !working.ReadMessages(table, &nTotal, m_nBatch, columns, TRUE)) {
      folder.GetStatus().SetText(working.GetStatusText());
      bRead = FALSE;
      break;
    }
    m_nRows = nTotal;
    int nCount = working.GetMessageCount();
    if (nCount == 0) break;
    for (int k = 0; k < nCount && !m_bStopped; ++k) {
      if (m_bCheck && s_pfnBeforeMessage) s_pfnBeforeMessage(working);
      if (!BeforeMessage()) {
        m_bStopped = TRUE;
        break;
      }
      CMapiMessage* message = working.GetMessage(m_bReverse ? nCount - 1 - k : k);
      ++m_nSeen;
      // After a message the worker waited in a window for, the folder may no longer be the
      // configuration's: the walk ends without touching it.
      if (!OnMessage(working, *message) || m_Config.IsConfigChanged()) m_bStopped = TRUE;
      working.ReleaseMessage(message);
    }
    if (!m_bStopped && !AfterBatch(working)) m_bStopped = TRUE;
  }
  working.ClearMessages();
  working.Close();
  return bRead;
}
