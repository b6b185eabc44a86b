/*
 * Hands each task to a sleeping thread's own slot or, when none sleeps, to a shared queue, with
 * one mutex covering both so that no task falls between them.
 */
#include "internal/app/worker_pool.hpp"

namespace pos::app {

WorkerPool::WorkerPool(unsigned threads) : slots_(threads) {
  threads_.reserve(threads);
  try {
    for (Idle& slot : slots_) threads_.emplace_back([this, &slot] { Loop(slot); });
  } catch (...) {
    Join();  // the threads already started end before the failure goes on
    throw;
  }
}

WorkerPool::~WorkerPool() { Join(); }

void WorkerPool::Post(Task task) {
  Idle* idle = nullptr;
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    if (idle_.empty()) {
      queue_.push_back(std::move(task));
      return;
    }
    idle = idle_.back();
    idle_.pop_back();
    idle->task = std::move(task);
  }
  idle->ready.release();
}

void WorkerPool::Loop(Idle& self) {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mu_);
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
      } else if (stopping_) {
        return;
      } else {
        // Registered under the same lock that found the queue empty, so a Post finds either this
        // slot or a thread that will look at the queue again.
        idle_.push_back(&self);
      }
    }
    if (!task) {
      self.ready.acquire();
      if (!self.task) return;
      task = std::move(self.task);
      // A moved-from task is in an unspecified state, so it is emptied here; otherwise Join's
      // wake-up could pass for work.
      self.task = nullptr;
    }
    task();
  }
}

void WorkerPool::Join() {
  std::vector<Idle*> idle;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    idle.swap(idle_);
  }
  for (Idle* i : idle) i->ready.release();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  std::lock_guard lock(mu_);
  queue_.clear();
}

}  // namespace pos::app
