#include "shell/gtk/extension/file_reader.hpp"

#include <gio/gunixfdlist.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/document_limit.hpp"
#include "host/error_answer.hpp"
#include "host/io_error.hpp"
#include "host/read_to_end.hpp"
#include "host/readable_file_posix.hpp"
#include "shell/gtk/extension/reader_protocol.hpp"
#include "shell/gtk/glib_ptr.hpp"

namespace ovelo::gtk::reader {
namespace {

constexpr const char* k_page_gone = "the page that asked is gone";
// Four threads fill a new buffer about three times as fast as one; more add little.
constexpr unsigned k_read_parts = 4;

// Memory for the file's bytes. The web process's engine keeps the memory of every ArrayBuffer in its own cage
// and stops the process when asked to make one over memory outside it, so the memory is the engine's: that of a
// private ArrayBuffer, owner, which asking for its memory has pinned (a pinned buffer cannot be transferred,
// so the page is never given it).
struct CagedMemory {
    GObjectPtr<JSCValue> owner;
    std::uint8_t* data = nullptr;
};

std::optional<CagedMemory> allocate_caged(JSCContext* context, std::size_t size) {
    GObjectPtr<JSCValue> bytes(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size));
    if (!bytes || jsc_context_get_exception(context)) {
        jsc_context_clear_exception(context);
        return std::nullopt;
    }
    CagedMemory memory{GObjectPtr<JSCValue>(jsc_value_typed_array_get_buffer(bytes.get()))};
    memory.data = static_cast<std::uint8_t*>(jsc_value_array_buffer_get_data(memory.owner.get(), nullptr));
    return memory;
}

// The page's ArrayBuffer: a new one over the memory's first size bytes, free to be transferred like any other.
// It holds the memory's owner until the engine lets it go; the owner is released from the main loop, not from
// within the engine's collection that lets it go.
GObjectPtr<JSCValue> page_buffer(JSCContext* context, CagedMemory memory, std::size_t size) {
    auto* owner = memory.owner.release();
    return GObjectPtr<JSCValue>(jsc_value_new_array_buffer(
        context, memory.data, size,
        [](gpointer owner) {
            g_idle_add(
                [](gpointer owner) {
                    g_object_unref(owner);
                    return G_SOURCE_REMOVE;
                },
                owner);
        },
        owner));
}

// One call, from the page's promise to its settling: kept while the window's side answers and while the file
// is read.
class ReadCall {
public:
    explicit ReadCall(JSCContext* context) : context_(ref_object(context)) {}

    JSCValue* make_promise() {
        return jsc_value_new_promise(
            context_.get(),
            [](JSCValue* resolve, JSCValue* reject, gpointer data) {
                auto* call = static_cast<ReadCall*>(data);
                call->resolve_ = ref_object(resolve);
                call->reject_ = ref_object(reject);
            },
            this);
    }

    JSCContext* context() const { return context_.get(); }

    void fail(const std::string& text) {
        GObjectPtr<JSCValue> done(jsc_value_function_call(reject_.get(), G_TYPE_STRING, text.c_str(), G_TYPE_NONE));
    }

    // Settles with an ArrayBuffer over the first size bytes of memory.
    void succeed(CagedMemory memory, std::size_t size) {
        GObjectPtr<JSCValue> buffer(page_buffer(context_.get(), std::move(memory), size));
        if (!buffer) {
            fail(std::string(out_of_memory_text));
            return;
        }
        GObjectPtr<JSCValue> done(jsc_value_function_call(resolve_.get(), JSC_TYPE_VALUE, buffer.get(), G_TYPE_NONE));
    }

