// Walks a folder's contents table in batches and hands each message of a batch to a pass. The
// pass's own stop test and, for the engine's worker, the continue check (with its pause, new
// mail and throttle) run before every batch and every message. The table is read on from
// where it stood, so messages moved out of the folder meanwhile shift nothing.
#pragma once

#include "corelib/CMapiFolder.h"
#include "platform/mfc/CDWordArray.h"

class CConfigZB;

class CFolderWalker {
 public:
  explicit CFolderWalker(CConfigZB& config);
  virtual ~CFolderWalker();

  // FALSE when a batch could not be read: the folder then holds the reason in its status.
  // A stop by a check, by the pass or by OnMessage ends the walk with TRUE and m_bStopped set;
  // so does a change of the configuration (CConfigZB::IsConfigChanged), after which the folder
  // is not touched again.
  BOOL Walk(CMapiFolder& folder);

  // Rows per batch; with m_bReverse a batch is handed over from its last message to its first.
  int m_nBatch;
  BOOL m_bReverse;
  // Run the engine's continue check (the worker); a pass with a progress window does not.
  BOOL m_bCheck;
  // Columns read besides the entry ID, subject and delivery time; with m_bOnlyColumns besides
  // the entry ID alone (a pass that reads what it needs from the opened message).
  CDWordArray m_Columns;
  BOOL m_bOnlyColumns;
  BOOL m_bStopped;
  // A test's point on the walking thread before each message's checks, in the walks that run
  // the continue check; the program sets none.
  static void (*s_pfnBeforeMessage)(CMapiFolder& folder);
  // Messages handed over so far.
  int m_nSeen;
  // The contents table's row count when the last batch was read.
  int m_nRows;

 protected:
  // The pass's own reasons to stop, asked before the continue check.
  virtual BOOL IsPassStopped() { return FALSE; }
  // Before each batch and each message; FALSE stops. The default runs the two tests above.
  virtual BOOL BeforeBatch();
  virtual BOOL BeforeMessage();
  // One message of the batch, its entry ID and table columns filled, not yet opened. The
  // working folder holds the walked folder's interface. FALSE stops the walk.
  virtual BOOL OnMessage(CMapiFolder& working, CMapiMessage& message) = 0;
  // After a batch handed over whole, its messages still loaded in the working folder, so that a
  // pass can act on what it gathered in one call. FALSE stops the walk.
  virtual BOOL AfterBatch(CMapiFolder& working) {
    (void)working;
    return TRUE;
  }

  BOOL Proceed();

  CConfigZB& m_Config;
};
