#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

// Threads a bulk computation may use: the machine's cores (at least one).
inline size_t WorkerThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

// Runs work(i) for every i in [0, count) on up to WorkerThreads() threads
// (the calling one among them, so that it completes even when no helper thread
// can be started); each index runs exactly once. The first exception thrown by
// work is rethrown here once every thread has stopped.
template <typename Work>
void ParallelFor(size_t count, Work&& work) {
    const size_t threads = std::min(count, WorkerThreads());
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::mutex mutex;
    size_t next = 0;
    std::exception_ptr failure;
    auto run = [&] {
        while (true) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (failure || next >= count) return;
                i = next++;
            }
            try {
                work(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads - 1);
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    } catch (const std::exception&) {
        // No thread (or no memory) to spare: the threads already running and this
        // one take every index between them.
    }
    run();
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace orvane
