// A stand-in WebView2Loader.dll for the tests: it exports what the shell looks up and reports that no runtime
// is installed, as the real loader does on a system without one.
#include <windows.h>

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
    if (version) *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, void*, void*) {
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

}  // extern "C"
