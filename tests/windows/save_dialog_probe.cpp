// A test program of the Windows build: one save_pdf call taken the way a page's call is, by the real command
// dispatcher on the UI thread with the real Windows shell (its pool and its save dialog), owned by a real main
// window; only the web view is missing. Prints the window's client size, then the call's answer, and ends.
// Usage: ovelo_save_probe.exe BASE64_DATA NAME
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/commands.hpp"
#include "host/config.hpp"
#include "host/pending.hpp"
#include "shell/win/main_window.hpp"
#include "shell/win/ui_queue.hpp"
#include "shell/win/win_shell.hpp"

namespace {

void print_answer(const ovelo::Answer& answer) {
    if (const auto* json = std::get_if<ovelo::JsonResult>(&answer)) std::printf("answer json %s\n", json->text.c_str());
    if (const auto* error = std::get_if<ovelo::ErrorResult>(&answer))
        std::printf("answer error %s\n", error->text.c_str());
    if (std::holds_alternative<ovelo::ByteBuffer>(answer)) std::printf("answer bytes\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ovelo;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BASE64_DATA NAME\n", argv[0]);
        return 2;
    }
    if (FAILED(OleInitialize(nullptr))) return 1;
    const Config config = build_config();
    auto ui = win::UiQueue::create();
    win::WinShell shell(ui);

    win::WindowEvents events;
    events.destroyed = [&shell] {
        shell.close();
        PostQuitMessage(0);
    };
    HWND window = win::create_main_window(config.windows.front(), config.identity.identifier, std::move(events));
    shell.set_dialog_owner(window);
    win::show_main_window(window, config.windows.front());
    RECT client{};
    GetClientRect(window, &client);
    std::printf("client %ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::fflush(stdout);

    Commands commands(std::make_shared<Pending>());
    Call call;
    call.name = "save_pdf";
    call.args = nlohmann::json{{"data", argv[1]}, {"name", argv[2]}}.dump();
    call.window = reinterpret_cast<std::uintptr_t>(window);
    call.respond = [ui](Answer answer) {
        print_answer(answer);
        ui->post([] { PostQuitMessage(0); });
    };
    ui->post([&] { commands.dispatch(call, shell); });

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    shell.close();
    commands.wait_for_saves();
    ui->close();
    OleUninitialize();
    return 0;
}
