/*
 * Posts sign-up bodies to the organizations route, which needs no token, and checks that each
 * creates an organization, its admin user and a default outlet together or nothing at all. The
 * fixture empties the tables before each test, so row counts start from zero and one success adds
 * three. Tests compare the answer with the stored rows, then go through refused bodies, taken
 * e-mails, a forced database failure and simultaneous requests. After a refusal or failure they
 * count rows to show that no part of the sign-up was kept.
 */
#include <crypt.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

// Adds nothing to ApiTest but its own suite name. Unlike the superadmin tests it creates no
// "Platform" organization, which is why counts of 0, 3 and 6 hold below.
class SignUpTest : public ApiTest {};

// Hashes the password again with the prefix, cost and salt that crypt_rn reads from the front of
// the stored hash; the same password then gives the same string. A null result, meaning the hash
// could not be used, counts as no match.
bool BcryptMatches(const std::string& password, const std::string& hash) {
  // On the heap because crypt_data is tens of kilobytes; make_unique also zeroes it.
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof(crypt_data));
  return out && hash == out;
}

TEST_F(SignUpTest, MinimalBodyAnswersTheThreeRecordsAsInserted) {
  auto res = PostJson("/api/v1/organizations", SignUpBody("min"));
  ASSERT_EQ(res.status, 200) << res.body;
  const Json body = res.Json();
  // Keys keeps the order of the answer, so this and the lists below fail on a moved or additional
  // member as well as on a missing one.
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"success", "data", "errors"}));
  EXPECT_EQ(body["success"], true);
  EXPECT_TRUE(body["errors"].is_null());
  const Json& d = body["data"];
  EXPECT_EQ(Keys(d), (std::vector<std::string>{"organization", "admin_user", "default_outlet"}));

  const Json& org = d["organization"];
  EXPECT_EQ(Keys(org),
            (std::vector<std::string>{"id", "name", "email", "phone_number", "plan_type", "created_at", "updated_at"}));
  EXPECT_EQ(org["name"], "Org min");
  EXPECT_TRUE(org["email"].is_null());
  EXPECT_TRUE(org["phone_number"].is_null());
  EXPECT_EQ(org["plan_type"], "basic");
  EXPECT_TRUE(ParseRFC3339(org["created_at"].get<std::string>()));

  const Json& admin = d["admin_user"];
  EXPECT_EQ(Keys(admin), (std::vector<std::string>{"id", "organization_id", "outlet_id", "name", "email", "role",
                                                   "permissions", "is_active", "created_at", "updated_at"}));
  EXPECT_EQ(admin["organization_id"], org["id"]);
  // The admin belongs to the organization as a whole and not to the default outlet, although both
  // are made in one sign-up.
  EXPECT_TRUE(admin["outlet_id"].is_null());
  EXPECT_EQ(admin["name"], "Admin min");
  EXPECT_EQ(admin["email"], "admin-min@example.com");
  EXPECT_EQ(admin["role"], "admin");
  EXPECT_EQ(admin["permissions"], Json::object());
  EXPECT_EQ(admin["is_active"], true);

  const Json& outlet = d["default_outlet"];
  EXPECT_EQ(Keys(outlet),
            (std::vector<std::string>{"id", "organization_id", "name", "address", "phone_number", "business_type",
                                      "currency", "tax_rate", "is_active", "created_at", "updated_at"}));
  EXPECT_EQ(outlet["organization_id"], org["id"]);
  EXPECT_EQ(outlet["name"], "Outlet min");
  // The answer shows an empty string where the row holds NULL; the query further down checks the
  // stored side.
  EXPECT_EQ(outlet["address"], "");
  EXPECT_TRUE(outlet["phone_number"].is_null());
  EXPECT_EQ(outlet["business_type"], "");
  EXPECT_EQ(outlet["currency"], "IDR");
  EXPECT_EQ(outlet["tax_rate"], 0);
  EXPECT_EQ(outlet["is_active"], true);
  // The parsed comparison above would accept 0.0 as equal to 0, so the raw text is searched to pin
  // the number's written form.
  EXPECT_NE(res.body.find(R"("tax_rate":0,)"), std::string::npos);

  // The rows as answered; the outlet keeps NULL address and time zone.
  const std::string org_id = org["id"].get<std::string>();
  EXPECT_EQ(Count("SELECT count(*) FROM organizations WHERE id = '" + org_id + "'"), 1);
  // The outlet is matched by the id in the answer, which ties the JSON to this very row.
  EXPECT_EQ(Count("SELECT count(*) FROM outlets WHERE organization_id = '" + org_id +
                  "' AND address IS NULL AND timezone IS NULL AND id = '" + outlet["id"].get<std::string>() + "'"),
            1);
  EXPECT_EQ(Count("SELECT count(*) FROM users WHERE organization_id = '" + org_id +
                  "' AND role = 'admin' AND outlet_id IS NULL AND permissions = '{}'::jsonb AND is_active"),
            1);
  // One organization, one user, one outlet: 1 + 1 + 1, with no stray row in those tables.
  EXPECT_EQ(TenancyRows(), 3);
  const std::string hash = Scalar("SELECT password_hash FROM users WHERE email = 'admin-min@example.com'");
  // The prefix names the bcrypt variant and cost 10, that is 2^10 rounds. It's checked apart from
  // the match below, which would accept another cost.
  EXPECT_EQ(hash.rfind("$2a$10$", 0), 0u) << hash;
  EXPECT_TRUE(BcryptMatches(kPassword, hash));
  // The password hash must not appear anywhere in the answer, under whatever member name.
  EXPECT_EQ(res.body.find(hash), std::string::npos);
}

