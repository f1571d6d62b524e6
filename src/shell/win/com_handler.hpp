// A COM callback object (a WebView2 completion or event handler) made from a C++ function, so each place that
// hands the web view a handler states only what it does. Nothing thrown inside escapes into the caller.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

#include "shell/win/com_object.hpp"

namespace ovelo::win {

using Microsoft::WRL::ComPtr;

namespace detail {

template <typename Method>
struct InvokeSignature;
template <typename Interface, typename... Args>
struct InvokeSignature<HRESULT (Interface::*)(Args...)> {
    using Function = std::function<HRESULT(Args...)>;
};

template <typename Interface, typename Function>
class Handler;

template <typename Interface, typename... Args>
class Handler<Interface, std::function<HRESULT(Args...)>> final : public ComObject<Interface> {
public:
    explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return fn_(args...);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "a web view callback failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "a web view callback failed\n");
        }
        return E_FAIL;
    }

private:
    std::function<HRESULT(Args...)> fn_;
};

}  // namespace detail

// A new handler implementing Interface (one with a single Invoke method) by calling fn.
template <typename Interface>
ComPtr<Interface> make_handler(typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function fn) {
    using Function = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::Function;
    ComPtr<Interface> handler;
    adopt(handler, new detail::Handler<Interface, Function>(std::move(fn)));
    return handler;
}

}  // namespace ovelo::win
