/*
 * Checks the organization, outlet and user repositories against the test database, along with a
 * few user rules that need no database. Each fixture test starts from empty tables, creates an
 * organization through its helper where it needs one, and hangs outlets or users on the id that
 * Create filled in. The tests pin down what callers depend on: defaults written back on create,
 * success for writes that match no row, paging totals, error kinds, and transactions picked up
 * from the context.
 */
#include <gtest/gtest.h>

#include <boost/uuid/uuid_io.hpp>

#include "internal/db/transaction.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/user_repository.hpp"
#include "tests/support/test_env.hpp"

namespace pos::testing {
namespace {

using entities::Organization;
using entities::Outlet;
using entities::User;

// All three repositories share one pool, and TruncateAll runs before each test, so exact row
// counts such as 0 or 26 can be asserted.
class TenancyRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TruncateAll();
    pool = TestPool();
    orgs = repository::NewOrganizationRepositoryImpl(pool);
    outlets = repository::NewOutletRepositoryImpl(pool);
    users = repository::NewUserRepository(pool);
  }

  Organization MakeOrg(std::string name = "Kopi Kita") {
    Organization o;
    o.Name = std::move(name);
    // The address is built from o.Name because name has already been moved from. Different names
    // therefore give different addresses.
    o.Email = o.Name + "@example.com";
    o.PlanType = "basic";
    EXPECT_TRUE(orgs->Create(ctx, o));
    return o;
  }

  // The email is left to the caller because it must be unique: a second user with the same one is
  // refused. Name and role are the same for every user made here, which the filter test relies on.
  User MakeUser(const util::UUID& org, std::string email) {
    User u;
    u.OrganizationID = org;
    u.Name = "Ayu";
    u.Email = std::move(email);
    u.PasswordHash = "$2a$10$abcdefghijklmnopqrstuu";
    u.Role = "cashier";
    auto st = users->Create(ctx, u);
    EXPECT_TRUE(st) << (st ? "" : st.error().message());
    return u;
  }

  appcontext::Context ctx;
  std::shared_ptr<db::Pool> pool;
  std::shared_ptr<repository::OrganizationRepositoryImpl> orgs;
  std::shared_ptr<repository::OutletRepositoryImpl> outlets;
  std::shared_ptr<repository::UserRepositoryImpl> users;
};

// Defaults replace zero values on create and are written back into the entity. As a result an
// outlet cannot be created inactive; it has to be switched off by a later write.
TEST_F(TenancyRepositoryTest, CreateAppliesLiteralDefaultsAndReadsBack) {
  auto org = MakeOrg();
  Outlet o;
  o.OrganizationID = org.ID;
  o.Name = "Main";
  o.IsActive = false;  // zero value: the column default true applies
  ASSERT_TRUE(outlets->Create(ctx, o));
  EXPECT_FALSE(o.ID.is_nil());
  EXPECT_EQ(o.ID.version(), boost::uuids::uuid::version_random_number_based);
  EXPECT_TRUE(o.IsActive);
  EXPECT_EQ(o.Currency, "USD");
  EXPECT_EQ(o.TaxRate, 0.0);
  EXPECT_FALSE(o.Address.has_value());

  auto got = outlets->GetByID(ctx, o.ID);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->IsActive);
  EXPECT_EQ(got->CreatedAt, o.CreatedAt);
}

// An id is generated only when the entity has none, so callers can choose the id in advance.
TEST_F(TenancyRepositoryTest, GivenIdIsKept) {
  Organization o;
  o.ID = util::NewUUID();
  const auto want = o.ID;
  o.Name = "Fixed";
  o.PlanType = "premium";
  ASSERT_TRUE(orgs->Create(ctx, o));
  EXPECT_EQ(o.ID, want);
  EXPECT_TRUE(orgs->GetByID(ctx, want));
}