TEST_F(SignUpTest, FullBodyStoresEveryMemberAsSent) {
  Json body = SignUpBody("full");
  body["organization_email"] = "hello@kopi.example";
  body["organization_phone_number"] = "+6281234567890";
  body["plan_type"] = "enterprise";
  body["outlet_address"] = "Jl. Sudirman 1";
  body["outlet_timezone"] = "Asia/Jakarta";
  // Lower case on purpose: the currency is stored and answered as sent, not turned into "IDR".
  body["outlet_currency"] = "idr";
  auto res = PostJson("/api/v1/organizations", body);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json d = res.Json()["data"];
  EXPECT_EQ(d["organization"]["email"], "hello@kopi.example");
  EXPECT_EQ(d["organization"]["phone_number"], "+6281234567890");
  EXPECT_EQ(d["organization"]["plan_type"], "enterprise");
  EXPECT_EQ(d["default_outlet"]["address"], "Jl. Sudirman 1");
  EXPECT_EQ(d["default_outlet"]["currency"], "idr");
  // The time zone is stored but left out of the answer, so only the query below can confirm it.
  EXPECT_FALSE(d["default_outlet"].contains("timezone"));
  // Needs no WHERE because this test's sign-up made the only outlet in the emptied table.
  EXPECT_EQ(Scalar("SELECT timezone || '|' || currency FROM outlets"), "Asia/Jakarta|idr");
}

TEST_F(SignUpTest, ValidatorRefusesWithTheFirstFailure) {
  struct Case {
    std::string name;
    Json patch;  // members merged into the minimal body; null removes one
    std::string code;
    std::string cause;
  };
  // One byte over the 255 that names may have.
  const std::string long256(256, 'a');
  // Each case spoils the minimal body in one place, except the one with a blank name and a bad
  // plan, which shows that the name is reported first. Missing, empty and blank required members
  // get code 303, present but unacceptable ones 310. "Basic" fails because plan names are
  // case-sensitive.
  const std::vector<Case> cases = {
      {"org name missing", {{"organization_name", nullptr}}, "303", "organization_name is required"},
      {"org name blank, plan bad too", {{"organization_name", "  \t"}, {"plan_type", "gold"}}, "303",
       "organization_name is required"},
      {"org name of Unicode blanks", {{"organization_name", "\u00a0\u3000"}}, "303", "organization_name is required"},
      {"org name too long", {{"organization_name", long256}}, "310",
       "organization_name must be between 1 and 255 characters"},
      {"org email malformed", {{"organization_email", "nope"}}, "310", "organization_email format is invalid"},
      {"org phone malformed", {{"organization_phone_number", "0812"}}, "310",
       "organization_phone_number format is invalid"},
      {"plan missing", {{"plan_type", nullptr}}, "303", "plan_type is required"},
      {"plan unknown", {{"plan_type", "Basic"}}, "310", "invalid plan_type"},
      {"admin name blank", {{"admin_name", " "}}, "303", "admin_name is required"},
      {"admin name of an em space", {{"admin_name", "\u2003"}}, "303", "admin_name is required"},
      {"admin name too long", {{"admin_name", long256}}, "310", "admin_name must be between 1 and 255 characters"},
      {"admin email missing", {{"admin_email", ""}}, "303", "admin_email is required"},
      {"admin email malformed", {{"admin_email", "a@b"}}, "310", "admin_email format is invalid"},
      {"admin email trailing blank", {{"admin_email", "a@b.co "}}, "310", "admin_email format is invalid"},
      {"password missing", {{"admin_password", nullptr}}, "303", "admin_password is required"},
      {"password of 5 bytes", {{"admin_password", "12345"}}, "310", "admin_password must be at least 6 characters"},
      {"outlet name missing", {{"outlet_name", ""}}, "303", "outlet_name is required"},
      {"outlet name too long", {{"outlet_name", long256}}, "310", "outlet_name must be between 1 and 255 characters"},
      {"currency missing", {{"outlet_currency", nullptr}}, "303", "outlet_currency is required"},
      {"currency of 4 letters", {{"outlet_currency", "IDRX"}}, "310", "outlet_currency must be exactly 3 characters"},
      // Lengths count bytes: three characters, five bytes.
      {"currency ab€", {{"outlet_currency", "ab€"}}, "310", "outlet_currency must be exactly 3 characters"},
  };
  for (const auto& c : cases) {
    Json body = SignUpBody("v");
    // Starts from a fresh valid body each time, so one case's damage can't leak into the next. A
    // null in the patch erases the member, which tests a missing member and not one sent as null.
    for (auto it = c.patch.begin(); it != c.patch.end(); ++it) {
      if (it->is_null()) {
        body.erase(it.key());
      } else {
        body[it.key()] = *it;
      }
    }
    auto res = PostJson("/api/v1/organizations", body);
    EXPECT_EQ(res.status, 400) << c.name;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.name;
  }
  // Checked once after the loop: a single case that wrote before being refused would leave a row
  // here.
  EXPECT_EQ(TenancyRows(), 0);
}

