#include "host/commands.hpp"

#include <exception>
#include <stdexcept>

#include "host/base64.hpp"
#include "host/error_answer.hpp"
#include "host/file_read.hpp"
#include "host/file_write.hpp"
#include "host/json_args.hpp"
#include "host/pdf_path.hpp"
#include "host/read_pdf.hpp"
#include "host/upload_store.hpp"
#include "host/uri.hpp"
#include "host/utf8.hpp"

namespace ovelo {
namespace {

// Runs a handler and turns anything it throws into an error answer, so the call is answered exactly once.
template <typename Handler>
Answer guarded(Handler&& handler) {
    try {
        return handler();
    } catch (...) {
        return error_answer(std::current_exception());
    }
}

Answer pending_files(Pending& pending) { return JsonResult{json_string_list(pending.take())}; }

// Answered once the page's print has ended, so the page knows when to leave the state it printed in: a web
// view may tell it nothing of a cancelled print dialog.
void print_page(const Call& call, Shell& shell) {
    try {
        shell.print(call.window, [respond = call.respond](std::optional<std::string> error) {
            if (error)
                respond(ErrorResult{std::move(*error)});
            else
                respond(JsonResult{std::string(json_null)});
        });
    } catch (...) {
        call.respond(error_answer(std::current_exception()));
    }
}

// follow_file {path}: the page shows the PDF file at path and wants to hear when it changes on disk.
Answer follow_file(Call& call, Shell& shell) {
    auto target = pdf_path_argument("follow_file", call.args);
    if (auto* error = std::get_if<ErrorResult>(&target)) return std::move(*error);
    shell.follow_file(call.window, std::move(std::get<std::string>(target)));
    return JsonResult{std::string(json_null)};
}

// unfollow_file {}: the page shows a document that is no file of a path, or none.
Answer unfollow_file(const Call& call, Shell& shell) {
    shell.follow_file(call.window, std::nullopt);
    return JsonResult{std::string(json_null)};
}

Answer read_pdf(Call& call) {
    auto target = read_pdf_path(call.args);
    if (auto* error = std::get_if<ErrorResult>(&target)) return std::move(*error);
    return read_whole_file(std::get<std::string>(target));
}

std::string suggested_name(std::string_view name) {
    const std::string_view trimmed = trim_white_space(name);
    return trimmed.empty() ? std::string("document.pdf") : std::string(trimmed);
}

// The bytes of the upload the page made before the call; they are the call's own from now on.
ByteBuffer uploaded_bytes(Call& call, std::string_view id) {
    auto bytes = call.take_upload ? call.take_upload(id) : std::nullopt;
    if (!bytes) throw std::runtime_error(std::string(no_such_upload_text));
    return std::move(*bytes);
}

Answer save_pdf(Call& call, Shell& shell) {
    ByteBuffer bytes;
    std::string suggestion;
    {
        // data: the document as base64 text, or a reference to the upload that carried its bytes.
        const StringArgs args("save_pdf", call.args, {"data", "name"}, "data");
        const auto upload = args.upload(0);
        bytes = upload ? uploaded_bytes(call, *upload) : decode_base64(args[0]);
        suggestion = suggested_name(args[1]);
    }
    // The text is no longer needed; do not hold it while the dialog is open.
    std::string().swap(call.args);

    const DialogChoice choice = shell.save_dialog(suggestion, {{"PDF document", {"pdf"}}});
    std::string chosen;
    switch (choice.kind) {
        case DialogChoice::Kind::Cancelled:
            return JsonResult{std::string(json_null)};
        case DialogChoice::Kind::Path:
            chosen = choice.value;
            break;
        case DialogChoice::Kind::Uri: {
            auto path = file_uri_to_path(choice.value);
            if (!path) return ErrorResult{std::string(invalid_url_text)};
            chosen = std::move(*path);
            break;
        }
    }

    const std::string path = force_pdf_extension(chosen);
    // The user confirmed the path they picked, not the one forcing the extension landed on.
    if (path != chosen && path_exists(path) && !shell.confirm_replace(path)) return JsonResult{std::string(json_null)};
    replace_file(path, bytes);
    return JsonResult{json_string(file_name(path).value_or(std::string_view()))};
}

}  // namespace

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

void Commands::dispatch(Call& call, Shell& shell) {
    const std::string_view name = call.name;
    if (name == "pending_files") {
        call.respond(guarded([&] { return pending_files(*pending_); }));
        return;
    }
    if (name == "print_page") {
        print_page(call, shell);
        return;
    }
    if (name == "follow_file") {
        call.respond(guarded([&] { return follow_file(call, shell); }));
        return;
    }
    if (name == "unfollow_file") {
        call.respond(guarded([&] { return unfollow_file(call, shell); }));
        return;
    }
    Answer (*task)(Call&, Shell&) = nullptr;
    if (name == "read_pdf") task = [](Call& c, Shell&) { return read_pdf(c); };
    if (name == "save_pdf") task = [](Call& c, Shell& s) { return save_pdf(c, s); };
    if (!task) {
        call.respond(ErrorResult{command_not_found(name)});
        return;
    }

    // A save counts from here, on the main thread, so that none can slip past wait_for_saves.
    std::shared_ptr<void> save_counted;
    if (name == "save_pdf") {
        {
            std::lock_guard lock(saves_->mutex);
            ++saves_->count;
        }
        save_counted = std::shared_ptr<void>(nullptr, [saves = saves_](void*) {
            std::lock_guard lock(saves->mutex);
            if (--saves->count == 0) saves->idle.notify_all();
        });
    }
    auto owned = std::make_shared<Call>(std::move(call));
    try {
        shell.spawn([owned, &shell, task, save_counted]() mutable {
            owned->respond(guarded([&] { return task(*owned, shell); }));
            save_counted.reset();
        });
    } catch (...) {
        owned->respond(error_answer(std::current_exception()));
    }
}

void Commands::wait_for_saves() {
    std::unique_lock lock(saves_->mutex);
    // The predicate is tested under the lock before sleeping and after each wake-up, so an idle
    // state returns at once and a spurious wake-up does no harm.
    saves_->idle.wait(lock, [this] { return saves_->count == 0; });
}

}  // namespace ovelo
