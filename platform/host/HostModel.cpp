// The automation objects of the mail client host: application, explorer, command bars with
// buttons and their click connection points, the current folder, the selection and its items
// read by name.
#include "platform/host/HostModel.h"

#include <algorithm>
#include <atomic>

#include "platform/win/WinClipboard.h"
#include "platform/win/WinResources.h"

namespace platform::host {
namespace {

// IUnknown and an IDispatch that knows no names, for objects reached through typed methods.
template <class I>
class Dispatch : public I {
 public:
  explicit Dispatch(std::vector<const IID*> iids) : iids_(std::move(iids)) {}
  virtual ~Dispatch() = default;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    bool known = riid == IID_IUnknown || riid == IID_IDispatch;
    for (const IID* iid : iids_) known = known || riid == *iid;
    // Reached with *ppv already NULL, so an override of QueryOther has to set it only on success.
    if (!known) return QueryOther(riid, ppv);
    *ppv = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // The ids are filled even though the call fails, so a caller that ignores the result doesn't
    // go on with an uninitialised id.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

 protected:
  virtual HRESULT QueryOther(REFIID, void**) { return E_NOINTERFACE; }

 private:
  std::vector<const IID*> iids_;
  // A new object already carries the reference that goes to whoever asked for it; the getters
  // below therefore return it without AddRef.
  std::atomic<ULONG> refs_{1};
};

// ---- Items by name --------------------------------------------------------------------------

enum { kEntryId = 1, kMessageClass, kUnRead, kSent };

// A mail item whose properties are reached by name: GetIDsOfNames turns the name into an id and
// Invoke reads the value for it. It holds its own copy of the message, so it stays usable after
// the selection changes.
class Item : public Dispatch<IDispatch> {
 public:
  explicit Item(HostMessage m) : Dispatch({}), m_(std::move(m)) {}
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    // The order has to follow the enum above, since the id is the position plus one: "UnRead" at
    // position 2 becomes 3, kUnRead.
    static const char* kNames[] = {"EntryID", "MessageClass", "UnRead", "Sent"};
    HRESULT hr = S_OK;
    // A prefix test, so classes derived from IPM.Contact count too. For them the name "Sent" (k ==
    // 3) stays unknown, and callers have to cope with the missing property.
    bool contact = m_.messageClass.rfind("IPM.Contact", 0) == 0;
    for (UINT i = 0; i < count; ++i) {
      std::string name = NarrowText(names[i], std::char_traits<char16_t>::length(names[i]));
      ids[i] = DISPID_UNKNOWN;
      for (int k = 0; k < 4; ++k)
        if (EqualNoCase(name, kNames[k]) && !(contact && k == 3)) ids[i] = k + 1;
      // One unknown name fails the call, but the loop goes on and the other names still get their
      // ids.
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // Tested as a bit, because callers may combine the property read with DISPATCH_METHOD.
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    // An unreadable message still resolves its names; the failure shows up only when a value is
    // read, and result is left untouched.
    if (m_.unreadable) return MAPI_E_NOT_FOUND;
    VariantInit(result);
    switch (id) {
      case kEntryId:
        result->vt = VT_BSTR;
        result->bstrVal = BstrFromText(UpperHex(m_.entryId));
        return S_OK;
      case kMessageClass:
        result->vt = VT_BSTR;
        result->bstrVal = BstrFromText(m_.messageClass);
        return S_OK;
      case kUnRead:
        result->vt = VT_BOOL;
        // The stored flag means the opposite of the property: MSGFLAG_READ set gives UnRead false.
        result->boolVal = (m_.flags & MSGFLAG_READ) ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
      case kSent:
        result->vt = VT_BOOL;
        // Inverted likewise: a message counts as sent unless MSGFLAG_UNSENT is set.
        result->boolVal = (m_.flags & MSGFLAG_UNSENT) ? VARIANT_FALSE : VARIANT_TRUE;
        return S_OK;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  static bool EqualNoCase(const std::string& a, const char* b) {
    std::string x = a, y = b;
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can have.
    for (char& c : x) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : y) c = char(std::tolower(static_cast<unsigned char>(c)));
    return x == y;
  }
  HostMessage m_;
};

// A snapshot of the selected messages, copied when the object is made. Count and positions
// therefore stay consistent for a caller that loops over them while the view's selection moves on.
class HostSelection : public Dispatch<Selection> {
 public:
  explicit HostSelection(std::vector<HostMessage> items) : Dispatch({&IID_Selection}), items_(std::move(items)) {}
  HRESULT get_Count(LONG* count) override {
    if (!count) return E_POINTER;
    *count = LONG(items_.size());
    return S_OK;
  }
  // Inside this class the method's name hides the class Item, which is why the object is created
  // as host::Item. The caller owns the returned reference.
  HRESULT Item(VARIANT index, IDispatch** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // Other variant types become 0, which the range check below refuses because positions start at
    // 1.
    LONG at = index.vt == VT_I4 ? index.lVal : index.vt == VT_I2 ? index.iVal : 0;
    // With three messages, 1 to 3 pass and 3 reads items_[2]. The lower bound is tested first, so
    // the cast to size_t never sees a negative number.
    if (at < 1 || size_t(at) > items_.size()) return E_INVALIDARG;
    *item = new host::Item(items_[size_t(at) - 1]);
    return S_OK;
  }