TEST_F(SignUpTest, BlankOptionalsAndByteLengthsPassTheChecks) {
  Json body = SignUpBody("blank");
  body["organization_email"] = "";
  // Blanks alone count as no phone number given, so the format check that refuses "0812" doesn't
  // apply.
  body["organization_phone_number"] = "   ";
  body["outlet_currency"] = "€";  // three bytes
  auto res = PostJson("/api/v1/organizations", body);
  EXPECT_EQ(res.status, 200) << res.body;
  // An empty organization e-mail is not looked up: a second one signs up too.
  Json again = SignUpBody("blank2");
  again["organization_email"] = "";
  EXPECT_EQ(PostJson("/api/v1/organizations", again).status, 200);
}

TEST_F(SignUpTest, UnreadableBodyAnswersTheBindingFailure) {
  LogCapture logs;
  // An empty cause means the wording isn't pinned; the loop then asks only that some cause is
  // given.
  struct Case {
    std::string body;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"", "EOF"},
      {"{not json", ""},
      {R"({"organization_name": 5})", "json: cannot unmarshal number into field "
                                      "CreateOrganizationRequest.organization_name of type string"},
      {"[1]", ""},
      // A malformed body's failure quotes what was read, here the password.
      {R"({"admin_password": "Hunter2Secret)", ""},
  };
  for (const auto& c : cases) {
    // Posted as raw text, since most of these bodies are not valid JSON and PostJson takes a Json
    // value.
    auto res = Client().Post("/api/v1/organizations", c.body);
    EXPECT_EQ(res.status, 400) << c.body;
    const Json j = res.Json();
    EXPECT_EQ(j["errors"][0]["code"], "303") << c.body;
    EXPECT_EQ(j["errors"][0]["entity"], "request");
    const std::string cause = j["errors"][0]["cause"].get<std::string>();
    if (!c.cause.empty()) {
      EXPECT_EQ(cause, c.cause);
    }
    EXPECT_FALSE(cause.empty());
  }
  // Each unreadable body is logged once, so the next check, that the password is absent, isn't
  // passing merely because nothing was logged.
  EXPECT_EQ(logs.Matching("OrganizationHandler::CreateOrganization -> request binding failed").size(), cases.size());
  EXPECT_TRUE(logs.Matching("Hunter2Secret").empty());
  EXPECT_EQ(TenancyRows(), 0);
}

