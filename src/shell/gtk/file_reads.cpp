/*
 * Answers the read_pdf questions that reach a view as user messages. The signal handler checks the
 * caller and copies the arguments on the main thread, then spawns a task for the file work. The
 * task's outcome goes back to the main thread, where the overload for its kind builds the reply. A
 * shared Question carries the message through these steps, while refusals and exceptions caught in
 * the handler are answered at once with an error text.
 */
#include "shell/gtk/file_reads.hpp"

#include <gio/gunixfdlist.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/ipc.hpp"
#include "host/read_pdf_handover_posix.hpp"
#include "host/uri.hpp"
#include "shell/gtk/extension/reader_protocol.hpp"
#include "shell/gtk/glib_bytes.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

struct Context {
    GtkShell& shell;
    const Config& config;
};

WebKitUserMessage* error_message(std::string_view text) {
    // A string_view need not end in a NUL, which g_variant_new_string requires, hence the copy.
    const std::string owned(text);
    return webkit_user_message_new(reader::k_error, g_variant_new_string(owned.c_str()));
}

WebKitUserMessage* answer_message(HandedFile& file) {
    GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
    GError* raw_error = nullptr;
    // The list holds a copy of the descriptor; ours closes when file goes.
    const bool added = g_unix_fd_list_append(fds.get(), file.fd.get(), &raw_error) >= 0;
    GErrorPtr error(raw_error);
    if (!added) return error_message(std::string("cannot hand the file over: ") + error->message);
    return webkit_user_message_new_with_fd_list(reader::k_file, nullptr, fds.get());
}

WebKitUserMessage* answer_message(ByteBuffer& bytes) {
    GBytesPtr owned = bytes_of(std::move(bytes));
    // The variant takes its own reference to the bytes, so owned may go on return. TRUE skips the
    // check of the serialised form, which a plain byte array cannot fail.
    return webkit_user_message_new(reader::k_bytes,
                                   g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, owned.get(), TRUE));
}

WebKitUserMessage* answer_message(ErrorResult& error) { return error_message(error.text); }

// The question stays referenced until its reply has been sent, from the main thread; a view that has closed
// meanwhile gets none.
class Question {
public:
    Question(WebKitWebView* view, WebKitUserMessage* message) : message_(ref_object(message).release()), view_(view) {}

    void reply(WebKitUserMessage* answer) {
        OVELO_ASSERT_MAIN_THREAD();
        if (!view_.get()) {
            // A new message carries a floating reference that nobody has claimed: sinking it and
            // then dropping it frees the answer, and with it any descriptors or bytes it holds.
            g_object_ref_sink(answer);
            g_object_unref(answer);
            return;
        }
        webkit_user_message_send_reply(message_.get(), answer);  // sinks answer
    }

private:
    MainThreadPtr<WebKitUserMessage> message_;
    WeakRef<WebKitWebView> view_;
};

std::optional<std::string_view> text_or_none(const char* text) {
    return text ? std::optional<std::string_view>(text) : std::nullopt;
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    // FALSE leaves messages of other names to further handlers; past this point each path returns
    // TRUE, refusals included.
    if (std::string_view(webkit_user_message_get_name(message)) != reader::k_read) return FALSE;
    auto* context = static_cast<Context*>(data);
    auto question = std::make_shared<Question>(view, message);
    try {
        // A message has no Origin header: the page the view shows stands for it.
        const WindowEntry* entry = context->shell.find_window(context->shell.window_of(view));
        const auto page = text_or_none(webkit_web_view_get_uri(view));
        // caller only views this string, so it needs a variable that lives through the check.
        // Without a page the caller's origin is nullopt, not an empty text.
        const std::string origin = page ? origin_of(*page) : std::string();
        const Caller caller{entry ? std::optional<std::string_view>(entry->label) : std::nullopt,
                            page ? std::optional<std::string_view>(origin) : std::nullopt, page};
        if (!caller_allowed(context->config.grant, caller)) {
            question->reply(error_message(refused_caller_text));
            return TRUE;
        }
        GVariant* parameters = webkit_user_message_get_parameters(message);
        std::string args;
        if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
            args = g_variant_get_string(parameters, nullptr);
        }
        // The arguments are copied out because message belongs to the main thread; if they were
        // not a string, the empty text goes on to read_pdf_handover.
        context->shell.spawn([question, args = std::move(args)]() mutable {
            auto handover = std::make_shared<Handover>(read_pdf_handover(std::move(args)));
            invoke_on_main([question, handover] {
                question->reply(std::visit([](auto& answer) { return answer_message(answer); }, *handover));
            });
        });
    } catch (const std::exception& e) {
        question->reply(error_message(e.what()));
    }
    return TRUE;
}

}  // namespace

void answer_file_reads(WebKitWebView* view, GtkShell& shell, const Config& config) {
    OVELO_ASSERT_MAIN_THREAD();
    // The connection owns the Context and deletes it when the handler is disconnected, at the
    // latest with the view.
    g_signal_connect_data(
        view, "user-message-received", G_CALLBACK(on_user_message), new Context{shell, config},
        [](gpointer data, GClosure*) { delete static_cast<Context*>(data); }, GConnectFlags{});
}

}  // namespace ovelo::gtk
