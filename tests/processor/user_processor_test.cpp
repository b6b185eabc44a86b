/*
 * Runs the user processor against the real repositories while a second writer changes the same row
 * between the processor's read and its write. A wrapper repository forwards to the real one and
 * fires a one-shot hook once GetByID has its result; Concurrently loads that hook with a column
 * update sent straight to the real repository. The interleaving tests arm the hook, call one
 * processor method, then reload the row and check that both writers' columns survived. The hook
 * must be armed before each such call, because firing it empties it. The final test arms nothing
 * and looks users up before and after their organization is deleted.
 */
#include "internal/processor/user_processor.hpp"

#include <gtest/gtest.h>

#include "tests/api/auth_fixtures.hpp"

namespace pos::testing {
namespace {

using appcontext::Context;
using entities::User;
using util::UUID;

// The real repository, with a hook that runs right after the processor has read
// a user: another request changing the same row in between.
class InterleavingUsers final : public repository::UserRepository {
 public:
  explicit InterleavingUsers(std::shared_ptr<repository::UserRepositoryImpl> real) : real_(std::move(real)) {}
  std::function<void()> after_read;

  Result<User> GetByID(const Context& ctx, const UUID& id) const override {
    auto r = real_->GetByID(ctx, id);
    // The result was taken above, so the processor goes on with the row as it was before the
    // hook's write. The exchange empties the hook before running it, so it fires once and a later
    // GetByID passes straight through. The cast is needed because the interface makes this method
    // const; the object itself is created non-const, so changing it is legal.
    if (after_read) std::exchange(const_cast<InterleavingUsers*>(this)->after_read, nullptr)();
    return r;
  }
  // This read does not fire the hook, nor do the other forwards below. A processor path that
  // loaded its user through one of them would finish with the hook still armed and no interleaving
  // tested.
  Result<User> GetLiveByID(const Context& c, const UUID& id) const override { return real_->GetLiveByID(c, id); }
  Result<std::int64_t> Count(const Context& c, const db::Filters& f) const override { return real_->Count(c, f); }
  Status Create(const Context& c, User& u) const override { return real_->Create(c, u); }
  Status Delete(const Context& c, const UUID& id) const override { return real_->Delete(c, id); }
  Result<std::vector<User>> GetActiveUsers(const Context& c, const UUID& o) const override {
    return real_->GetActiveUsers(c, o);
  }
  Result<User> GetByEmail(const Context& c, std::string_view e) const override { return real_->GetByEmail(c, e); }
  Result<std::vector<User>> GetByOrganizationID(const Context& c, const UUID& o) const override {
    return real_->GetByOrganizationID(c, o);
  }
  Result<std::vector<User>> GetByRole(const Context& c, std::string_view r) const override {
    return real_->GetByRole(c, r);
  }
  Result<db::Page<User>> List(const Context& c, const db::Filters& f, std::int64_t l, std::int64_t o) const override {
    return real_->List(c, f, l, o);
  }
  Status Update(const Context& c, User& u) const override { return real_->Update(c, u); }
  Status UpdateActiveStatus(const Context& c, const UUID& id, bool a) const override {
    return real_->UpdateActiveStatus(c, id, a);
  }
  Status UpdatePassword(const Context& c, const UUID& id, std::string_view h) const override {
    return real_->UpdatePassword(c, id, h);
  }
  Status UpdateColumns(const Context& c, const UUID& id, const db::Filters& s) const override {
    return real_->UpdateColumns(c, id, s);
  }

 private:
  std::shared_ptr<repository::UserRepositoryImpl> real_;
};

class UserProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    org = seed.Org();
    outlet = seed.Outlet(org.ID);
    admin = seed.User(org.ID, "admin", "ada@example.com");
    cal = seed.User(org.ID, "cashier", "cal@example.com");
    // Kept under its concrete type so that tests can reach after_read; the processor receives the
    // same object through the repository interface. It wraps seed.users, so direct writes by a
    // test and writes by the processor land in the same table.
    users = std::make_shared<InterleavingUsers>(seed.users);
    processor = processor::NewUserProcessor(users, seed.orgs, seed.outlets);
    caller = models::Caller{.UserID = admin.ID, .OrganizationID = org.ID, .Role = "admin"};
  }

  // What another request writes while this one works from its earlier read.
  void Concurrently(const db::Filters& sets) {
    // The column set is captured by copy because the braced argument a test passes is gone by the
    // time the hook runs. The write targets cal's row and bypasses the wrapper. A failed ASSERT
    // here leaves just the lambda, so the processor call still continues, though the test is
    // marked failed.
    users->after_read = [this, sets] { ASSERT_TRUE(seed.users->UpdateColumns(seed.ctx, cal.ID, sets)); };
  }

