// Large arguments travel from the page as uploads: the page announces the size, the host allocates one
// buffer for it, and the page sends it as pieces of a few MiB, each its own request, written straight into
// that buffer. A command then takes the completed buffer by its id. Uploads belong to the page load that
// made them, as the slices down do: a new load, or the page going, drops them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/document_limit.hpp"
#include "host/shell.hpp"

namespace ovelo {

// Why an upload request was refused; its text is the request's error answer.
class UploadRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view no_such_upload_text = "no such upload";

class UploadStore {
    struct Upload;

public:
    static constexpr std::size_t k_piece_bytes = 4u << 20;
    // The bytes of every upload not yet taken together stay within the largest document the page can hold,
    // so a page cannot make the host hold more than one document's worth.
    static constexpr std::uint64_t k_largest_upload = k_largest_document;

    // A piece being written: the part of the buffer it fills. It counts as received once commit() is called;
    // dropped without that, the piece may be sent again.
    class Piece {
    public:
        Piece(Piece&& other) noexcept;
        Piece& operator=(Piece&&) = delete;
        ~Piece();
        std::uint8_t* data() const { return data_; }
        std::size_t size() const { return size_; }
        void commit();

    private:
        friend class UploadStore;
        Piece(UploadStore& store, std::shared_ptr<Upload> upload, std::size_t index);
        UploadStore* store_;
        std::shared_ptr<Upload> upload_;
        std::size_t index_;
        std::uint8_t* data_;
        std::size_t size_;
    };

    // largest: the most bytes the uploads not yet taken may hold together (smaller in tests).
    explicit UploadStore(std::uint64_t largest = k_largest_upload) : largest_(largest) {}

    // The page load every upload made from now on belongs to; a new load drops what the old one sent.
    std::uint64_t begin_page_load();
    std::uint64_t page_load() const;

    // Allocates an upload of size bytes (the decimal text the page sent) for page load `load` and answers the
    // JSON descriptor the page sends its pieces with, {"id": "...", "piece": bytes per piece}, or nothing when
    // that load has ended. Throws UploadRefused (a size that is no number, beyond the largest document, or
    // more than the uploads not yet taken leave room for) and std::bad_alloc.
    std::optional<std::string> start(std::string_view size, std::uint64_t load);

    // Piece `index` of upload `id` (the decimal texts the page sent), to be filled by the caller. Throws
    // UploadRefused for an unknown upload, an index out of range and a piece received or being received.
    Piece piece(std::string_view id, std::string_view index);

    // The bytes of upload `id` once every piece has been received; the store forgets it. Nothing for an id
    // unknown or an upload not complete.
    std::optional<ByteBuffer> take(std::string_view id);

    // The page gives upload `id` up; false when it is not kept.
    bool release(std::string_view id);

    std::size_t kept_count() const;

private:
    void settle(Upload& upload, std::size_t index, bool received);

    const std::uint64_t largest_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<Upload>> kept_;
    std::uint64_t kept_bytes_ = 0;
    std::uint64_t next_id_ = 1;
    std::uint64_t load_ = 1;
};

}  // namespace ovelo
