// IUnknown for COM objects of our own: reference counting that any thread may use, and QueryInterface that
// answers IUnknown, Interface and the further interfaces named by their IIDs.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <type_traits>

namespace ovelo::win {

template <typename Interface, const IID*... also>
class ComObject : public Interface {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) final {
        if (!out) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(Interface) || ((iid == *also) || ...)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return query_more(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() final { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() final {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Interfaces an object answers through another (an aggregated object); none unless it says so.
    virtual HRESULT query_more(REFIID, void**) { return E_NOINTERFACE; }

private:
    std::atomic<ULONG> refs_{1};  // the creator's reference
};

// Takes over the creator's reference of a new object. mingw-w64's ComPtr::Attach adds a reference of its own
// (Microsoft's does not), so an attached new object would never be freed.
template <typename Interface>
void adopt(Microsoft::WRL::ComPtr<Interface>& owner, std::type_identity_t<Interface>* fresh) {
    *owner.ReleaseAndGetAddressOf() = fresh;
}

}  // namespace ovelo::win
