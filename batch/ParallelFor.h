#pragma once
// Runs work(worker, 0) … work(worker, count − 1) on up to `workers` threads. Each thread
// makes its own worker (makeWorker(), on that thread), which lasts while the thread runs,
// and takes the next index from a shared counter, so a slow item never holds back items
// queued behind it. `work` must not throw.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace greylab::batch {

template <typename MakeWorker, typename Work>
void parallelFor(std::size_t count, std::size_t workers, MakeWorker makeWorker, Work work) {
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        auto worker = makeWorker();
        for (std::size_t i = next++; i < count; i = next++) work(worker, i);
    };
    const std::size_t threads =
        std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(count, 1));
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(drain);
    drain();  // the calling thread is one of the workers
}

}  // namespace greylab::batch
