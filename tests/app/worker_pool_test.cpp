// The worker pool: every task runs once, queued tasks keep their order, a
// task reaches an idle thread even when posters and workers race, and Join
// runs what is queued before the threads end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "internal/app/worker_pool.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;

TEST(WorkerPool, RunsEveryTaskOnceFromManyPosters) {
  // Posters outnumber the threads and post while the threads go idle and
  // wake, so hand-over and queueing race each other.
  for (unsigned threads : {1u, 3u, 16u}) {
    std::atomic<int> ran{0};
    {
      app::WorkerPool pool(threads);
      std::vector<std::thread> posters;
      for (int p = 0; p < 8; ++p) {
        posters.emplace_back([&] {
          for (int i = 0; i < 2000; ++i) pool.Post([&] { ran.fetch_add(1); });
        });
      }
      for (auto& t : posters) t.join();
      pool.Join();
    }
    EXPECT_EQ(ran.load(), 8 * 2000) << threads << " threads";
  }
}

TEST(WorkerPool, QueuedTasksRunInArrivalOrderWhenTheThreadIsBusy) {
  app::WorkerPool pool(1);
  std::promise<void> release;
  std::latch busy(1);
  pool.Post([&] {
    busy.count_down();
    release.get_future().wait();
  });
  busy.wait();
  std::vector<int> order;  // only the pool's one thread writes it
  for (int i = 0; i < 10; ++i) pool.Post([&, i] { order.push_back(i); });
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(order.empty()) << "the thread was busy";
  release.set_value();
  pool.Join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(WorkerPool, EveryThreadTakesWorkWhenTasksBlock) {
  // As many blocking tasks as threads must all run at once: a task may only
  // be handed to a thread that is really idle, never parked behind another.
  // Each task gives up after a while, so a broken hand-off fails the test
  // instead of hanging it.
  constexpr int kThreads = 12;
  app::WorkerPool pool(kThreads);
  std::atomic<int> arrived{0};
  std::atomic<int> met{0};
  for (int i = 0; i < kThreads; ++i) {
    pool.Post([&] {
      arrived.fetch_add(1);
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (arrived.load() < kThreads && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
      if (arrived.load() == kThreads) met.fetch_add(1);
    });
  }
  pool.Join();
  EXPECT_EQ(met.load(), kThreads);
}

TEST(WorkerPool, JoinWhilePostersGoOnReleasesEveryTaskOnce) {
  // Each task counts its runs and its destruction: whatever Join overtakes is
  // dropped, never lost without being released, never run twice.
  struct Counted {
    std::atomic<int>* released;
    explicit Counted(std::atomic<int>* r) : released(r) {}
    Counted(Counted&& o) noexcept : released(std::exchange(o.released, nullptr)) {}
    Counted(const Counted&) = delete;
    ~Counted() {
      if (released) released->fetch_add(1);
    }
  };
  std::atomic<int> posted{0}, ran{0}, released{0};
  {
    app::WorkerPool pool(4);
    std::atomic<bool> go_on{true};
    std::vector<std::thread> posters;
    for (int p = 0; p < 8; ++p) {
      posters.emplace_back([&] {
        while (go_on.load()) {
          posted.fetch_add(1);
          pool.Post([&, c = Counted(&released)] { ran.fetch_add(1); });
        }
      });
    }
    std::this_thread::sleep_for(20ms);
    pool.Join();
    go_on = false;
    for (auto& t : posters) t.join();
  }
  EXPECT_GT(ran.load(), 0);
  EXPECT_LE(ran.load(), posted.load());
  EXPECT_EQ(released.load(), posted.load());
}

TEST(WorkerPool, JoinRunsWhatIsQueuedAndLaterTasksAreDroppedUnrun) {
  std::atomic<int> ran{0};
  auto dropped = std::make_shared<int>(0);
  {
    app::WorkerPool pool(1);
    pool.Post([] { std::this_thread::sleep_for(20ms); });
    for (int i = 0; i < 5; ++i) pool.Post([&] { ran.fetch_add(1); });
    pool.Join();
    EXPECT_EQ(ran.load(), 5);
    pool.Post([&, dropped] { ran.fetch_add(100); });
    EXPECT_EQ(dropped.use_count(), 1) << "the dropped task was released at once";
  }
  EXPECT_EQ(ran.load(), 5);
}

// Poll until pred holds or the time is up; the result of the last look.
template <class P>
bool Eventually(P pred, std::chrono::milliseconds within = 3s) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(WorkerPool, HeldUpThreadsAreMatchedByExtrasUpToTheAllowanceThatEndAgain) {
  app::WorkerPool pool(2, {.extra = 3, .stuck = 20ms});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> holding{0};
  // Six tasks that wait (a held lock): two fixed threads and three extras at
  // most, so one of them still queues.
  for (int i = 0; i < 6; ++i) {
    pool.Post([&, released] {
      holding.fetch_add(1);
      released.wait_for(10s);
      holding.fetch_sub(1);
    });
  }
  EXPECT_TRUE(Eventually([&] { return holding.load() == 5; })) << holding.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(holding.load(), 5) << "no more than the allowance";
  EXPECT_EQ(pool.Threads(), 5u);

  release.set_value();
  EXPECT_TRUE(Eventually([&] { return holding.load() == 0; }));
  // Once nothing is held up the extras end, also the idle ones.
  EXPECT_TRUE(Eventually([&] { return pool.Threads() == 2u; })) << pool.Threads();
  // And the pool still works, extras again when needed.
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) pool.Post([&] { ran.fetch_add(1); });
  EXPECT_TRUE(Eventually([&] { return ran.load() == 100; }));
}

TEST(WorkerPool, AShortTaskRunsSoonWhileEveryFixedThreadIsHeldUp) {
  app::WorkerPool pool(2, {.extra = 4, .stuck = 20ms});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch held(2);
  for (int i = 0; i < 2; ++i) {
    pool.Post([&held, released] {
      held.count_down();
      released.wait_for(10s);
    });
  }
  held.wait();
  // Tasks that keep their thread only briefly never count as held up: they
  // are served by the extras, in turn, and each within a fraction of a second.
  for (int i = 0; i < 20; ++i) {
    std::promise<void> ran;
    const auto start = std::chrono::steady_clock::now();
    pool.Post([&] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(2s), std::future_status::ready) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << i;
  }
  EXPECT_LE(pool.Threads(), 4u) << "two held threads, two extras at most";
  release.set_value();
  pool.Join();
}

}  // namespace
}  // namespace pos::testing
