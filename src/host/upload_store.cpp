#include "host/upload_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/decimal.hpp"

namespace ovelo {
namespace {

enum class PieceState : std::uint8_t { Waiting, Writing, Received };

}  // namespace

struct UploadStore::Upload {
    ByteBuffer bytes;
    std::vector<PieceState> pieces;
    std::size_t received = 0;

    bool complete() const { return received == pieces.size(); }
};

UploadStore::Piece::Piece(UploadStore& store, std::shared_ptr<Upload> upload, std::size_t index)
    : store_(&store), upload_(std::move(upload)), index_(index) {
    const std::size_t offset = index * k_piece_bytes;
    data_ = upload_->bytes.data.get() + offset;
    size_ = std::min(k_piece_bytes, upload_->bytes.size - offset);
}

UploadStore::Piece::Piece(Piece&& other) noexcept
    : store_(other.store_),
      upload_(std::move(other.upload_)),
      index_(other.index_),
      data_(other.data_),
      size_(other.size_) {}

UploadStore::Piece::~Piece() {
    if (upload_) store_->settle(*upload_, index_, false);
}

void UploadStore::Piece::commit() {
    store_->settle(*upload_, index_, true);
    upload_.reset();
}

void UploadStore::settle(Upload& upload, std::size_t index, bool received) {
    // Also for an upload no longer kept (given up, or its load ended): nothing reads its state any more, and
    // its memory goes with the last piece that holds it.
    std::lock_guard lock(mutex_);
    upload.pieces[index] = received ? PieceState::Received : PieceState::Waiting;
    if (received) ++upload.received;
}

std::uint64_t UploadStore::begin_page_load() {
    std::lock_guard lock(mutex_);
    kept_.clear();
    kept_bytes_ = 0;
    return ++load_;
}

std::uint64_t UploadStore::page_load() const {
    std::lock_guard lock(mutex_);
    return load_;
}

std::optional<std::string> UploadStore::start(std::string_view size_text, std::uint64_t load) {
    const auto size = parse_decimal(size_text);
    if (!size) throw UploadRefused("an upload's size must be a number of bytes");
    if (*size > largest_) throw UploadRefused("an upload may not be larger than the largest document");
    // With the lock held: false when the load has ended; refuses when the room is taken.
    const auto still_wanted = [&] {
        if (load != load_) return false;
        if (kept_bytes_ + *size > largest_)
            throw UploadRefused("the uploads under way already hold the largest document");
        return true;
    };
    {
        std::lock_guard lock(mutex_);
        if (!still_wanted()) return std::nullopt;
    }
    // Allocated outside the lock; its pages are only touched as the pieces are written.
    auto upload = std::make_shared<Upload>();
    upload->bytes = ByteBuffer{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[*size]), *size};
    upload->pieces.assign((*size + k_piece_bytes - 1) / k_piece_bytes, PieceState::Waiting);

    std::lock_guard lock(mutex_);
    // Asked again: a new load or another upload may have come while the buffer was allocated.
    if (!still_wanted()) return std::nullopt;
    const auto id = next_id_++;
    kept_.emplace(id, std::move(upload));
    kept_bytes_ += *size;
    return nlohmann::json{{"id", std::to_string(id)}, {"piece", k_piece_bytes}}.dump();
}

UploadStore::Piece UploadStore::piece(std::string_view id, std::string_view index) {
    const auto key = parse_decimal(id);
    const auto at = parse_decimal(index);
    std::lock_guard lock(mutex_);
    const auto it = key ? kept_.find(*key) : kept_.end();
    if (it == kept_.end()) throw UploadRefused(std::string(no_such_upload_text));
    Upload& upload = *it->second;
    if (!at || *at >= upload.pieces.size()) throw UploadRefused("no such piece of the upload");
    if (upload.pieces[*at] != PieceState::Waiting) throw UploadRefused("that piece of the upload was sent already");
    upload.pieces[*at] = PieceState::Writing;
    return Piece(*this, it->second, static_cast<std::size_t>(*at));
}

std::optional<ByteBuffer> UploadStore::take(std::string_view id) {
    const auto key = parse_decimal(id);
    if (!key) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(*key);
    if (it == kept_.end() || !it->second->complete()) return std::nullopt;
    // Complete: no piece is being written, so nothing else touches the buffer any more.
    ByteBuffer bytes = std::move(it->second->bytes);
    kept_bytes_ -= bytes.size;
    kept_.erase(it);
    return bytes;
}

bool UploadStore::release(std::string_view id) {
    const auto key = parse_decimal(id);
    if (!key) return false;
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(*key);
    if (it == kept_.end()) return false;
    kept_bytes_ -= it->second->bytes.size;
    kept_.erase(it);
    return true;
}

std::size_t UploadStore::kept_count() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

}  // namespace ovelo