  authfx::Seed seed;
  entities::Organization org;
  entities::Outlet outlet;
  User admin, cal;
  std::shared_ptr<InterleavingUsers> users;
  std::shared_ptr<processor::UserProcessorImpl> processor;
  models::Caller caller;
  appcontext::Context ctx;
};

// The request carries a new name and nothing else. Saving the whole entity from the earlier read
// would put back the active flag and the old hash, so the checks pass only if the update leaves
// those two columns alone.
TEST_F(UserProcessorTest, UpdateKeepsAConcurrentDeactivationAndPasswordChange) {
  Concurrently({{"is_active", db::ToParam(false)}, {"password_hash", db::ToParam("$2a$10$concurrent")}});
  models::UpdateUserRequest req;
  req.Name = "Cal Renamed";
  auto res = processor->UpdateUser(ctx, caller, cal.ID, req);
  ASSERT_TRUE(res) << res.error().message();
  const auto stored = seed.Reload(cal.ID);
  EXPECT_EQ(stored.Name, "Cal Renamed");
  EXPECT_FALSE(stored.IsActive);
  EXPECT_EQ(stored.PasswordHash, "$2a$10$concurrent");
  // The response must carry the timestamp that ended up in the row, not the one from the read made
  // before the update.
  EXPECT_EQ(res->UpdatedAt, stored.UpdatedAt);
}

TEST_F(UserProcessorTest, SelectOutletKeepsAConcurrentDeactivation) {
  // The caller is the same user whose row changes. This struct keeps the role cashier even after
  // the hook has stored waiter, so the request is judged on the role it came in with.
  auto self = models::Caller{.UserID = cal.ID, .OrganizationID = org.ID, .Role = "cashier"};
  Concurrently({{"is_active", db::ToParam(false)}, {"role", db::ToParam("waiter")}});
  auto res = processor->UpdateUserOutlet(ctx, self, models::UpdateUserOutletRequest{.OutletID = outlet.ID});
  ASSERT_TRUE(res) << res.error().message();
  const auto stored = seed.Reload(cal.ID);
  EXPECT_EQ(stored.OutletID, outlet.ID);
  EXPECT_FALSE(stored.IsActive);
  EXPECT_EQ(stored.Role, "waiter");
}

TEST_F(UserProcessorTest, ActivationAndPasswordChangeKeepEachOther) {
  Concurrently({{"password_hash", db::ToParam("$2a$10$concurrent")}, {"name", db::ToParam("Renamed")}});
  ASSERT_TRUE(processor->DeactivateUser(ctx, caller, cal.ID));
  auto stored = seed.Reload(cal.ID);
  EXPECT_FALSE(stored.IsActive);
  EXPECT_EQ(stored.PasswordHash, "$2a$10$concurrent");
  EXPECT_EQ(stored.Name, "Renamed");

  // Resets the row for the second half. ChangePassword is given authfx::kPassword as the current
  // password, so the placeholder hash from the first half has to go, and the user is made active
  // again so that a false flag at the end can come only from the hook.
  ASSERT_TRUE(seed.users->UpdatePassword(seed.ctx, cal.ID, authfx::PasswordHash()));
  ASSERT_TRUE(seed.users->UpdateActiveStatus(seed.ctx, cal.ID, true));
  // DeactivateUser used up the first hook, so it is armed again for the opposite order: a password
  // change overlapped by a deactivation.
  Concurrently({{"is_active", db::ToParam(false)}});
  ASSERT_TRUE(processor->ChangePassword(ctx, caller, cal.ID,
                                        models::ChangePasswordRequest{authfx::kPassword, "brand-new-pass"}));
  stored = seed.Reload(cal.ID);
  EXPECT_TRUE(util::CheckPassword("brand-new-pass", stored.PasswordHash));
  EXPECT_FALSE(stored.IsActive);
}

TEST_F(UserProcessorTest, LookupsTreatUsersOfADeletedOrganizationAsMissing) {
  // Both lookups succeed first, which shows that the failures below come from deleting the
  // organization and not from the seed data.
  EXPECT_TRUE(processor->GetUserByID(ctx, cal.ID));
  EXPECT_TRUE(processor->GetUserByEmail(ctx, "cal@example.com"));
  ASSERT_TRUE(seed.orgs->Delete(seed.ctx, org.ID));
  EXPECT_EQ(processor->GetUserByID(ctx, cal.ID).error().message(), "user not found: record not found");
  EXPECT_EQ(processor->GetUserByEmail(ctx, "cal@example.com").error().message(), "user not found: record not found");
  EXPECT_EQ(processor->GetUserEntityByEmail(ctx, "cal@example.com").error().message(),
            "user not found: record not found");
  // The address in another letter case gets the same answer as the stored spelling.
  EXPECT_EQ(processor->GetUserByEmail(ctx, "Cal@example.com").error().message(), "user not found: record not found");
}

}  // namespace
}  // namespace pos::testing
