/*
 * Shows the save dialog and the replace question without blocking, and hands each answer to a
 * Deliver callback. The show functions run on the main thread, move the callback to the heap as
 * signal data and return at once. The response handler later takes that data back, disconnects
 * itself and delivers the choice. Exceptions stop in the handlers, because they are called from
 * GLib's signal code.
 */
#include "shell/gtk/main_dialogs.hpp"

#include <cctype>
#include <memory>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace ovelo::gtk {
namespace {

struct SaveDialogState {
    GObjectPtr<GtkFileChooserNative> dialog;
    Deliver<DialogChoice> deliver;
};

// Prefers a local path and falls back to the URI for a file that has none, such as one on a remote
// mount. With no file chosen it returns the default DialogChoice.
DialogChoice choice_of(GtkFileChooser* chooser) {
    GObjectPtr<GFile> file(gtk_file_chooser_get_file(chooser));
    if (!file) return {};
    if (GCharPtr path{g_file_get_path(file.get())}) return {DialogChoice::Kind::Path, path.get()};
    GCharPtr uri{g_file_get_uri(file.get())};
    return {DialogChoice::Kind::Uri, uri.get()};
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    // Owns the state from here on; the dialog is released when the state goes.
    std::unique_ptr<SaveDialogState> state(static_cast<SaveDialogState*>(data));
    // The data is freed when this handler returns, so no later response may reach it.
    g_signal_handlers_disconnect_by_data(dialog, data);
    try {
        // Stays at its default for every response but accept, which covers cancelling and closing
        // the dialog.
        DialogChoice choice;
        if (response == GTK_RESPONSE_ACCEPT) choice = choice_of(GTK_FILE_CHOOSER(dialog));
        state->deliver(std::move(choice));
    } catch (...) {
        g_critical("the save dialog's answer was lost");
    }
}

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Deliver<bool>> deliver(static_cast<Deliver<bool>*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);
    // Taken down before delivery, so the question is gone even if the callback throws.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    try {
        (*deliver)(response == GTK_RESPONSE_ACCEPT);
    } catch (...) {
        g_critical("the replace question's answer was lost");
    }
}

}  // namespace

// Letters become a pair in brackets and other characters stay as they are: "mp3" gives
// "*.[mM][pP]3".
std::string case_insensitive_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        const auto u = static_cast<unsigned char>(c);
        // The cast keeps negative char values out of isalpha, where they are undefined; the 0x80
        // limit keeps bytes of multi-byte UTF-8 characters whole in any locale.
        if (std::isalpha(u) && u < 0x80) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void show_save_dialog(GtkWindow* parent, const std::string& suggested_name, const std::vector<FileFilter>& filters,
                      Deliver<DialogChoice> deliver) {
    OVELO_ASSERT_MAIN_THREAD();
    auto state = std::make_unique<SaveDialogState>();
    // The null labels leave the button texts to GTK.
    state->dialog.reset(gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr));
    state->deliver = std::move(deliver);
    auto* chooser = GTK_FILE_CHOOSER(state->dialog.get());
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    // GTK 3 otherwise accepts an existing file without asking whether to replace it.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating; the chooser takes it
        gtk_file_filter_set_name(gtk_filter, filter.label.c_str());
        for (const auto& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, case_insensitive_pattern(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    auto* native = GTK_NATIVE_DIALOG(state->dialog.get());
    g_signal_connect(native, "response", G_CALLBACK(on_save_response), state.get());
    // Released only after the handler is connected; an exception before this point still frees the
    // dialog and the callback.
    state.release();  // on_save_response takes it back
    gtk_native_dialog_show(native);
}

void show_replace_question(GtkWindow* parent, const std::string& path, Deliver<bool> deliver) {
    OVELO_ASSERT_MAIN_THREAD();
    GCharPtr name{g_path_get_basename(path.c_str())};
    // GTK owns this top-level window, so no owning pointer holds it; the response handler destroys
    // it. The name goes in through %s, so a percent sign in it is shown as it is.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "A file named \u201c%s\u201d already exists. Replace it?", name.get());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "Replacing it overwrites its contents.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                           nullptr);
    // Pressing Enter straight away keeps the existing file.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect(dialog, "response", G_CALLBACK(on_question_response), new Deliver<bool>(std::move(deliver)));
    gtk_widget_show(dialog);
}

}  // namespace ovelo::gtk
