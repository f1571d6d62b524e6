// A stand-in for the WebView2 Runtime's engine DLL, for the tests only: the shell finds it as it finds the
// real one (the registry's runtime folder, EBWebView\x64\EmbeddedBrowserWebView.dll) and makes its
// environment through the same export. OVELO_STAND_IN_FAIL makes that fail: "sync" at once, "async"
// through the completion.
#include <windows.h>

#include "objects.hpp"
#include "ui_post.hpp"

namespace stand_in {
void record_open_deferrals();
}

using namespace stand_in;

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
                                                IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    set_ui_thread();
    start_posting();
    record(std::string("create-environment check=") + (check_running_instance ? "1" : "0") +
           " type=" + std::to_string(runtime_type) + " folder=" + field(take_text(user_data_folder)) +
           " options=" + (options ? "1" : "0"));
    wchar_t fail[16] = {};
    GetEnvironmentVariableW(L"OVELO_STAND_IN_FAIL", fail, 16);
    if (std::wstring_view(fail) == L"sync") return E_FAIL;
    ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held(handler);
    if (std::wstring_view(fail) == L"async") {
        post([held] { held->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr); });
        return S_OK;
    }
    post([held] {
        ComPtr<ICoreWebView2Environment> environment = make_environment();
        held->Invoke(S_OK, environment.Get());
    });
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) {
        record_open_deferrals();
        record_live_counts();
        record("detach");
    }
    return TRUE;
}
