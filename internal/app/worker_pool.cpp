#include "internal/app/worker_pool.hpp"

#include <algorithm>

namespace pos::app {

namespace {
// How often the watcher looks at held-up threads while tasks wait.
constexpr std::chrono::milliseconds kWatchTick{10};
}  // namespace

WorkerPool::WorkerPool(unsigned threads, Burst burst) : fixed_(threads), burst_(burst), slots_(threads) {
  try {
    std::lock_guard lock(mu_);
    for (Idle& slot : slots_) {
      slot.thread = std::thread([this, &slot] { Loop(slot); });
      ++alive_;
    }
  } catch (...) {
    Join();  // the threads already started end before the failure goes on
    throw;
  }
  if (burst_.extra > 0) watcher_ = std::thread([this] { Watch(); });
}

WorkerPool::~WorkerPool() { Join(); }

void WorkerPool::Post(Task task) {
  Idle* idle = nullptr;
  {
    std::lock_guard lock(mu_);
    if (stopping_) return;
    if (idle_.empty()) {
      queue_.push_back(std::move(task));
      if (burst_.extra > 0 && !watching_) {
        watching_ = true;
        watch_cv_.notify_one();
      }
      return;
    }
    idle = idle_.back();
    idle_.pop_back();
    idle->task = std::move(task);
    if (burst_.extra > 0) idle->busy_since = Clock::now();
  }
  idle->ready.release();
}

void WorkerPool::Loop(Idle& self) {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mu_);
      // A held-up thread is free again: the watcher may let extras go.
      if (burst_.extra > 0 && self.busy_since != Clock::time_point{} &&
          Clock::now() - self.busy_since >= burst_.stuck && !watching_) {
        watching_ = true;
        watch_cv_.notify_one();
      }
      self.busy_since = {};
      if (self.extra && retire_ > 0) {
        --retire_;
        --alive_;
        spare_.push_back(&self);
        return;
      }
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
        if (burst_.extra > 0) self.busy_since = Clock::now();
      } else if (stopping_) {
        return;
      } else {
        idle_.push_back(&self);
      }
    }
    if (!task) {
      self.ready.acquire();
      if (!self.task) return;
      task = std::move(self.task);
      self.task = nullptr;
    }
    task();
  }
}

void WorkerPool::StartExtra() {
  Idle* slot = nullptr;
  if (!spare_.empty()) {
    slot = spare_.back();
    spare_.pop_back();
    // Its earlier thread has left Loop; it only has to finish returning.
    if (slot->thread.joinable()) slot->thread.join();
  } else {
    slot = &slots_.emplace_back();
    slot->extra = true;
  }
  try {
    slot->thread = std::thread([this, slot] { Loop(*slot); });
  } catch (...) {
    // Kept for the next try: the watcher tries every tick while tasks wait,
    // and a new slot each time would grow the list it scans under the lock.
    spare_.push_back(slot);
    throw;
  }
  ++alive_;
}

// Sleeps while nothing waits and no held-up task ended; while tasks wait,
// looks every tick at how many threads are held up and matches them with
// extras, or lets extras go.
void WorkerPool::Watch() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    const auto now = Clock::now();
    unsigned stuck = 0;
    for (const Idle& s : slots_) {
      if (s.busy_since != Clock::time_point{} && now - s.busy_since >= burst_.stuck) ++stuck;
    }
    const unsigned want = fixed_ + std::min(stuck, burst_.extra);
    const unsigned extras = alive_ > fixed_ ? alive_ - fixed_ : 0;
    retire_ = alive_ > want ? std::min(alive_ - want, extras) : 0;
    // Idle extras go at once, the longest idle first; busy ones after their task.
    for (auto it = idle_.begin(); retire_ > 0 && it != idle_.end();) {
      if (!(*it)->extra) {
        ++it;
        continue;
      }
      Idle* gone = *it;
      it = idle_.erase(it);
      --retire_;
      --alive_;
      spare_.push_back(gone);
      gone->task = nullptr;
      gone->ready.release();  // an empty task: the thread ends
    }
    if (queue_.empty()) {
      watching_ = false;
      watch_cv_.wait(lock, [&] { return stopping_ || watching_; });
      continue;
    }
    try {
      while (alive_ < want) StartExtra();
    } catch (...) {
      // No thread to be had: the queue waits for the ones there are.
    }
    watch_cv_.wait_for(lock, kWatchTick, [&] { return stopping_; });
  }
}

unsigned WorkerPool::Threads() {
  std::lock_guard lock(mu_);
  return alive_;
}

void WorkerPool::Join() {
  std::vector<Idle*> idle;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    idle.swap(idle_);
  }
  watch_cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  // No thread starts now: only the watcher starts extras.
  for (Idle* i : idle) i->ready.release();
  for (Idle& s : slots_) {
    if (s.thread.joinable()) s.thread.join();
  }
  std::lock_guard lock(mu_);
  queue_.clear();
}

}  // namespace pos::app
