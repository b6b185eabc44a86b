// How many database workers the process starts with, for the pool it has.
#include <gtest/gtest.h>

#include "internal/app/app.hpp"

namespace pos::testing {
namespace {

TEST(DatabaseWorkers, TwoPerCoreWithinTheConnectionsThePoolKeeps) {
  struct Case {
    unsigned cores;
    int max_idle;
    unsigned workers;
  } cases[] = {
      {15, 64, 30},  // enough idle connections: two per core
      {15, 20, 20},  // as many as stay open
      {15, 10, 15},  // fewer idle than cores: still one per core
      {15, 0, 15},   // none kept at all
      {15, -1, 15},
      {1, 64, 4},  // never fewer than four
      {2, 3, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::DatabaseWorkers(c.cores, c.max_idle), c.workers) << c.cores << " cores, " << c.max_idle << " idle";
  }
}

}  // namespace
}  // namespace pos::testing