TEST_F(TenancyRepositoryTest, MissingRowsAndNoOpWrites) {
  const auto id = util::NewUUID();
  auto missing = users->GetByID(ctx, id);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "record not found");
  EXPECT_TRUE(missing.error().is(ErrRecordNotFound()));

  auto none = outlets->GetByOrganizationID(ctx, id);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  // Writes that match no row still report success. A caller that must know whether the user or
  // organization exists has to read it first.
  EXPECT_TRUE(users->Delete(ctx, id));
  EXPECT_TRUE(users->UpdateActiveStatus(ctx, id, false));
  EXPECT_TRUE(users->UpdatePassword(ctx, id, "x"));
  EXPECT_TRUE(orgs->UpdatePlanType(ctx, id, "enterprise"));
}

// The page asks for 10 rows from offset 20, and with 25 matching users only 5 remain. The total
// ignores limit and offset but respects the filter, so it stays 25.
TEST_F(TenancyRepositoryTest, ListPagesAndCountsWithFilters) {
  auto a = MakeOrg("A");
  auto b = MakeOrg("B");
  for (int i = 0; i < 25; ++i) MakeUser(a.ID, "u" + std::to_string(i) + "@a.test");
  MakeUser(b.ID, "x@b.test");

  auto page = users->List(ctx, {{"organization_id", db::ToParam(a.ID)}}, 10, 20);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->rows.size(), 5u);
  EXPECT_EQ(page->total, 25);

  // An empty filter map adds no condition, so the users of both organizations are returned: 25 + 1
  // = 26.
  auto all = users->List(ctx, {}, 100, 0);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->total, 26);
  EXPECT_EQ(all->rows.size(), 26u);

  // Filters are combined with AND. All 26 users are cashiers, so the role alone would count 26;
  // together with the second organization only 1 is left.
  auto cnt = users->Count(ctx, {{"organization_id", db::ToParam(b.ID)}, {"role", db::ToParam("cashier")}});
  ASSERT_TRUE(cnt);
  EXPECT_EQ(*cnt, 1);

  // Column names come from code; anything else is refused before any SQL runs.
  auto bad = users->List(ctx, {{"role = 'x' OR 1=1 --", db::ToParam("y")}}, 10, 0);
  ASSERT_FALSE(bad);
}

TEST_F(TenancyRepositoryTest, PermissionsDefaultNullAndStoredMap) {
  auto org = MakeOrg();
  auto u = MakeUser(org.ID, "p@a.test");
  EXPECT_EQ(u.Permissions.value, db::Json::object());  // column default read back

  // Create stored the column default, so the null has to be written with direct SQL. Reading it
  // must still give an empty object, so that callers can look up keys without a null check.
  ExecSql("UPDATE users SET permissions = NULL WHERE id = '" + util::ToString(u.ID) + "'");
  auto got = users->GetByID(ctx, u.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Permissions.value, db::Json::object());

  got->Permissions.value = db::Json{{"orders.void", true}, {"limit", 3}};
  ASSERT_TRUE(users->Update(ctx, *got));
  auto again = users->GetByID(ctx, u.ID);
  ASSERT_TRUE(again);
  // The dot is part of the key and not a path: "orders.void" is a single member of the map.
  EXPECT_EQ(again->Permissions.value["orders.void"], true);
  EXPECT_EQ(again->Permissions.value["limit"], 3);
}

// Scan takes the raw column value: null becomes an empty map, text is parsed as JSON, and another
// type such as an integer is an error rather than an empty map.
TEST(PermissionsScan, Forms) {
  auto null = entities::Permissions::Scan(std::monostate{});
  ASSERT_TRUE(null);
  EXPECT_TRUE(null->value.empty());
  auto bytes = entities::Permissions::Scan(std::string(R"({"a":true})"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->value["a"], true);
  auto other = entities::Permissions::Scan(std::int64_t{42});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "type assertion to []byte failed");
}

