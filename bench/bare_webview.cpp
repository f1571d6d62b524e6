// A bare WebKitGTK program for the start-up benchmark: one 1100x800 window whose web view shows the page
// files of a folder, read into memory first and served uncompressed from a custom scheme. When the page's
// scripts have run, it prints the monotonic clock in nanoseconds on stdout.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

// Keys are request paths with a leading slash, such as "/index.html". main fills the map before it
// creates the web context, so serve finds the full set from the first request on.
std::map<std::string, GBytes*> files;

// Decides by suffix alone. Whatever is neither .html nor .js counts as a font, which holds for the
// .woff2 names main loads.
const char* content_type(const std::string& name) {
    if (name.ends_with(".html")) return "text/html";
    if (name.ends_with(".js")) return "text/javascript";
    return "application/font-woff";
}

// Answers each request of the "bare" scheme from memory. A path that is not in the map gets
// index.html, and so does /first-script, so the script's fetch also completes normally.
void serve(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    // The clock is read before any reply is built, so the printed time leaves out the cost of
    // answering this request.
    if (path == "/first-script") {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The seconds are widened before the multiplication: 12 s and 345 ns print as 12000000345.
        std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        // A piped stdout is block buffered, so without the flush the line would wait until the
        // program exits.
        std::fflush(stdout);
    }
    const auto it = files.find(path);
    GBytes* body = it != files.end() ? it->second : files["/index.html"];
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(body)),
                                     it != files.end() ? content_type(path) : "text/html");
    // The request holds its own reference to the stream, so the one from its creation is dropped
    // here.
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, gtk_init_check returns false when no display can be opened, so both
    // failures end in the same usage message.
    if (argc != 2 || !gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "usage: bare_webview PAGE_DIR (with a display)\n");
        return 2;
    }
    for (const char* name : {"index.html", "pdf.min.js", "pdf.worker.min.js", "manrope-500.woff2", "manrope-700.woff2",
                             "manrope-800.woff2"}) {
        gchar* data = nullptr;
        gsize size = 0;
        gchar* path = g_build_filename(argv[1], name, nullptr);
        if (!g_file_get_contents(path, &data, &size, nullptr)) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        g_free(path);
        // g_bytes_new_take takes over the buffer, so data must not be freed here, while path is a
        // separate allocation.
        files[std::string("/") + name] = g_bytes_new_take(data, size);
    }

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Injection at document end comes after the page is parsed, and the fetch then reaches serve
    // as an ordinary request. The top-frame limit keeps inner frames from printing further lines.
    WebKitUserScript* script =
        webkit_user_script_new("fetch('bare://localhost/first-script')", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 800);
    // Both properties can only be set at construction, so they are passed to g_object_new.
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