 private:
  std::vector<HostMessage> items_;
};

class Folder : public Dispatch<MAPIFolder> {
 public:
  Folder(std::string store, std::string entry) : Dispatch({&IID_MAPIFolder}), store_(store), entry_(entry) {}
  HRESULT get_StoreID(BSTR* id) override { return Put(store_, id); }
  HRESULT get_EntryID(BSTR* id) override { return Put(entry_, id); }

 private:
  // Binary identifiers leave as hexadecimal text: the bytes 0A FF become "0AFF". The caller frees
  // the string.
  static HRESULT Put(const std::string& bytes, BSTR* out) {
    if (!out) return E_POINTER;
    *out = BstrFromText(UpperHex(bytes));
    return S_OK;
  }
  std::string store_, entry_;
};

// ---- Command bars ---------------------------------------------------------------------------

class Button;

// The place where a click sink is registered for one button. It lives inside the button as a
// member and has no count of its own, so a reference to it keeps the whole button alive. The sinks
// go into the shared AddInControl record rather than into this object.
class ButtonEvents : public IConnectionPoint {
 public:
  explicit ButtonEvents(Button* owner, std::shared_ptr<AddInControl> control) : owner_(owner), control_(control) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = DIID__CommandBarButtonEvents;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* dispatch = nullptr;
    // The event interface is asked for first and plain IDispatch second, so sinks that know only
    // IDispatch can connect too. Either answer is used through an IDispatch pointer.
    if (FAILED(sink->QueryInterface(DIID__CommandBarButtonEvents, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
      return CONNECT_E_ADVISELIMIT;
    *cookie = control_->nextCookie++;
    // The reference that QueryInterface returned passes to the list and is given back in Unadvise,
    // so no further AddRef is needed.
    control_->sinks.push_back({*cookie, dispatch});
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    auto& sinks = control_->sinks;
    auto it = std::find_if(sinks.begin(), sinks.end(), [&](const AddInControl::Sink& s) { return s.cookie == cookie; });
    if (it == sinks.end()) return CONNECT_E_NOCONNECTION;
    // The entry is erased before the release, because Release can run the sink's own code, and a
    // call from there back into this connection point must not find the list half changed or the
    // iterator in use.
    IDispatch* sink = it->sink;
    sinks.erase(it);
    sink->Release();
    return S_OK;
  }

 private:
  Button* owner_;
  std::shared_ptr<AddInControl> control_;
};

// A face over an AddInControl record that it shares with the view. The setters write straight into
// the record, so caption, state and sinks remain there after the last reference to the button is
// gone.
class Button : public Dispatch<_CommandBarButton>, public IConnectionPointContainer {
 public:
  explicit Button(std::shared_ptr<AddInControl> control)
      : Dispatch({&IID_CommandBarControl, &IID__CommandBarButton}), control_(control), events_(this, control) {
    // A plain back pointer without a count; a counted one would keep the button alive for good.
    // The destructor takes it back.
    control_->object = static_cast<_CommandBarButton*>(this);
  }
  ~Button() override {
    // Cleared only if the record still points here, so another button that has taken over the
    // record keeps its pointer.
    if (control_->object == static_cast<_CommandBarButton*>(this)) control_->object = nullptr;
  }
  // IUnknown arrives through both bases. These three overrides settle both on the one count and
  // the one QueryInterface in Dispatch.
  ULONG AddRef() override { return Dispatch::AddRef(); }
  ULONG Release() override { return Dispatch::Release(); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override { return Dispatch::QueryInterface(riid, ppv); }
  HRESULT put_Caption(BSTR caption) override { return Text(caption, &control_->caption); }
  HRESULT put_BeginGroup(VARIANT_BOOL group) override { return Flag(group, &control_->group); }
  HRESULT put_Visible(VARIANT_BOOL visible) override { return Flag(visible, &control_->visible); }
  HRESULT put_TooltipText(BSTR tip) override { return Text(tip, &control_->tip); }
  HRESULT put_Enabled(VARIANT_BOOL enabled) override { return Flag(enabled, &control_->enabled); }
  HRESULT put_Style(LONG style) override {
    control_->style = style;
    return S_OK;
  }
  HRESULT PasteFace() override {
    HANDLE bitmap = GetClipboardData(CF_BITMAP);
    if (!bitmap) return DV_E_FORMATETC;
    // Only the resource id behind the bitmap is recorded; the handle is not kept or freed.
    control_->face = ResourceIdOf(bitmap);
    return S_OK;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (riid != DIID__CommandBarButtonEvents) return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // This counts on the button through its owner pointer, so the returned point can't outlive the
    // object that contains it.
    events_.AddRef();
    return S_OK;
  }

 protected:
  HRESULT QueryOther(REFIID riid, void** ppv) override {
    // The container is a second base with its own address inside the object, so it can't go in the
    // list given to Dispatch, which would answer with the wrong pointer.
    if (riid != IID_IConnectionPointContainer) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPointContainer*>(this);
    AddRef();
    return S_OK;
  }

 private:
  static constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064);
  static HRESULT Text(BSTR text, std::string* out) {
    *out = NarrowBstr(text);
    return S_OK;
  }
  // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and other nonzero values count as
  // true too.
  static HRESULT Flag(VARIANT_BOOL value, bool* out) {
    *out = value != VARIANT_FALSE;
    return S_OK;
  }
  std::shared_ptr<AddInControl> control_;
  ButtonEvents events_;
};

// The connection point is part of its button and counts on it.
ULONG ButtonEvents::AddRef() { return owner_->AddRef(); }
ULONG ButtonEvents::Release() { return owner_->Release(); }
// Defined after Button because turning owner_ into its container base needs the complete class.
HRESULT ButtonEvents::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = owner_;
  owner_->AddRef();
  return S_OK;
}

class Controls : public Dispatch<CommandBarControls> {
 public:
  explicit Controls(HostView* view) : Dispatch({&IID_CommandBarControls}), view_(view) {}
  HRESULT Add(VARIANT type, VARIANT, VARIANT, VARIANT, VARIANT temporary, CommandBarControl** control) override {
    if (!control) return E_POINTER;
    *control = nullptr;
    // An omitted optional argument arrives as VT_ERROR and is taken as a button, as are types
    // other than the two integers. Only an integer other than msoControlButton is refused.
    LONG kind = type.vt == VT_I4 ? type.lVal : type.vt == VT_I2 ? type.iVal : msoControlButton;
    if (type.vt == VT_ERROR) kind = msoControlButton;
    if (kind != msoControlButton) return E_INVALIDARG;
    auto made = std::make_shared<AddInControl>();
    // Accepts the flag as a 16-bit integer or as a boolean; an omitted argument leaves the control
    // permanent.
    made->temporary = (temporary.vt == VT_I2 && temporary.iVal != 0) || (temporary.vt == VT_BOOL && temporary.boolVal);
    // The view keeps the record, so the control stays on the bar when the caller releases its
    // button. Each call adds another one; nothing here looks for an existing control.
    view_->controls.push_back(made);
    *control = new Button(made);
    return S_OK;
  }

