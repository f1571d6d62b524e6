// Pool tasks that wait for the user: a dialog shown on the main thread answers them later. Once the window
// closes nobody will answer, so closing answers every open wait with its refusal and refuses later ones at
// once: no task is left waiting, and the program can end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace ovelo {

template <typename T>
using Deliver = std::function<void(T)>;

class UserWaits {
public:
    // Hands `deliver` to start (which must see that it is called once, now or later, from any thread) and
    // blocks until the first value arrives: deliver's, or `refused` when the waits close first.
    template <typename T>
    T wait(T refused, const std::function<void(Deliver<T>)>& start) {
        struct Slot {
            std::mutex mutex;
            std::condition_variable ready;
            std::optional<T> value;
            void put(T v) {
                std::lock_guard lock(mutex);
                if (value) return;  // only the first answer counts
                value = std::move(v);
                ready.notify_all();
            }
        };
        auto slot = std::make_shared<Slot>();
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return refused;
            id = next_id_++;
            open_.emplace(id, [slot, refused] { slot->put(refused); });
        }
        try {
            start([slot](T value) { slot->put(std::move(value)); });
        } catch (...) {
            forget(id);
            throw;
        }
        std::unique_lock lock(slot->mutex);
        slot->ready.wait(lock, [&] { return slot->value.has_value(); });
        T value = std::move(*slot->value);
        lock.unlock();
        forget(id);
        return value;
    }

    // Answers every open wait with its refusal; later waits are refused without being started.
    void close();

    bool closed() const;

private:
    void forget(std::uint64_t id);

    mutable std::mutex mutex_;
    bool closed_ = false;
    std::uint64_t next_id_ = 1;
    std::map<std::uint64_t, std::function<void()>> open_;
};

}  // namespace ovelo