TEST_F(SignUpTest, TakenEmailsAreRefusedBeforeAnyWrite) {
  Json first = SignUpBody("one");
  first["organization_email"] = "owner@kopi.example";
  SignUp("one", first);
  // Fixes the starting point for the final count; if the first sign-up had failed, the refusals
  // below would prove nothing.
  ASSERT_EQ(TenancyRows(), 3);
  // Begun after the successful sign-up, so the log count at the end concerns the three requests
  // that follow.
  LogCapture logs;

  Json same_org_email = SignUpBody("two");
  // Only the organization's e-mail collides; the tag "two" keeps the admin's address free, so the
  // refusal can have just one cause.
  same_org_email["organization_email"] = "owner@kopi.example";
  auto res = PostJson("/api/v1/organizations", same_org_email);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(),
            Failure("900", "organization_service", "organization with email owner@kopi.example already exists"));

  // The admin's address belongs to a user of another organization.
  Json same_admin = SignUpBody("three");
  // Here the organization sends no e-mail, which leaves the admin's address as the only conflict.
  same_admin["admin_email"] = "admin-one@example.com";
  res = PostJson("/api/v1/organizations", same_admin);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "organization_service", "user with email admin-one@example.com already exists"));

  // Addresses are compared exactly.
  Json other_case = SignUpBody("four");
  other_case["admin_email"] = "Admin-one@example.com";
  EXPECT_EQ(PostJson("/api/v1/organizations", other_case).status, 200);

  // 3 rows from the first sign-up and 3 from "four"; the two refused ones added none. The log
  // count below agrees: two failures, not three.
  EXPECT_EQ(TenancyRows(), 6);
  EXPECT_EQ(logs.Matching("OrganizationHandler::CreateOrganization -> Failed to create organization from service").size(),
            2u);
}

TEST_F(SignUpTest, FailedOutletInsertLeavesNoRowBehind) {
  // Makes the database itself reject the outlet, a failure that no check of the body can foresee.
  // The table is empty at this point, so no existing row can violate the new constraint.
  ExecSql("ALTER TABLE outlets ADD CONSTRAINT test_reject_outlet CHECK (name <> 'Broken Outlet')");
  // Drops the constraint when the test ends, also when it is left early by an exception. Emptying
  // the tables between tests doesn't undo a schema change, so without this it would outlast the
  // test.
  struct DropAfter {
    ~DropAfter() { ExecSql("ALTER TABLE outlets DROP CONSTRAINT IF EXISTS test_reject_outlet"); }
  } drop;
  Json body = SignUpBody("broken");
  body["outlet_name"] = "Broken Outlet";
  auto res = PostJson("/api/v1/organizations", body);
  EXPECT_EQ(res.status, 500);
  const std::string cause = res.Json()["errors"][0]["cause"].get<std::string>();
  // The cause starts with the step that failed and carries on with the database's own message,
  // recognized by the constraint's name.
  EXPECT_EQ(cause.rfind("failed to create default outlet: ", 0), 0u) << cause;
  EXPECT_NE(cause.find("test_reject_outlet"), std::string::npos) << cause;
  // Zero rows means the organization and the admin of the failed sign-up are gone as well, not
  // just the outlet.
  EXPECT_EQ(TenancyRows(), 0);
  // The admin's address is free again.
  body["outlet_name"] = "Fine Outlet";
  EXPECT_EQ(PostJson("/api/v1/organizations", body).status, 200);
}

TEST_F(SignUpTest, ConcurrentSignUpsWithOneAdminEmailLeaveOneOrganization) {
  constexpr int kRequests = 6;
  // Sized before the threads start: each one writes only its own element, so no lock is needed and
  // the vector never reallocates under them.
  std::vector<int> statuses(kRequests);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    // Takes i by value because the loop changes it while threads run; the other variables outlive
    // the threads thanks to the joins below.
    threads.emplace_back([&, i] {
      // Names differ by request, leaving the shared admin address as the only thing the sign-ups
      // can collide on.
      Json body = SignUpBody("race" + std::to_string(i));
      body["admin_email"] = "race@example.com";
      // A client for each thread. Client() creates one shared client on first use, and several
      // threads calling it at once would race on that.
      statuses[i] = NewClient().Post("/api/v1/organizations", body.dump()).status;
    });
  }
  // Every status is written once the joins return; reading them earlier would be a data race.
  for (auto& t : threads) t.join();
  // With six requests, exactly one 200 and five 500s. Several requests may look the address up
  // before one of them has written it, so the outcome can't rest on that lookup alone.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 500), kRequests - 1);
  // Losers of the race leave no organization or outlet without its admin.
  EXPECT_EQ(Count("SELECT count(*) FROM organizations"), 1);
  // One outlet and one user beside the one organization: the winner's three rows are complete and
  // nothing of the five others remains.
  EXPECT_EQ(Count("SELECT count(*) FROM outlets"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM users"), 1);
}

}  // namespace
}  // namespace pos::testing::api