 private:
  HostView* view_;
};

class Bar : public Dispatch<CommandBar> {
 public:
  explicit Bar(HostView* view) : Dispatch({&IID_CommandBar}), view_(view) {}
  HRESULT get_Controls(CommandBarControls** controls) override {
    if (!controls) return E_POINTER;
    *controls = new Controls(view_);
    return S_OK;
  }

 private:
  HostView* view_;
};

class Bars : public Dispatch<_CommandBars> {
 public:
  explicit Bars(HostView* view) : Dispatch({&IID__CommandBars}), view_(view) {}
  HRESULT get_Item(VARIANT index, CommandBar** bar) override {
    if (!bar) return E_POINTER;
    *bar = nullptr;
    // The name has to match exactly, including case; numeric indexes are refused.
    if (index.vt != VT_BSTR || NarrowBstr(index.bstrVal) != "Standard") return E_INVALIDARG;
    *bar = new Bar(view_);
    return S_OK;
  }

 private:
  HostView* view_;
};

// The way from the main window to its bars, folder and selection. Each getter makes a new object
// with one reference for the caller, so two calls return different pointers for the same thing.
// The view is held uncounted and has to outlive these objects.
class Explorer : public Dispatch<_Explorer> {
 public:
  explicit Explorer(HostView* view) : Dispatch({&IID__Explorer}), view_(view) {}
  HRESULT get_CommandBars(_CommandBars** bars) override {
    if (!bars) return E_POINTER;
    *bars = new Bars(view_);
    return S_OK;
  }
  // Without a current folder, known by an empty entry ID, the answer is S_OK with NULL, so callers
  // have to test the pointer too.
  HRESULT get_CurrentFolder(MAPIFolder** folder) override {
    if (!folder) return E_POINTER;
    *folder = view_->folderEntryId.empty() ? nullptr : new Folder(view_->storeEntryId, view_->folderEntryId);
    return S_OK;
  }
  HRESULT get_Selection(Selection** selection) override {
    if (!selection) return E_POINTER;
    *selection = new HostSelection(view_->selection);
    return S_OK;
  }

