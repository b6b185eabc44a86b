// Uniqueness rules when requests meet: sixteen requests for one value, released
// together and spread over two instances of the service on one database.
// Exactly one of them stores the value; each other one gets the rule's own refusal.
#include <barrier>
#include <functional>
#include <thread>

#include "tests/api/catalog_fixtures.hpp"

namespace pos::testing::api {
namespace {

// An even number, so the alternation in AllAtOnce gives eight requests to each instance.
constexpr int kRequests = 16;

// The body stays a Json value until it is sent; AllAtOnce turns it into text.
struct Request {
  std::string method, path;
  Json body;
};

// One rule's race: the requests, how each refused one answers, and the number
// of rows that must hold the value afterwards (one).
struct Race {
  std::vector<Request> requests;
  // Empty for the sign-up rules, whose requests carry no authorization.
  Headers auth;
  // One body serves for all the losers, so the refusal text may not depend on the request's index.
  Json refusal;
  // Must yield a single count. It is read from the database after the race, independently of what
  // the answers claimed.
  std::string stored_sql;
};

// The bare error body of the user routes.
Json UserFailure(const std::string& error) { return Json{{"error", error}, {"message", ""}, {"code", 500}}; }

// Adds a second server to the two-tenant fixture for the whole suite, so starting it is paid for
// once and not per test.
class UniquenessTest : public TwoTenantsTest {
 protected:
  // The base class goes first on the way up and last on the way down, so the second server exists
  // only while the base setup does.
  static void SetUpTestSuite() {
    TwoTenantsTest::SetUpTestSuite();
    // release() hands the server over to the raw static pointer, so TearDownTestSuite must delete
    // it.
    second_ = TestServer::ForApp(TestConfig()).release();
  }
  static void TearDownTestSuite() {
    delete second_;
    // Reset so that no dangling pointer stays in the static member after the suite.
    second_ = nullptr;
    TwoTenantsTest::TearDownTestSuite();
  }

