#include "core/parallel.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// A few threads suffice: the work is short, and start-up should not crowd the machine.
constexpr unsigned kMaxThreads = 4;
}  // namespace

void forBlocks(qsizetype n, qsizetype blockSize, const std::function<void(qsizetype, qsizetype)>& work) {
  if (n <= 0) return;
  blockSize = std::max<qsizetype>(blockSize, 1);
  const qsizetype blocks = (n + blockSize - 1) / blockSize;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = unsigned(std::min<qsizetype>(blocks, std::min(cores, kMaxThreads)));

  std::atomic<qsizetype> next{0};
  auto run = [&] {
    for (qsizetype b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;)
      work(b * blockSize, std::min(n, (b + 1) * blockSize));
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started and this one do it all
    }
  }
  run();
  for (std::thread& t : helpers) t.join();
}
