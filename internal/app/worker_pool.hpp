#pragma once
// A fixed set of threads for blocking work (database statements, hashing).
// Each idle thread sleeps on a semaphore of its own and a task wakes exactly
// one of them, the one that went idle last (its stack and caches are still
// warm). asio's thread_pool shares one condition variable among its threads
// and, with more threads than cores, woke several of them per task.
//
// With a burst allowance the pool also makes up for threads that are held up:
// while tasks wait, every thread whose task has run longer than `stuck` (a
// lock wait, a slow statement: time spent waiting, not computing) is matched
// by an extra thread, up to `extra` of them. Extras end again after a task
// once the held-up threads are free.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace pos::app {

struct WorkerBurst {
  unsigned extra = 0;                   // threads allowed beyond the fixed ones
  std::chrono::milliseconds stuck{50};  // a task running this long holds its thread up
};

class WorkerPool {
 public:
  using Task = std::move_only_function<void()>;
  using Burst = WorkerBurst;

  explicit WorkerPool(unsigned threads, Burst burst = {});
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

  // Threads running right now, extras included (for tests and diagnostics).
  unsigned Threads();

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::binary_semaphore ready{0};
    Task task;  // handed over by Post; empty means "stop"
    std::thread thread;
    Clock::time_point busy_since{};  // guarded by mu_; zero while the thread has no task
    bool extra = false;
  };
  void Loop(Idle& self);
  void Watch();
  void StartExtra();  // under mu_

  const unsigned fixed_;
  const Burst burst_;
  std::deque<Idle> slots_;   // one per thread, outliving it: a release may still be under way when it ends
  std::vector<Idle*> spare_;  // guarded by mu_: slots of extras that ended
  std::mutex mu_;
  std::deque<Task> queue_;   // guarded by mu_
  std::vector<Idle*> idle_;  // guarded by mu_, the last to go idle at the back
  bool stopping_ = false;    // guarded by mu_
  unsigned alive_ = 0;       // guarded by mu_
  unsigned retire_ = 0;      // guarded by mu_: extras to end after their task
  bool watching_ = false;    // guarded by mu_: the watcher is awake
  std::condition_variable watch_cv_;
  std::thread watcher_;
};

}  // namespace pos::app