TEST_F(TenancyRepositoryTest, EmailIsExactAndUnique) {
  auto org = MakeOrg();
  MakeUser(org.ID, "Sari@x.test");
  // Neither storing nor looking up folds case, so a caller that wants case-insensitive login has
  // to normalise the address itself before both.
  auto lower = users->GetByEmail(ctx, "sari@x.test");
  ASSERT_FALSE(lower);
  EXPECT_TRUE(lower.error().is(ErrorKind::NotFound));
  EXPECT_TRUE(users->GetByEmail(ctx, "Sari@x.test"));

  // Name and role differ from the first user, so only the email can cause the conflict. 23505 is
  // PostgreSQL's code for a unique violation.
  User dup;
  dup.OrganizationID = org.ID;
  dup.Name = "Dup";
  dup.Email = "Sari@x.test";
  dup.PasswordHash = "h";
  dup.Role = "waiter";
  auto st = users->Create(ctx, dup);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().is(ErrorKind::UniqueViolation));
  EXPECT_NE(st.error().message().find("SQLSTATE 23505"), std::string::npos);
}

TEST_F(TenancyRepositoryTest, UpdateColumnsLeavesOtherColumnsAlone) {
  auto org = MakeOrg();
  auto u = MakeUser(org.ID, "c@a.test");
  // A concurrent deactivation must survive a later name change.
  ASSERT_TRUE(users->UpdateActiveStatus(ctx, u.ID, false));
  // u still holds the state from before the deactivation. Naming the one column to write keeps
  // that older state out of the row.
  ASSERT_TRUE(users->UpdateColumns(ctx, u.ID, {{"name", db::ToParam("Renamed")}}));
  auto got = users->GetByID(ctx, u.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "Renamed");
  EXPECT_FALSE(got->IsActive);
  EXPECT_GE(got->UpdatedAt, u.UpdatedAt);
}

TEST_F(TenancyRepositoryTest, RepositoriesJoinTheContextTransaction) {
  db::TxManager tm(pool);
  auto st = tm.WithTransaction(ctx, [&](const appcontext::Context& txctx) -> Status {
    Organization o;
    o.Name = "Rolled";
    o.PlanType = "basic";
    if (auto s = orgs->Create(txctx, o); !s) return s;
    // The two failure texts differ so that the check for "stop" below proves the lambda ran to its
    // end: the row was created and was visible through txctx before the rollback.
    if (!orgs->GetByID(txctx, o.ID)) return Fail("not visible inside the unit of work");
    return Fail("stop");
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "stop");
  auto count = orgs->Count(ctx, {});
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 0);
}

TEST_F(TenancyRepositoryTest, GetWithOutletsLoadsAll) {
  auto org = MakeOrg();
  for (const char* n : {"One", "Two"}) {
    Outlet o;
    o.OrganizationID = org.ID;
    o.Name = n;
    ASSERT_TRUE(outlets->Create(ctx, o));
  }
  auto got = orgs->GetWithOutlets(ctx, org.ID);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Outlets.size(), 2u);
}

// An admin passes every check without any stored permission or outlet. Other roles need the JSON
// boolean true, so the text "true" does not count, and "superadmin" gets no special treatment. A
// cashier with no outlet assigned can access none, and afterwards only the assigned one.
TEST(UserPredicates, HasPermissionAndCanAccessOutlet) {
  User admin;
  admin.Role = "admin";
  User manager;
  manager.Role = "manager";
  manager.Permissions.value = db::Json{{"yes", true}, {"text", "true"}, {"no", false}};
  EXPECT_TRUE(admin.HasPermission("anything"));
  EXPECT_TRUE(manager.HasPermission("yes"));
  EXPECT_FALSE(manager.HasPermission("text"));
  EXPECT_FALSE(manager.HasPermission("no"));
  EXPECT_FALSE(manager.HasPermission("missing"));
  User super;
  super.Role = "superadmin";
  EXPECT_FALSE(super.HasPermission("anything"));

  User cashier;
  cashier.Role = "cashier";
  const auto outlet = util::NewUUID();
  EXPECT_FALSE(cashier.CanAccessOutlet(outlet));
  cashier.OutletID = outlet;
  EXPECT_TRUE(cashier.CanAccessOutlet(outlet));
  EXPECT_FALSE(cashier.CanAccessOutlet(util::NewUUID()));
  EXPECT_TRUE(admin.CanAccessOutlet(outlet));
}

}  // namespace
}  // namespace pos::testing
