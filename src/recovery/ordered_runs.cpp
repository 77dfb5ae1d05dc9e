/*
 * Worker threads take run numbers from one shared counter under a single mutex, parse them, and
 * record each run's completion and fault. The calling thread waits on runs in turn and releases
 * each one to widen the window. ready_ wakes the workers when the window moves or on Stop, and
 * parsed_ wakes the waiting caller when a run ends.
 */
#include "recovery/ordered_runs.h"

#include <algorithm>
#include <utility>

namespace kelvaro {

OrderedRuns::OrderedRuns(size_t runs, int jobs, std::function<RunParser()> makeWorker)
    : makeWorker_(std::move(makeWorker)), window_(size_t(2 * std::max(jobs, 1))), done_(runs, 0), faults_(runs) {
  // There are never more threads than runs and always at least one: 3 runs with 8 jobs start 3
  // workers.
  const size_t threads = std::min(size_t(std::max(jobs, 1)), std::max<size_t>(runs, 1));
  workers_.reserve(threads);
  for (size_t j = 0; j < threads; ++j) workers_.emplace_back([this] { Work(); });
}

OrderedRuns::~OrderedRuns() { Stop(); }

void OrderedRuns::Wait(size_t i) {
  std::exception_ptr fault;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    parsed_.wait(lock, [&] { return done_[i] != 0; });
    fault = faults_[i];
  }
  if (fault) {
    Stop();
    std::rethrow_exception(fault);
  }
}

void OrderedRuns::Release(size_t i) {
  std::lock_guard<std::mutex> lock(mutex_);
  handedOn_ = std::max(handedOn_, i + 1);
  ready_.notify_all();
}

void OrderedRuns::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    ready_.notify_all();
  }
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
}

void OrderedRuns::Work() {
  RunParser parse;
  std::exception_ptr setupFault;
  try {
    parse = makeWorker_();
  } catch (...) {
    setupFault = std::current_exception();
  }
  for (;;) {
    size_t i = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // With jobs 2 the window is 4, so after Release(0) sets handedOn_ to 1, runs up to number 4
      // may be taken.
      ready_.wait(lock, [&] { return stopped_ || next_ >= done_.size() || next_ < handedOn_ + window_; });
      if (stopped_ || next_ >= done_.size()) return;
      i = next_++;
    }
    // If makeWorker failed, every run this worker takes gets that same fault instead of being
    // parsed.
    std::exception_ptr fault = setupFault;
    if (!fault) {
      try {
        parse(i);
      } catch (...) {
        fault = std::current_exception();
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[i] = fault;
    done_[i] = 1;
    parsed_.notify_all();
  }
}

}  // namespace kelvaro
