#include "controls/NamedAccessible.h"

#include <algorithm>
#include <vector>

namespace parlix {
namespace {

class NamedAccessible;

struct AccessibleState {
  // The objects alive now (UI thread only).
  std::vector<NamedAccessible*> alive;
  // A reference to the plug-in's own DLL, taken at stop for the objects
  // that outlive it, given back once the last of them is gone.
  HMODULE heldModule = nullptr;
};
AccessibleState g_objects;

// A client in the host's process holds the object itself, not a proxy that
// disconnecting cuts off; it may call it after the host has freed the DLL.
// So the DLL stays loaded while such an object lives.
void HoldModuleForSurvivors() {
  if (g_objects.alive.empty() || g_objects.heldModule != nullptr) return;
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&HoldModuleForSurvivors), &module)) {
    g_objects.heldModule = module;
  }
}

// The reference goes back when the last object has gone. Not here: this runs
// in the last object's Release, whose code must not be unloaded under it.
// FreeLibrary itself (the system's code) is queued to this thread instead and
// runs at its next alertable wait, when Release has long returned. A thread
// that never waits alertably keeps the DLL loaded; it never calls freed code.
void LetModuleGo() {
  if (!g_objects.alive.empty() || g_objects.heldModule == nullptr) return;
  // FreeLibrary takes one pointer-sized argument, as an APC routine does.
  const auto freeLibrary =
      reinterpret_cast<PAPCFUNC>(reinterpret_cast<void (*)()>(&FreeLibrary));
  if (QueueUserAPC(freeLibrary, GetCurrentThread(),
                   reinterpret_cast<ULONG_PTR>(g_objects.heldModule)) != 0) {
    g_objects.heldModule = nullptr;
  }
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

HRESULT Answer(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

class NamedAccessible final : public IAccessible, public IOleWindow {
 public:
  NamedAccessible(HWND control, IAccessible* standard, AccessibleTextSource source)
      : control_(control), standard_(standard), source_(source) {
    g_objects.alive.push_back(this);
  }
  NamedAccessible(const NamedAccessible&) = delete;
  NamedAccessible& operator=(const NamedAccessible&) = delete;

  // IUnknown. Other interfaces of the standard object (IEnumVARIANT,
  // IServiceProvider) are not passed on: they would lead back to the object
  // without the name.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        IsEqualIID(iid, IID_IAccessible)) {
      *out = static_cast<IAccessible*>(this);
    } else if (IsEqualIID(iid, IID_IOleWindow)) {
      *out = static_cast<IOleWindow*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* badArgument) override {
    return standard_->Invoke(id, iid, locale, flags, params, result, exception, badArgument);
  }

  // IAccessible: the name and the shortcut are the plug-in's.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    AccessibleText text;
    if (IsSelf(child) && source_(control_, text)) return Answer(text.name, name);
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    AccessibleText text;
    if (IsSelf(child) && source_(control_, text) && !text.shortcut.empty()) {
      return Answer(text.shortcut, shortcut);
    }
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

  // IOleWindow: WindowFromAccessibleObject finds the control through it.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = control_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

 private:
  ~NamedAccessible() {
    auto& alive = g_objects.alive;
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    standard_->Release();
    LetModuleGo();
  }

  LONG references_ = 1;
  HWND control_;
  IAccessible* standard_;
  AccessibleTextSource source_;
};

}  // namespace

IAccessible* CreateNamedAccessible(HWND control, AccessibleTextSource source) {
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                       reinterpret_cast<void**>(&standard))) ||
      standard == nullptr) {
    return nullptr;
  }
  return new NamedAccessible(control, standard, source);
}

void DisconnectNamedAccessibles() {
  // Each disconnection may release the last reference and shrink the list.
  const std::vector<NamedAccessible*> alive = g_objects.alive;
  for (NamedAccessible* object : alive) {
    IAccessible* accessible = object;
    accessible->AddRef();
    CoDisconnectObject(accessible, 0);
    accessible->Release();
  }
  HoldModuleForSurvivors();
}

}  // namespace parlix
