#pragma once
// A fixed set of threads for blocking work (database statements, hashing).
// Each idle thread sleeps on a semaphore of its own and a task wakes exactly
// one of them, the one that went idle last (its stack and caches are still
// warm). asio's thread_pool shares one condition variable among its threads
// and, with more threads than cores, woke several of them per task.
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace pos::app {

class WorkerPool {
 public:
  using Task = std::move_only_function<void()>;

  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs task on one of the threads, at once when one is idle, else when one
  // is done with what it runs (in arrival order). Tasks posted after Join are
  // dropped unrun.
  void Post(Task task);
  // Runs what is queued, then ends the threads and waits for them. Not
  // callable from one of the pool's own threads.
  void Join();

 private:
  struct Idle {
    std::binary_semaphore ready{0};
    Task task;  // handed over by Post; empty means "stop"
  };
  void Loop(Idle& self);

  std::deque<Idle> slots_;  // one per thread, outliving it: a release may still be under way when it ends
  std::mutex mu_;
  std::deque<Task> queue_;   // guarded by mu_
  std::vector<Idle*> idle_;  // guarded by mu_, the last to go idle at the back
  bool stopping_ = false;    // guarded by mu_
  std::vector<std::thread> threads_;
};

}  // namespace pos::app
