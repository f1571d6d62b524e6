// The page's side, played from the script OVELO_STAND_IN_SCRIPT names: one step a line, fields split by tabs.
//   request METHOD URI [H:Name: value]... [B:body] [nowait] [failput]   a request as the page makes it;
//                                failput: the first response put for it fails
//   slices                       the slices and the release of the last answer's descriptor
//   navigate URI user|script     the page navigating its top frame (frame-navigate: a frame)
//   new-window URI user|script   the page asking for a new window
//   process-failed KIND          a process of the engine failing (the kind's number)
//   context-menu NAME...         the default context menu with these items
//   key VK ctrl|plain            a key the browser acts on (its virtual-key number), with Ctrl or without
//   wait-load                    until the page has loaded once more than wait-load steps before saw
//   wait-dialog, cancel-dialog   until a dialog of the program shows; cancel it
//   await                        until every request sent with nowait is answered
//   close                        the user closing the window
// Each answer is read on a thread of its own while the UI thread waits for that thread without serving
// its messages, as the engine reads answers off the UI thread: a stream that needs the UI thread is
// recorded as blocked.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "objects.hpp"
#include "ui_post.hpp"

namespace stand_in {
namespace {

constexpr unsigned k_answer_timeout_ms = 20000;
constexpr unsigned k_poll_ms = 50;

std::vector<std::vector<std::wstring>> steps;
std::size_t next_step = 0;
bool started = false;
int next_id = 1;
int outstanding = 0;
std::string last_body;
int loads_seen = 0;     // page loads after the first
int loads_awaited = 0;  // of those, the ones a wait-load step took
std::vector<std::shared_ptr<Exchange>> exchanges;

std::wstring widen(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(std::wstring_view text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void load_script() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"OVELO_STAND_IN_SCRIPT", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::wstring> fields;
        std::stringstream split(line);
        std::string part;
        while (std::getline(split, part, '\t')) fields.push_back(widen(part));
        steps.push_back(std::move(fields));
    }
}

void run_next();
void continue_later() { post(run_next); }

bool matches(std::wstring_view pattern, std::wstring_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern[0] == L'*') {
        for (std::size_t skip = 0; skip <= text.size(); ++skip)
            if (matches(pattern.substr(1), text.substr(skip))) return true;
        return false;
    }
    return !text.empty() && pattern[0] == text[0] && matches(pattern.substr(1), text.substr(1));
}

std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

struct ReadOutcome {
    std::string bytes;
    bool direct = false;
    bool blocked = false;
};

// The answer's bytes, read in the multithreaded apartment of another thread.
ReadOutcome read_elsewhere(IStream* content) {
    ReadOutcome outcome;
    if (!content) return outcome;
    IStream* marshalled = nullptr;
    if (FAILED(CoMarshalInterThreadInterfaceInStream(IID_IStream, content, &marshalled))) {
        record("fault what=cannot-marshal-response");
        return outcome;
    }
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread reader([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IStream* there = nullptr;
        if (SUCCEEDED(CoGetInterfaceAndReleaseStream(marshalled, IID_IStream, reinterpret_cast<void**>(&there)))) {
            outcome.direct = there == content;
            std::string chunk(1u << 20, '\0');
            for (;;) {
                ULONG got = 0;
                const HRESULT hr = there->Read(chunk.data(), static_cast<ULONG>(chunk.size()), &got);
                outcome.bytes.append(chunk.data(), got);
                if (FAILED(hr) || got == 0) break;
            }
            there->Release();
        }
        CoUninitialize();
        SetEvent(done);
    });
    if (WaitForSingleObject(done, 3000) == WAIT_TIMEOUT) {
        outcome.blocked = true;
        // Serve the UI thread's messages now, so a stream that needs them can finish.
        while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
    }
    reader.join();
    CloseHandle(done);
    return outcome;
}

void record_answer(Exchange& exchange) {
    if (!exchange.response) {
        record("response id=" + std::to_string(exchange.id) + " none");
        return;
    }
    const ResponseFacts facts = facts_of(exchange.response.Get());
    const ReadOutcome read = read_elsewhere(facts.content);
    // The response's own reference should be the stream's last: one more is never let go.
    ULONG stream_refs = 0;
    if (facts.content) {
        facts.content->AddRef();
        stream_refs = facts.content->Release();
    }
    record("response id=" + std::to_string(exchange.id) + " status=" + std::to_string(facts.status) + " reason=" +
           field(facts.reason) + " headers=" + field(facts.headers) + " length=" + std::to_string(read.bytes.size()) +
           " fnv=" + std::to_string(fnv1a(read.bytes)) + " stream-refs=" + std::to_string(stream_refs) + " read=" +
           (read.blocked  ? "blocked"
            : read.direct ? "direct"
                          : "marshalled") +
           " body=" + field(read.bytes.size() <= 4096 ? std::string_view(read.bytes) : std::string_view("(long)")));
    if (read.bytes.size() <= 65536) last_body = read.bytes;
    exchange.response.Reset();
}

// Sends one request to the view's handlers; then() follows once it is answered.
void send_request(std::wstring method, std::wstring uri, std::vector<std::pair<std::wstring, std::wstring>> headers,
                  std::string body, std::function<void()> then, int failing_responses = 0) {
    ViewState* view = current_view();
    auto exchange = std::make_shared<Exchange>();
    exchange->id = next_id++;
    exchange->failing_responses = failing_responses;
    exchanges.push_back(exchange);
    record("request id=" + std::to_string(exchange->id) + " method=" + field(method) + " uri=" + field(uri));
    bool filtered = false;
    for (const auto& filter : view ? view->filters : std::vector<std::wstring>{})
        filtered = filtered || matches(filter, uri);
    if (!view || view->closed || !filtered) {
        record("unserved id=" + std::to_string(exchange->id));
        then();
        return;
    }
    auto done = std::make_shared<std::function<void()>>(std::move(then));
    exchange->finished = [done](Exchange& finished) {
        record_answer(finished);
        if (*done) std::exchange(*done, nullptr)();
    };
    auto args = make_request(exchange, std::move(method), std::move(uri), std::move(headers), std::move(body));
    const auto handlers = view->requested;  // a handler may close the view
    for (const auto& [token, handler] : handlers) handler->Invoke(view->view.Get(), args.Get());
    if (!exchange->deferred && exchange->finished) std::exchange(exchange->finished, nullptr)(*exchange);
    auto weak = std::weak_ptr<Exchange>(exchange);
    post_after(k_answer_timeout_ms, [weak, done] {
        auto held = weak.lock();
        if (!held || !*done) return;
        record("timeout id=" + std::to_string(held->id));
        held->finished = nullptr;
        std::exchange(*done, nullptr)();
    });
}

void request_step(const std::vector<std::wstring>& step) {
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    std::string body;
    bool wait = true;
    int failing_responses = 0;
    for (std::size_t i = 3; i < step.size(); ++i) {
        const std::wstring& part = step[i];
        if (part.starts_with(L"H:")) {
            const auto colon = part.find(L':', 2);
            std::wstring value = part.substr(colon + 1);
            while (!value.empty() && value.front() == L' ') value.erase(0, 1);
            headers.emplace_back(part.substr(2, colon - 2), value);
        } else if (part.starts_with(L"B:")) {
            body = narrow(part.substr(2));
        } else if (part == L"nowait") {
            wait = false;
        } else if (part == L"failput") {
            failing_responses = 1;
        }
    }
    if (wait) {
        send_request(step[1], step[2], std::move(headers), std::move(body), continue_later, failing_responses);
        return;
    }
    ++outstanding;
    send_request(
        step[1], step[2], std::move(headers), std::move(body), [] { --outstanding; }, failing_responses);
    continue_later();
}

// The descriptor's slices, fetched one after another as the bridge does, then its release.
void slices_step() {
    const auto number_after = [](const std::string& key) -> std::uint64_t {
        const auto at = last_body.find("\"" + key + "\":");
        if (at == std::string::npos) return 0;
        std::size_t from = at + key.size() + 3;
        while (from < last_body.size() && (last_body[from] == '"' || last_body[from] == ' ')) ++from;
        return std::strtoull(last_body.c_str() + from, nullptr, 10);
    };
    const std::uint64_t id = number_after("id"), size = number_after("size"), slice = number_after("slice");
    if (slice == 0) {
        record("fault what=no-descriptor");
        continue_later();
        return;
    }
    ViewState* view = current_view();
    const std::wstring base =
        view->source.substr(0, view->source.find(L'/', 8) + 1) + L".ipc/slice/" + std::to_wstring(id) + L"/";
    auto count = std::make_shared<std::uint64_t>((size + slice - 1) / slice);
    auto index = std::make_shared<std::uint64_t>(0);
    auto fetch = std::make_shared<std::function<void()>>();
    *fetch = [base, count, index, fetch] {
        if (*index == *count) {
            send_request(L"POST", base + L"release", {}, {}, [fetch] {
                *fetch = nullptr;  // ends the cycle
                continue_later();
            });
            return;
        }
        send_request(L"GET", base + std::to_wstring((*index)++), {}, {}, [fetch] { post(*fetch); });
    };
    (*fetch)();
}

HWND dialog_of_process() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            wchar_t class_name[16] = {};
            GetClassNameW(window, class_name, 16);
            if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
                std::wstring_view(class_name) == L"#32770") {
                reinterpret_cast<Search*>(context)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Calls then once ready() holds, checking every few milliseconds; gives up (recording what) after a while.
void poll_until(std::function<bool()> ready, const char* what, unsigned waited = 0) {
    if (ready()) {
        continue_later();
        return;
    }
    if (waited > k_answer_timeout_ms) {
        record(std::string("timeout what=") + what);
        continue_later();
        return;
    }
    post_after(k_poll_ms, [ready, what, waited] { poll_until(ready, what, waited + k_poll_ms); });
}

void run_next() {
    if (next_step >= steps.size()) {
        record("script-done");
        return;
    }
    const std::vector<std::wstring> step = steps[next_step++];
    const std::wstring& kind = step[0];
    record("step " + field(kind) + (step.size() > 1 ? " " + field(step[1]) : std::string()));
    ViewState* view = current_view();
    const bool user = step.size() > 2 && step[2] == L"user";
    if (kind == L"request") {
        request_step(step);
    } else if (kind == L"slices") {
        slices_step();
    } else if (kind == L"navigate" || kind == L"frame-navigate") {
        auto args = make_navigation(step[1], user);
        auto& handler = kind == L"navigate" ? view->navigation_starting : view->frame_navigation_starting;
        if (handler) handler->Invoke(view->view.Get(), args.Get());
        record("navigation cancelled=" + std::string(navigation_cancelled(args.Get()) ? "1" : "0"));
        continue_later();
    } else if (kind == L"new-window") {
        auto args = make_new_window(step[1], user);
        if (view->new_window) view->new_window->Invoke(view->view.Get(), args.Get());
        record("new-window handled=" + std::string(new_window_handled(args.Get()) ? "1" : "0"));
        continue_later();
    } else if (kind == L"key") {
        const bool handled =
            press_key(*view, static_cast<UINT>(std::stoul(step[1])), step.size() > 2 && step[2] == L"ctrl");
        record("key vk=" + narrow(step[1]) + " handled=" + (handled ? "1" : "0"));
        continue_later();
    } else if (kind == L"context-menu") {
        const std::vector<std::wstring> names(step.begin() + 1, step.end());
        std::string left;
        for (const auto& name : show_context_menu(*view, names)) left += (left.empty() ? "" : ",") + narrow(name);
        record("context-menu items=" + field(left));
        continue_later();
    } else if (kind == L"process-failed") {
        // Raised in a turn of its own, with the script's next step queued behind it: what the shell does
        // about it may hold the UI thread in a dialog's loop, where the script goes on.
        auto args = make_process_failure(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(std::stoi(step[1])));
        auto handler = view->process_failed;
        ComPtr<ICoreWebView2> sender = view->view;
        post([handler, sender, args] {
            if (handler) handler->Invoke(sender.Get(), args.Get());
        });
        continue_later();
    } else if (kind == L"wait-load") {
        poll_until(
            [] {
                if (loads_seen == loads_awaited) return false;
                ++loads_awaited;
                return true;
            },
            "load");
    } else if (kind == L"wait-dialog") {
        poll_until([] { return dialog_of_process() != nullptr; }, "dialog");
    } else if (kind == L"cancel-dialog") {
        if (HWND dialog = dialog_of_process()) PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        continue_later();
    } else if (kind == L"await") {
        poll_until([] { return outstanding == 0; }, "answers");
    } else if (kind == L"close") {
        if (view) PostMessageW(view->parent, WM_CLOSE, 0, 0);
        continue_later();
    } else {
        record("fault what=unknown-step");
        continue_later();
    }
}

}  // namespace

void on_page_navigated(ViewState& view) {
    record("page-loaded view=" + std::to_string(view.id) + " uri=" + field(view.source));
    if (!started) {
        started = true;
        load_script();
        continue_later();
        return;
    }
    ++loads_seen;
}

void record_open_deferrals() {
    for (const auto& exchange : exchanges)
        if (exchange->deferred && exchange->completions == 0)
            record("deferral-open id=" + std::to_string(exchange->id));
}

}  // namespace stand_in
