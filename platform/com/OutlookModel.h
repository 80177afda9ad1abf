// The mail client's automation object model and the Office command bars, as dual interfaces:
// typed methods for callers that bind early, and IDispatch by name for the properties that
// callers read by name (the items of a selection). Also the add-in interface the client
// connects its COM add-ins through.
#pragma once

#include "platform/com/OleAuto.h"

DECLARE_INTERFACE_ID(IID__Application);
DECLARE_INTERFACE_ID(IID__Explorer);
DECLARE_INTERFACE_ID(IID__CommandBars);
DECLARE_INTERFACE_ID(IID_CommandBar);
DECLARE_INTERFACE_ID(IID_CommandBarControls);
DECLARE_INTERFACE_ID(IID_CommandBarControl);
DECLARE_INTERFACE_ID(IID__CommandBarButton);
DECLARE_INTERFACE_ID(DIID__CommandBarButtonEvents);
DECLARE_INTERFACE_ID(IID_MAPIFolder);
DECLARE_INTERFACE_ID(IID_Selection);
DECLARE_INTERFACE_ID(IID_COMAddIn);
DECLARE_INTERFACE_ID(IID__IDTExtensibility2);

// The Click event of _CommandBarButtonEvents: (control, CancelDefault by reference), which
// arrive reversed in DISPPARAMS.
#define DISPID_COMMANDBARBUTTON_CLICK 1

// Control types and button styles.
#define msoControlButton 1
#define msoButtonIconAndCaption 3

enum ext_ConnectMode { ext_cm_AfterStartup = 0, ext_cm_Startup = 1, ext_cm_External = 2, ext_cm_CommandLine = 3 };
enum ext_DisconnectMode { ext_dm_HostShutdown = 0, ext_dm_UserClosed = 1 };

struct _Explorer;
struct _CommandBars;
struct CommandBar;
struct CommandBarControls;
struct CommandBarControl;
struct MAPIFolder;
struct Selection;

struct _Application : public IDispatch {
  // NULL (and S_OK) when the client runs without a main window.
  virtual HRESULT get_ActiveExplorer(_Explorer** explorer) = 0;
};

struct _Explorer : public IDispatch {
  virtual HRESULT get_CommandBars(_CommandBars** bars) = 0;
  virtual HRESULT get_CurrentFolder(MAPIFolder** folder) = 0;
  virtual HRESULT get_Selection(Selection** selection) = 0;
};

struct _CommandBars : public IDispatch {
  virtual HRESULT get_Item(VARIANT index, CommandBar** bar) = 0;
};

struct CommandBar : public IDispatch {
  virtual HRESULT get_Controls(CommandBarControls** controls) = 0;
};

struct CommandBarControls : public IDispatch {
  virtual HRESULT Add(VARIANT type, VARIANT id, VARIANT parameter, VARIANT before, VARIANT temporary,
                      CommandBarControl** control) = 0;
};

struct CommandBarControl : public IDispatch {
  virtual HRESULT put_Caption(BSTR caption) = 0;
  virtual HRESULT put_BeginGroup(VARIANT_BOOL group) = 0;
  virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;
  virtual HRESULT put_TooltipText(BSTR tip) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
};

struct _CommandBarButton : public CommandBarControl {
  virtual HRESULT put_Style(LONG style) = 0;
  // The picture on the clipboard (CF_BITMAP) becomes the button's face; an error without one.
  virtual HRESULT PasteFace() = 0;
};

struct MAPIFolder : public IDispatch {
  virtual HRESULT get_StoreID(BSTR* id) = 0;
  virtual HRESULT get_EntryID(BSTR* id) = 0;
};

struct Selection : public IDispatch {
  virtual HRESULT get_Count(LONG* count) = 0;
  // 1-based position.
  virtual HRESULT Item(VARIANT index, IDispatch** item) = 0;
};

struct _IDTExtensibility2 : public IDispatch {
  virtual HRESULT OnConnection(IDispatch* application, ext_ConnectMode mode, IDispatch* addInInst,
                               SAFEARRAY** custom) = 0;
  virtual HRESULT OnDisconnection(ext_DisconnectMode mode, SAFEARRAY** custom) = 0;
  virtual HRESULT OnAddInsUpdate(SAFEARRAY** custom) = 0;
  virtual HRESULT OnStartupComplete(SAFEARRAY** custom) = 0;
  virtual HRESULT OnBeginShutdown(SAFEARRAY** custom) = 0;
};
