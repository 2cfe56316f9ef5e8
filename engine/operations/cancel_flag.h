#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane {

// The cancel request of a long operation: set by any thread, polled by the
// worker between instrument exchanges, and able to cut a wait short.
class CancelFlag {
public:
    void Set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            set_.store(true);
        }
        changed_.notify_all();
    }
    void Clear() { set_.store(false); }
    bool IsSet() const { return set_.load(); }
    // Waits for `duration` or until the flag is set; true when it was set.
    bool WaitFor(std::chrono::milliseconds duration) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, duration, [&] { return set_.load(); });
    }

private:
    std::atomic<bool> set_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace orvane