 private:
  HostView* view_;
};

// Root of the object chain: application, explorer, then bars, folder or selection, all reading the
// same view. Whether there is an explorer is settled at construction; without one the getter
// returns S_OK and NULL.
class Application : public Dispatch<_Application> {
 public:
  Application(HostView* view, bool hasExplorer) : Dispatch({&IID__Application}), view_(view), explorer_(hasExplorer) {}
  HRESULT get_ActiveExplorer(_Explorer** explorer) override {
    if (!explorer) return E_POINTER;
    *explorer = explorer_ ? new Explorer(view_) : nullptr;
    return S_OK;
  }

 private:
  HostView* view_;
  bool explorer_;
};

}  // namespace

std::string UpperHex(const std::string& bytes) {
  static const char d[] = "0123456789ABCDEF";
  std::string out;
  // Two digits per byte, high half first: 0x4F gives "4F". The unsigned type keeps both indexes
  // between 0 and 15; a signed char could index before the table.
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The caller receives the first reference and has to release it; the view must stay alive as long
// as objects reached from here.
IDispatch* NewApplication(HostView* view, bool hasExplorer) { return new Application(view, hasExplorer); }

// Answers IID_COMAddIn with a bare IDispatch that knows no names, so it serves as an identity to
// pass around rather than an object to call.
IDispatch* NewAddInInstance() { return new Dispatch<IDispatch>({&IID_COMAddIn}); }

}  // namespace platform::host