  // Each request on its own connection, opened beforehand; all are sent at
  // once, alternately to the two instances.
  static std::vector<HttpResponse> AllAtOnce(const std::vector<Request>& requests, const Headers& auth) {
    // One slot per request, allocated up front: the threads write to different elements and need
    // no lock.
    std::vector<HttpResponse> answers(requests.size());
    // The barrier opens only when as many threads have arrived as there are requests, so each
    // thread must arrive exactly once.
    std::barrier start(static_cast<std::ptrdiff_t>(requests.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      threads.emplace_back([&, i] {
        // Even indexes go to the fixture's server and odd ones to the second, so a check held only
        // in one process's memory could not pass.
        HttpClient client(i % 2 == 0 ? server_->Port() : second_->Port());
        // The health request sets up the connection before the barrier, so connecting does not
        // spread the sends apart. A failure is only remembered: leaving the thread here would keep
        // the others waiting at the barrier for ever.
        const bool connected = client.Get("/health").status == 200;
        start.arrive_and_wait();
        if (connected) answers[i] = client.Do(requests[i].method, requests[i].path, requests[i].body.dump(), auth);
      });
    }
    // The threads use the barrier, the answers and the requests by reference, so they must end
    // before this function returns.
    for (auto& t : threads) t.join();
    return answers;
  }

  // Sixteen creations, body(i) each.
  static std::vector<Request> Creations(const std::string& path, const std::function<Json(int)>& body) {
    std::vector<Request> out;
    for (int i = 0; i < kRequests; ++i) out.push_back({"POST", path, body(i)});
    return out;
  }
  // Sixteen rows seeded beforehand, each then changed to the same value by PUT path/<id>.
  static std::vector<Request> Changes(const std::string& path, const std::function<std::string()>& seed_row,
                                      const Json& body) {
    std::vector<Request> out;
    for (int i = 0; i < kRequests; ++i) out.push_back({"PUT", path + "/" + seed_row(), body});
    return out;
  }

  // Static because the suite's setup and teardown are static; owned by this class.
  static TestServer* second_;
};

TestServer* UniquenessTest::second_ = nullptr;

TEST_F(UniquenessTest, EachRuleStoresOneValueWhenRequestsMeet) {
  const std::string category = SeedCategory(mine_.organization_id, "Racing goods");
  const std::string latte = SeedProduct(mine_.organization_id, category, "Latte");
  const std::string root = SuperAdminToken();
  int seeded = 0;
  // One counter serves all the rules, so seeded names never repeat and the seeding itself breaks
  // no uniqueness rule. The SKU update takes Holder 1 to 16, for example, and the product name
  // update goes on with 17 to 32.
  auto tag = [&] { return std::to_string(++seeded); };
  const std::string org = mine_.organization_id, outlet = mine_.outlet_id;

  // Without a SKU the member is left out, so the name is the only value that can collide.
  auto product_body = [&](const std::string& name, const std::optional<std::string>& sku) {
    Json body{{"category_id", category}, {"name", name}, {"price", 1}};
    if (sku) body["sku"] = *sku;
    return body;
  };
  auto product_failure = [](const std::string& what) {
    return Failure("900", "product_service", "product with " + what + " already exists for this organization");
  };
  auto category_failure = [](const std::string& name) {
    return Failure("900", "category_service", "category with name '" + name + "' already exists for this organization");
  };
  auto organization_failure = [](const std::string& text) { return Failure("900", "organization_service", text); };
  auto seed_product = [&] { return SeedProduct(org, category, "Holder " + tag()); };
  // Inserted by SQL without an e-mail, so the holders cannot clash before they are updated.
  auto seed_organization = [&] {
    return Scalar("INSERT INTO organizations (name, plan_type, created_at, updated_at) VALUES ('Holder " + tag() +
                  "', 'basic', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
  };
  // Returns a body builder for Creations. The inner function copies its captures, because it is
  // called after sign_up has returned and references to the parameters would dangle. Each body
  // gets its own tag, and only the member named by key is then set to the shared value.
  auto sign_up = [](const std::string& tag, const std::string& key, const std::string& value) {
    return [=](int i) {
      Json body = SignUpBody(tag + std::to_string(i));
      body[key] = value;
      return body;
    };
  };

  // The list holds functions and not finished races, so a rule's rows are seeded only when its
  // turn comes. They refer to the locals above, which live until the test ends.
  const std::vector<std::pair<std::string, std::function<Race()>>> rules = {
      {"stock row per product and outlet",
       [&] {
         // Only the quantity differs, 0 to 15; the pair of product and outlet is the same in every
         // request.
         return Race{Creations("/api/v1/inventory",
                               [&](int i) { return Json{{"outlet_id", outlet}, {"product_id", latte}, {"quantity", i}}; }),
                     auth_,
                     Failure("900", "inventory_service",
                             "inventory already exists for product " + latte + " in outlet " + outlet),
                     "SELECT count(*) FROM inventory WHERE product_id = '" + latte + "'"};
       }},
      {"SKU at product creation",
       [&] {
         // The names differ, so a refusal can come only from the shared SKU.
         return Race{Creations("/api/v1/products",
                               [&](int i) { return product_body("Sku racer " + std::to_string(i), "RACE-1"); }),
                     auth_, product_failure("SKU 'RACE-1'"), "SELECT count(*) FROM products WHERE sku = 'RACE-1'"};
       }},
      {"SKU at product update",
       [&] {
         return Race{Changes("/api/v1/products", seed_product, Json{{"sku", "RACE-2"}}), auth_,
                     product_failure("SKU 'RACE-2'"), "SELECT count(*) FROM products WHERE sku = 'RACE-2'"};
       }},
      {"product name at creation",
       [&] {
         return Race{Creations("/api/v1/products", [&](int) { return product_body("Racer", std::nullopt); }), auth_,
                     product_failure("name 'Racer'"), "SELECT count(*) FROM products WHERE name = 'Racer'"};
       }},
      {"product name at update",
       [&] {
         return Race{Changes("/api/v1/products", seed_product, Json{{"name", "Renamed"}}), auth_,
                     product_failure("name 'Renamed'"), "SELECT count(*) FROM products WHERE name = 'Renamed'"};
       }},
      {"category name at creation",
       [&] {
         return Race{Creations("/api/v1/categories", [](int) { return Json{{"name", "Racing"}}; }), auth_,
                     category_failure("Racing"), "SELECT count(*) FROM categories WHERE name = 'Racing'"};
       }},
      {"category name at update",
       [&] {
         // The sixteen categories start with different names and are all renamed to the same one.
         return Race{Changes("/api/v1/categories", [&] { return SeedCategory(org, "Holder " + tag()); },
                             Json{{"name", "Renamed"}}),
                     auth_, category_failure("Renamed"), "SELECT count(*) FROM categories WHERE name = 'Renamed'"};
       }},
      {"customer e-mail",
       [&] {
         return Race{
             Creations("/api/v1/customers",
                       [](int i) { return Json{{"name", "Racer " + std::to_string(i)}, {"email", "race@example.com"}}; }),
             auth_, Failure("900", "customer_service", "email already exists for this organization"),
             "SELECT count(*) FROM customers WHERE email = 'race@example.com'"};
       }},
      {"payment method name",
       [&] {
         // This route reports its own error code instead of the 900 used by the other service
         // refusals.
         return Race{Creations("/api/v1/payment-methods", [](int) { return Json{{"name", "Racing"}, {"type", "cash"}}; }),
                     auth_,
                     Failure("PAYMENT_METHOD_CREATE_ERROR", "payment_method",
                             "payment method with name 'Racing' already exists for this organization"),
                     "SELECT count(*) FROM payment_methods WHERE name = 'Racing'"};
       }},
      {"user e-mail at user creation",
       [&] {
         // The user routes answer with the flat body of UserFailure, not the one Failure builds.
         return Race{Creations("/api/v1/users",
                               [](int i) {
                                 return Json{{"name", "Racer " + std::to_string(i)},
                                             {"email", "race-user@example.com"},
                                             {"password", "secret1"},
                                             {"role", "cashier"}};
                               }),
                     auth_, UserFailure("user with email race-user@example.com already exists"),
                     "SELECT count(*) FROM users WHERE email = 'race-user@example.com'"};
       }},
      {"user e-mail at user update",
       [&] {
         return Race{Changes("/api/v1/users",
                             [&] { return SeedUser(org, "cashier", "holder-" + tag() + "@example.com"); },
                             Json{{"email", "moved@example.com"}}),
                     auth_, UserFailure("user with email moved@example.com already exists"),
                     "SELECT count(*) FROM users WHERE email = 'moved@example.com'"};
       }},
      {"user e-mail at sign-up",
       [&] {
         return Race{Creations("/api/v1/organizations", sign_up("admin-race-", "admin_email", "race-admin@example.com")),
                     {}, organization_failure("user with email race-admin@example.com already exists"),
                     // The losers leave no organization behind.
                     "SELECT count(*) FROM organizations WHERE name LIKE 'Org admin-race-%'"};
       }},
      {"organization e-mail at sign-up",
       [&] {
         return Race{
             Creations("/api/v1/organizations", sign_up("org-race-", "organization_email", "race-org@example.com")), {},
             organization_failure("organization with email race-org@example.com already exists"),
             "SELECT count(*) FROM organizations WHERE email = 'race-org@example.com'"};
       }},
      {"organization e-mail at organization update",
       [&] {
         // The requests change sixteen different organizations, so they are sent with the super
         // admin's token and not with that of one tenant.
         return Race{Changes("/api/v1/organizations", seed_organization, Json{{"email", "moved-org@example.com"}}),
                     Bearer(root), organization_failure("organization with email moved-org@example.com already exists"),
                     "SELECT count(*) FROM organizations WHERE email = 'moved-org@example.com'"};
       }},
  };

  for (const auto& [name, make] : rules) {
    // Adds the rule's name to any failure message inside this round.
    SCOPED_TRACE(name);
    const Race race = make();
    // Guards against a rule that builds too few requests, which would weaken the race unnoticed.
    ASSERT_EQ(race.requests.size(), static_cast<std::size_t>(kRequests));
    int stored = 0;
    for (const auto& answer : AllAtOnce(race.requests, race.auth)) {
      // Both codes count as stored, because creations and updates go through the same loop.
      if (answer.status == 200 || answer.status == 201) {
        ++stored;
        continue;
      }
      // Any other status ends the whole test here, so the remaining rules do not run.
      ASSERT_EQ(answer.status, 500) << answer.body;
      EXPECT_EQ(answer.Json(), race.refusal) << answer.body;
    }
    // The two checks differ: the first counts requests told they succeeded, the second counts
    // rows. Two success answers for one stored row would pass the second check alone.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(Count(race.stored_sql), 1);
  }
}

}  // namespace
}  // namespace pos::testing::api
