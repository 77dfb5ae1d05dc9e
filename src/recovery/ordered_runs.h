#pragma once
// OrderedRuns: the scheduler of the reads in runs (table rows, deleted rows).
//
// A fixed number of runs, numbered 0..n-1, are parsed on `jobs` worker
// threads and taken by the calling thread strictly in number order. Each
// worker first makes its own parser with `makeWorker` (on the worker thread,
// so what the parser keeps, a text converter, a read-ahead buffer, belongs
// to that thread alone) and then takes the lowest run nobody took yet, as
// long as fewer than 2 x jobs runs are parsed or waiting: memory holds a
// few runs, never the table. The caller keeps each run's results where the
// parser of that run put them; Wait(i) returns once run i is parsed, which
// also makes everything its worker wrote visible to the calling thread.
// Release(i) says run i was handed on, so one more run may start.
//
// A fault raised by a parser (or by makeWorker) is kept with its run and
// raised again by Wait on the calling thread, after the workers stopped.
// Stop (also the destructor) lets the workers end after the run they are
// parsing; runs not yet taken are never parsed.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaro {

class OrderedRuns {
 public:
  // Parses run `i` on a worker thread.
  using RunParser = std::function<void(size_t i)>;

  OrderedRuns(size_t runs, int jobs, std::function<RunParser()> makeWorker);
  ~OrderedRuns();
  OrderedRuns(const OrderedRuns&) = delete;
  OrderedRuns& operator=(const OrderedRuns&) = delete;

  size_t size() const { return done_.size(); }
  // Waits for run `i` (taken in order from 0); rethrows its fault.
  void Wait(size_t i);
  // Run `i` is handed on.
  void Release(size_t i);
  void Stop();

 private:
  void Work();

  std::function<RunParser()> makeWorker_;
  const size_t window_;
  std::vector<char> done_;
  std::vector<std::exception_ptr> faults_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;   // a run may be taken, or the workers stop
  std::condition_variable parsed_;  // a run is parsed
  size_t next_ = 0;                 // the next run a worker takes
  size_t handedOn_ = 0;             // runs handed on by the calling thread
  bool stopped_ = false;
};

}  // namespace kelvaro
