// Profile administration: MAPIAdminProfiles, IProfAdmin and IMsgServiceAdmin over the profiles in
// the registry. A personal folders service gets its file from ConfigureMsgService.
#include <cstring>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiObjects.h"
#include "platform/win/MachineRoot.h"

namespace platform {
namespace {

// Lets a program list, create and delete mail profiles and manage the message services inside one.
// MAPIAdminProfiles gives out a ProfAdminObj, whose AdminServices checks that a profile exists and
// returns a ServiceAdminObj bound to its name. Neither object caches anything: each call goes to
// Profiles anew, so changes made elsewhere show at once and a profile can vanish between two
// calls. To set up a service, a caller creates it, finds its UID in the service table and passes
// that UID to ConfigureMsgService.
class ServiceAdminObj : public IMsgServiceAdmin, public RefCounted, public ErrorState {
 public:
  explicit ServiceAdminObj(std::string profile) : profile_(std::move(profile)) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryAs(static_cast<IMsgServiceAdmin*>(this), riid, ppv, {&IID_IMsgServiceAdmin});
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return LastError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetMsgServiceTable(ULONG, LPMAPITABLE* out) override {
    ZB_FAULT("IMsgServiceAdmin::GetMsgServiceTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    ProfileInfo info;
    // Checked first so that a profile deleted in the meantime gives an error and not a table
    // without rows.
    if (!Profiles::Load(profile_, info)) return Report(MAPI_E_NOT_FOUND, "The profile '" + profile_ + "' no longer exists.");
    std::vector<PropMap> rows;
    for (const auto& s : Profiles::Services(profile_)) {
      PropMap r;
      // This UID is what DeleteMsgService and ConfigureMsgService take. It also serves as the
      // row's instance key, being the identity of the service.
      r[PROP_ID(PR_SERVICE_UID)] = Prop::Binary(PR_SERVICE_UID, s.uid);
      r[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, s.uid);
      r[PROP_ID(PR_SERVICE_NAME)] = Prop::String(PR_SERVICE_NAME, s.service_name);
      r[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, s.display_name);
      rows.push_back(std::move(r));
    }
    *out = new MemoryTable({PR_SERVICE_UID}, std::move(rows));
    return S_OK;
  }

  HRESULT CreateMsgService(LPSTR service, LPSTR display, ULONG_PTR, ULONG flags) override {
    ZB_FAULT("IMsgServiceAdmin::CreateMsgService");
    if (!service) return MAPI_E_INVALID_PARAMETER;
    // The names are read as 8-bit text, so a caller announcing wide strings is turned away before
    // anything is created.
    if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
    HRESULT hr = Profiles::CreateService(profile_, service, display ? display : "", nullptr);
    // This code gets its own text naming the service, since here it speaks of the service and not
    // of the profile.
    if (hr == MAPI_E_NOT_FOUND)
      return Report(hr, "The message service '" + std::string(service) + "' is not installed on this machine.");
    return FAILED(hr) ? Report(hr, "The message service could not be added to the profile.") : S_OK;
  }

  HRESULT DeleteMsgService(LPMAPIUID uid) override {
    ZB_FAULT("IMsgServiceAdmin::DeleteMsgService");
    if (!uid) return MAPI_E_INVALID_PARAMETER;
    // The UID is 16 raw bytes that may include zeros, so the length is given explicitly; without
    // it the string would end at the first zero.
    HRESULT hr = Profiles::DeleteService(profile_, std::string(reinterpret_cast<const char*>(uid->ab), 16));
    if (hr == MAPI_E_NO_ACCESS) return Report(hr, "The service of the default message store cannot be removed.");
    return FAILED(hr) ? Report(hr, "The message service could not be removed.") : S_OK;
  }

  HRESULT ConfigureMsgService(LPMAPIUID uid, ULONG_PTR, ULONG, ULONG count, LPSPropValue props) override {
    ZB_FAULT("IMsgServiceAdmin::ConfigureMsgService");
    // Null `props` is accepted when the count is 0; path and name then stay empty.
    if (!uid || (count && !props)) return MAPI_E_INVALID_PARAMETER;
    std::string path, name;
    for (ULONG k = 0; k < count; ++k) {
      // The whole tag is compared, type included, so the same property with another string type is
      // ignored. If a tag occurs twice, the later value wins.
      if (props[k].ulPropTag == PR_PST_PATH && props[k].Value.lpszA) path = props[k].Value.lpszA;
      if (props[k].ulPropTag == PR_DISPLAY_NAME && props[k].Value.lpszA) name = props[k].Value.lpszA;
    }
    std::string error;
    HRESULT hr = Profiles::ConfigurePersonalFolders(profile_, std::string(reinterpret_cast<const char*>(uid->ab), 16),
                                                    path, name, nullptr, &error);
    return FAILED(hr) ? Report(hr, error) : S_OK;
  }

 private:
  // Just the name; the profile is not held open or locked.
  std::string profile_;
};

class ProfAdminObj : public IProfAdmin, public RefCounted, public ErrorState {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryAs(static_cast<IProfAdmin*>(this), riid, ppv, {&IID_IProfAdmin});
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return LastError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetProfileTable(ULONG, LPMAPITABLE* out) override {
    ZB_FAULT("IProfAdmin::GetProfileTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    // Read once before the loop, so all rows are compared with the same default and at most one
    // distinct name is marked.
    const std::string def = Profiles::DefaultProfile();
    std::vector<PropMap> rows;
    for (const auto& name : Profiles::List()) {
      PropMap r;
      r[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
      r[PROP_ID(PR_DEFAULT_PROFILE)] = Prop::Bool(PR_DEFAULT_PROFILE, name == def);
      rows.push_back(std::move(r));
    }
    *out = new MemoryTable({PR_DISPLAY_NAME, PR_DEFAULT_PROFILE}, std::move(rows));
    return S_OK;
  }

  HRESULT CreateProfile(LPSTR name, LPSTR, ULONG_PTR, ULONG flags) override {
    ZB_FAULT("IProfAdmin::CreateProfile");
    if (!name) return MAPI_E_INVALID_PARAMETER;
    // As with services, only 8-bit names are taken, and the check comes before the profile is
    // made.
    if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
    std::string error;
    HRESULT hr = Profiles::Create(name, MachineRoot::UserName(), "", false, &error);
    return FAILED(hr) ? Report(hr, error) : S_OK;
  }

  HRESULT DeleteProfile(LPSTR name, ULONG) override {
    ZB_FAULT("IProfAdmin::DeleteProfile");
    if (!name) return MAPI_E_INVALID_PARAMETER;
    HRESULT hr = Profiles::Delete(name);
    // The code from Profiles is passed on unchanged, while the text is the same for each failure.
    return FAILED(hr) ? Report(hr, "The profile '" + std::string(name) + "' does not exist.") : S_OK;
  }

  HRESULT SetDefaultProfile(LPSTR name, ULONG) override {
    ZB_FAULT("IProfAdmin::SetDefaultProfile");
    ProfileInfo info;
    // A null name is valid and clears the default; a name that is given must belong to an existing
    // profile.
    if (name && !Profiles::Load(name, info)) return Report(MAPI_E_NOT_FOUND, "The profile '" + std::string(name) + "' does not exist.");
    // The name as Load filled it in is recorded, not the caller's text. GetProfileTable marks the
    // default by an exact comparison with the listed names, so the spellings must agree.
    Profiles::SetDefaultProfile(name ? info.name : "");
    return S_OK;
  }

  // The returned object has its own copy of the name and no link to this one, so the two can be
  // released in either order.
  HRESULT AdminServices(LPSTR name, LPSTR, ULONG_PTR, ULONG, LPSERVICEADMIN* out) override {
    ZB_FAULT("IProfAdmin::AdminServices");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    ProfileInfo info;
    if (!name || !Profiles::Load(name, info))
      return Report(MAPI_E_NOT_FOUND, "The profile '" + std::string(name ? name : "") + "' does not exist.");
    *out = new ServiceAdminObj(info.name);
    return S_OK;
  }
};

}  // namespace
}  // namespace platform

HRESULT MAPIAdminProfiles(ULONG, LPPROFADMIN* out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  // Asked after `out` has been cleared, so an injected failure leaves the caller with null just as
  // a real one would.
  if (auto f = platform::MapiFaults::Hit("MAPIAdminProfiles")) return f->hr;
  *out = new platform::ProfAdminObj();
  return S_OK;
}
