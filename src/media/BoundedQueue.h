#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// The hand-over between a producer and the worker threads of a frame sink, bounded so
// that memory stays flat whatever the length of the video: push() waits while
// `capacity` items are in flight, an item counting from its push until a worker calls
// done() for it. close() says no more items come: pop() drains what waits, then
// returns none. abort() (a failure, or the sink given up) drops what waits and
// makes every push() and pop() return at once.
template <class T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    // Waits for room; false (the item not taken) once aborted.
    bool push(T item)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || in_flight_ < capacity_; });
        return take(std::move(item), lock);
    }

    // As push(), asking `give_up` every 50 ms while it waits (without the lock, so the
    // workers go on): false, the item not taken, when it says yes.
    template <class GiveUp> bool push(T item, GiveUp give_up)
    {
        std::unique_lock lock(mutex_);
        const auto room = [&] { return aborted_ || in_flight_ < capacity_; };
        while (!changed_.wait_for(lock, std::chrono::milliseconds(50), room)) {
            lock.unlock();
            const bool stop = give_up();
            lock.lock();
            if (stop) return false;
        }
        return take(std::move(item), lock);
    }

    // Waits for an item; none once aborted, or once closed and drained.
    std::optional<T> pop()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return aborted_ || !items_.empty() || closed_; });
        if (aborted_ || items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // A popped item is through: its room goes back to push().
    void done()
    {
        {
            std::lock_guard lock(mutex_);
            if (in_flight_ > 0) --in_flight_;
        }
        changed_.notify_all();
    }

    void close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    void abort()
    {
        {
            std::lock_guard lock(mutex_);
            aborted_ = true;
            items_.clear();
        }
        changed_.notify_all();
    }

private:
    // With room waited for under `lock`: the item goes in unless the queue was aborted.
    bool take(T item, std::unique_lock<std::mutex>& lock)
    {
        if (aborted_) return false;
        items_.push_back(std::move(item));
        ++in_flight_;
        lock.unlock();
        changed_.notify_all();
        return true;
    }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    std::size_t in_flight_ = 0;
    bool closed_ = false;
    bool aborted_ = false;
};
