// SIGTERM to the real pos-server while kept-alive clients are sending: every
// request on its way at the signal is answered, and the process still exits
// within its shutdown deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/auth_fixtures.hpp"
#include "tests/support/raw_client.hpp"
#include "tests/support/server_process.hpp"

namespace pos::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kShutdownDeadline = 30s;

// A serving pos-server over the test database and a user whose token it
// accepts; GET /api/v1/auth/profile checks the token and reloads the user.
class DrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    authfx::Seed seed;
    const auto org = seed.Org("Drain " + tag);
    email_ = "drain-" + tag + "@example.com";
    const auto user = seed.User(org.ID, "admin", email_);
    profile_ = RawGet("/api/v1/auth/profile", "HTTP/1.1", "Authorization: Bearer " + authfx::Token(user) + "\r\n");
    dir_.Write("infra/development.yaml", ConfigYaml(YamlOptions().Secret(authfx::kSecret)));
    child_.emplace(dir_.path(), std::nullopt);
    ASSERT_TRUE(child_->WaitForStderr("Server starting on port")) << child_->Stderr();
    port_ = StartedPort(child_->Stderr());
    ASSERT_NE(port_, 0);
  }

  // A kept-alive connection that has had one profile answered.
  Raw Served() const {
    Raw r(port_);
    EXPECT_TRUE(r.ok() && r.Send(profile_));
    const std::string first = r.ReadResponses(1, 5s);
    EXPECT_TRUE(first.starts_with("HTTP/1.1 200 OK")) << first;
    EXPECT_EQ(first.find("Connection: close"), std::string::npos) << first;
    return r;
  }

  // The process ends gracefully within the deadline counted from the signal.
  void ExpectGracefulExit(Clock::time_point signalled) {
    const Exit e = child_->Wait(kShutdownDeadline + 5s);
    EXPECT_LT(Clock::now() - signalled, kShutdownDeadline);
    ASSERT_TRUE(e.exited) << child_->Stderr();
    EXPECT_EQ(e.status, 0) << child_->Stderr();
    EXPECT_NE(child_->Stderr().find("Server exited gracefully"), std::string::npos) << child_->Stderr();
  }

  WorkDir dir_;
  std::optional<Child> child_;
  unsigned short port_ = 0;
  std::string email_, profile_;
};

TEST_F(DrainTest, ARequestSentJustBeforeTheSignalIsAnswered) {
  Raw r = Served();
  ASSERT_TRUE(r.Send(profile_));
  child_->Signal(SIGTERM);
  const auto signalled = Clock::now();
  // Answered (whether it was read before the signal or after), and the
  // connection then ends, at the latest with the drain window.
  const std::string answer = r.ReadUntilClosed(10s);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
  EXPECT_NE(answer.find(email_), std::string::npos) << answer;
  EXPECT_TRUE(r.closed());
  ExpectGracefulExit(signalled);
}

TEST_F(DrainTest, TwentyKeptAliveClientsSendingAtTheSignalAreAllAnswered) {
  constexpr int kClients = 20;
  std::vector<Raw> conns;
  for (int i = 0; i < kClients; ++i) conns.push_back(Served());
  ASSERT_FALSE(HasFailure());

  std::atomic<bool> go{false};
  std::vector<std::string> answers(kClients);
  std::vector<char> closed(kClients, 0);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      auto& c = conns[static_cast<size_t>(i)];
      if (!c.Send(profile_)) return;
      answers[static_cast<size_t>(i)] = c.ReadUntilClosed(kShutdownDeadline + 5s);
      closed[static_cast<size_t>(i)] = c.closed();
    });
  }
  child_->Signal(SIGTERM);
  const auto signalled = Clock::now();
  // All at once, as soon as the server has begun its shutdown (it accepts no
  // new connection then): the moment at which idle connections used to be
  // closed.
  bool refused = false;
  while (!refused && Clock::now() - signalled < 5s) {
    refused = !Raw(port_).ok();
    if (!refused) std::this_thread::sleep_for(1ms);
  }
  go = true;
  for (auto& t : clients) t.join();
  ASSERT_TRUE(refused) << "still accepting after the signal";

  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    const std::string& a = answers[static_cast<size_t>(i)];
    EXPECT_TRUE(a.starts_with("HTTP/1.1 200 OK") || a.starts_with("HTTP/1.1 503 Service Unavailable")) << a;
    EXPECT_NE(a.find("Connection: close"), std::string::npos) << a;
    EXPECT_TRUE(closed[static_cast<size_t>(i)]);
  }
  ExpectGracefulExit(signalled);
}

}  // namespace
}  // namespace pos::testing