    // Settles with the parts, one after the other, in new memory.
    void succeed_with(std::initializer_list<std::pair<const std::uint8_t*, std::size_t>> parts) {
        std::size_t size = 0;
        for (const auto& part : parts) size += part.second;
        auto memory = allocate_caged(context_.get(), size);
        if (!memory) {
            fail(std::string(out_of_memory_text));
            return;
        }
        std::size_t at = 0;
        for (const auto& [data, length] : parts) {
            if (length) std::memcpy(memory->data + at, data, length);
            at += length;
        }
        succeed(std::move(*memory), size);
    }

private:
    GObjectPtr<JSCContext> context_;
    GObjectPtr<JSCValue> resolve_;
    GObjectPtr<JSCValue> reject_;
};

// The file's reading, off the page's thread (a document of hundreds of MB would stall the page otherwise),
// into memory of the length the file had; what the file has beyond that, should it have grown, is kept apart.
struct ReadJob {
    ReadableFile file;
    CagedMemory memory;
    std::size_t filled = 0;
    ByteBuffer beyond;
    std::string error;
};

void read_in_thread(GTask* task, gpointer /*source*/, gpointer data, GCancellable* /*cancellable*/) {
    auto* job = static_cast<ReadJob*>(data);
    try {
        job->filled = fill_from_start(job->file, job->memory.data, job->file.size, k_read_parts);
        if (job->filled == job->file.size) {
            job->beyond = read_to_end(
                0, [job](std::uint8_t* into, std::size_t size) { return read_some(job->file, into, size); },
                k_largest_document - job->filled);
        }
    } catch (...) {
        job->error = error_answer(std::current_exception()).text;
    }
    g_task_return_boolean(task, TRUE);
}

void on_read(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadCall> call(static_cast<ReadCall*>(data));
    auto* job = static_cast<ReadJob*>(g_task_get_task_data(G_TASK(result)));
    // Let go of here, on the page's thread: the task itself may end on its worker's.
    CagedMemory memory = std::move(job->memory);
    if (!job->error.empty()) {
        call->fail(job->error);
    } else if (job->beyond.size == 0) {
        call->succeed(std::move(memory), job->filled);  // the memory the file was read into, as it is
    } else {
        call->succeed_with({{memory.data, job->filled}, {job->beyond.data.get(), job->beyond.size}});
    }
}

// Reads the file the answer holds; the read takes the call over once it has started.
void read_handed_file(std::unique_ptr<ReadCall>& call, WebKitUserMessage* answer) {
    GUnixFDList* fds = webkit_user_message_get_fd_list(answer);
    GError* raw_error = nullptr;
    UniqueFd fd(fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, &raw_error) : -1);
    GErrorPtr error(raw_error);
    if (!fd) {
        call->fail(std::string("the file was not handed over") + (error ? std::string(": ") + error->message : ""));
        return;
    }
    auto job = std::make_unique<ReadJob>();
    job->file = readable(std::move(fd));
    // The host refused a larger file, but this one may have grown since.
    if (job->file.size > k_largest_document) {
        call->fail(std::string(too_large_text));
        return;
    }
    auto memory = allocate_caged(call->context(), job->file.size);
    if (!memory) {
        call->fail(std::string(out_of_memory_text));
        return;
    }
    job->memory = std::move(*memory);
    GObjectPtr<GTask> task(g_task_new(nullptr, nullptr, on_read, call.release()));
    g_task_set_task_data(task.get(), job.release(), [](gpointer p) { delete static_cast<ReadJob*>(p); });
    g_task_run_in_thread(task.get(), read_in_thread);
}

std::string text_of(GVariant* parameters) {
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return "the answer has no text";
    return g_variant_get_string(parameters, nullptr);
}

void on_answer(GObject* page, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadCall> call(static_cast<ReadCall*>(data));
    try {
        GError* raw_error = nullptr;
        GObjectPtr<WebKitUserMessage> answer(
            webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &raw_error));
        GErrorPtr error(raw_error);
        if (!answer) {
            call->fail(error ? error->message : k_page_gone);
            return;
        }
        const std::string name = webkit_user_message_get_name(answer.get());
        GVariant* parameters = webkit_user_message_get_parameters(answer.get());
        if (name == k_file) {
            read_handed_file(call, answer.get());
        } else if (name == k_bytes && parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
            call->succeed_with(
                {{static_cast<const std::uint8_t*>(g_variant_get_data(parameters)), g_variant_get_size(parameters)}});
        } else {
            call->fail(text_of(parameters));
        }
    } catch (...) {
        if (call) call->fail(error_answer(std::current_exception()).text);
    }
}

// The reader itself: read(args) with the call's arguments as JSON text; a promise of the file's bytes.
JSCValue* read(const char* args, gpointer data) {
    JSCContext* context = jsc_context_get_current();
    try {
        auto call = std::make_unique<ReadCall>(context);
        JSCValue* promise = call->make_promise();
        GObjectPtr<WebKitWebPage> page = static_cast<WeakRef<WebKitWebPage>*>(data)->get();
        if (!page) {
            call->fail(k_page_gone);
            return promise;
        }
        WebKitUserMessage* question = webkit_user_message_new(k_read, g_variant_new_string(args ? args : ""));
        webkit_web_page_send_message_to_view(page.get(), question, nullptr, on_answer, call.release());
        return promise;
    } catch (...) {
        // Nothing may escape into the engine: the page's call throws the failure's text instead.
        jsc_context_throw(context, error_answer(std::current_exception()).text.c_str());
        return jsc_value_new_undefined(context);
    }
}

}  // namespace

void place_file_reader(JSCContext* context, WebKitWebPage* page, const char* name) {
    GObjectPtr<JSCValue> function(jsc_value_new_function(
        context, name, G_CALLBACK(read), new WeakRef<WebKitWebPage>(page),
        [](gpointer p) { delete static_cast<WeakRef<WebKitWebPage>*>(p); }, JSC_TYPE_VALUE, 1, G_TYPE_STRING));
    GObjectPtr<JSCValue> global(jsc_context_get_global_object(context));
    jsc_value_object_define_property_data(global.get(), name, JSC_VALUE_PROPERTY_CONFIGURABLE, function.get());
}

}  // namespace ovelo::gtk::reader
