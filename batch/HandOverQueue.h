#pragma once
// A first-in first-out queue between threads. Taking waits for an item; closing wakes every
// waiter, and from then on nothing is taken or added, so that either side can stop the other
// at once, whatever it is waiting for.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace greylab::batch {

template <typename Item>
class HandOverQueue {
  public:
    // Dropped once the queue is closed.
    void put(Item item) {
        {
            const std::lock_guard lock(mutex_);
            if (closed_) return;
            items_.push_back(std::move(item));
        }
        changed_.notify_one();
    }

    // The oldest item, or nothing once the queue is closed.
    std::optional<Item> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (closed_) return std::nullopt;
        Item item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    bool closed_ = false;
};

}  // namespace greylab::batch
