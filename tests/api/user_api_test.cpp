/*
 * Exercises the user endpoints end to end: each test sends requests as one of six seeded accounts
 * and compares the answer byte for byte with the expected JSON, then reloads the row to see what
 * was stored. One server is shared by the whole suite, while SetUp empties the database and seeds
 * it afresh, so tests don't depend on each other. Within a test the tables of cases often do run
 * in a meaningful order, as later cases build on rows changed by earlier ones. Refused, Failed and
 * Message build the three plain answer shapes, and authfx::UserJson gives the expected form of a
 * user.
 */
#include <gtest/gtest.h>

#include "internal/util/uuid.hpp"
#include "tests/api/auth_fixtures.hpp"

namespace pos::testing {
namespace {

using authfx::Bearer;
using Json = nlohmann::ordered_json;
using util::ToString;

// Answer of a request check that failed before any work was done: always 400, with the check's own
// code under details. The message is pasted in unescaped, so it must not contain quotes or
// backslashes.
std::string Refused(std::string_view message, std::string_view code) {
  return R"({"error":")" + std::string(message) +
         R"(","message":"","details":{"entity":"user_validator","error_code":")" + std::string(code) +
         R"("},"code":400})";
}
// Answer of a failure further in: 500 by default, and 403 where RoleEscalationIsRefused passes it.
// It has no details object, which sets it apart from Refused.
std::string Failed(std::string_view error, int code = 500) {
  return R"({"error":")" + std::string(error) + R"(","message":"","code":)" + std::to_string(code) + "}";
}
std::string Message(std::string_view m) { return R"({"message":")" + std::string(m) + R"("})"; }
// A body whose permissions hold a list nested `depth` levels deep (the body and
// the map are two more containers).
std::string DeepPermissions(int depth, std::string_view role = "") {
  std::string body = R"({"email":"deep@example.com","password":"secret",)";
  // Create needs a role to get through its checks, while update can do without one, so the key is
  // written only when a role is given.
  if (!role.empty()) body += R"("role":")" + std::string(role) + R"(",)";
  // For depth 2 this yields {"a":[[]]} inside the body: two lists plus the map and the body, four
  // containers in all.
  return body + R"("permissions":{"a":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}
// Shared by the tests for foreign, unknown and deleted users, which must all look alike to the
// caller.
const std::string kNotFound = Failed("user not found: record not found");

// Holds the running server and a fixed cast of users. The entities are copies taken at seeding
// time and don't follow later changes; a test that needs the current row calls seed.Reload.
class UserApiTest : public ::testing::Test {
 protected:
  // release() hands ownership to the raw static pointer, and TearDownTestSuite deletes it.
  // googletest runs this once before it constructs the first fixture, which the client member
  // relies on.
  static void SetUpTestSuite() { server = TestServer::ForApp(TestConfig()).release(); }
  static void TearDownTestSuite() { delete server; }

  void SetUp() override {
    // Has to come first: every test seeds the same e-mail addresses, and an address may exist only
    // once across all organizations.
    TruncateAll();
    org = seed.Org("Kopi Kita");
    main_outlet = seed.Outlet(org.ID, "Main");
    second_outlet = seed.Outlet(org.ID, "Second");
    // One account per role in the first organization, five in all. Sam and wes have no outlet,
    // which the outlet filters in ListPagingAndFilters depend on.
    sam = seed.User(org.ID, "superadmin", "sam@example.com");
    ada = seed.User(org.ID, "admin", "ada@example.com", main_outlet.ID);
    mia = seed.User(org.ID, "manager", "mia@example.com", main_outlet.ID);
    cal = seed.User(org.ID, "cashier", "cal@example.com", main_outlet.ID);
    wes = seed.User(org.ID, "waiter", "wes@example.com");
    // A second organization with its own outlet and user, used as foreign ids that exist but must
    // be out of reach.
    other_org = seed.Org("Other");
    other_outlet = seed.Outlet(other_org.ID, "Elsewhere");
    bob = seed.User(other_org.ID, "cashier", "bob@example.com", other_outlet.ID);
  }

  HttpResponse As(const entities::User& who, std::string_view method, const std::string& path,
                  std::string_view body = {}) {
    // Makes a token from the given entity for each call, so no login is needed and callers can
    // change from one request to the next.
    return client.Do(method, "/api/v1" + path, body, Bearer(authfx::Token(who)));
  }
  // The suffix is appended as it stands and needs its own leading slash, as in "/activate".
  static std::string Path(const entities::User& u, std::string_view suffix = "") {
    return "/users/" + ToString(u.ID) + std::string(suffix);
  }

  static TestServer* server;
  // Initialized when the fixture is constructed, which is before SetUp but after SetUpTestSuite
  // has filled in server.
  HttpClient client = server->Client();
  authfx::Seed seed;
  entities::Organization org, other_org;
  entities::Outlet main_outlet, second_outlet, other_outlet;
  entities::User sam, ada, mia, cal, wes, bob;
};
// A static data member that isn't inline needs this definition outside the class.
TestServer* UserApiTest::server = nullptr;

TEST_F(UserApiTest, CreateAnswersTheBareUserInTheCallersOrganization) {
  LogCapture logs;
  // Names the other organization and an unknown key on purpose. The unknown key must be ignored,
  // and the user must still land in mia's organization.
  const std::string body = Json{
      {"organization_id", ToString(other_org.ID)},
      {"outlet_id", ToString(second_outlet.ID)},
      {"name", "Nia"},
      {"email", "nia@example.com"},
      {"password", "123456"},  // exactly 6 bytes
      {"role", "waiter"},
      {"unknown", true}}.dump();
  auto res = As(mia, "POST", "/users", body);
  ASSERT_EQ(res.status, 201) << res.body;
  // Looks the user up by e-mail instead of by the answered id, so the stored row is found
  // independently of the answer it is compared with.
  auto stored = seed.users->GetByEmail(seed.ctx, "nia@example.com");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->OrganizationID, org.ID);
  EXPECT_EQ(res.body, authfx::UserJson(*stored));
  EXPECT_EQ(res.Json()["permissions"], Json::object());
  EXPECT_EQ(res.Json()["outlet_id"], ToString(second_outlet.ID));
  EXPECT_TRUE(stored->IsActive);
  // These seven characters are the bcrypt variant and the cost of 10, so a changed cost fails here
  // even though the password would still verify.
  EXPECT_EQ(stored->PasswordHash.substr(0, 7), "$2a$10$");
  EXPECT_TRUE(util::CheckPassword("123456", stored->PasswordHash));
  EXPECT_EQ(res.body.find(stored->PasswordHash), std::string::npos);
  // Searches the raw body for the word itself, so neither a password nor a password_hash key can
  // slip in.
  EXPECT_EQ(res.body.find("password"), std::string::npos);
  ASSERT_EQ(logs.Matching("UserHandler::CreateUser -> Successfully created user = {ID:" + ToString(stored->ID)).size(),
            1u);
  // The success line prints the user's fields, so the captured log is searched for the hash as
  // well.
  for (const auto& line : logs.Lines()) EXPECT_EQ(line.find(stored->PasswordHash), std::string::npos) << line;

  // Permissions travel as given; no outlet answers null.
  res = As(
      ada, "POST", "/users",
      R"({"name":"Oki","email":"oki@example.com","password":"secret1","role":"manager","permissions":{"refund":true,"n":2,"ab":{"z":1,"a":[{"y":0,"b":0}]}}})");
  ASSERT_EQ(res.status, 201) << res.body;
  // Json is an ordered type that keeps keys as received, so this dump shows the order the server
  // wrote: refund, n, ab comes back as ab, n, refund, and the nested z, a as a, z.
  EXPECT_EQ(res.Json()["permissions"].dump(),
            R"({"ab":{"a":[{"b":0,"y":0}],"z":1},"n":2,"refund":true})");  // map keys in byte order
  EXPECT_TRUE(res.Json()["outlet_id"].is_null());
}

TEST_F(UserApiTest, CreateFailuresBelowTheHandler) {
  struct Case {
    std::string name, body, want;
  };
  // Every body here passes the request checks and fails only afterwards. E-mail addresses are
  // unique across organizations, so bob's address is refused although ada can't see bob. The last
  // password has 73 bytes, one more than bcrypt takes, and is refused rather than cut off.
  const std::vector<Case> cases = {
      {"outlet of another organization",
       R"({"outlet_id":")" + ToString(other_outlet.ID) +
           R"(","email":"x@example.com","password":"secret","role":"cashier"})",
       Failed("outlet not found: record not found")},
      {"missing outlet",
       R"({"outlet_id":")" + ToString(util::NewUUID()) +
           R"(","email":"x@example.com","password":"secret","role":"cashier"})",
       Failed("outlet not found: record not found")},
      {"e-mail taken in this organization", R"({"email":"cal@example.com","password":"secret","role":"cashier"})",
       Failed("user with email cal@example.com already exists")},
      {"e-mail taken in another organization", R"({"email":"bob@example.com","password":"secret","role":"cashier"})",
       Failed("user with email bob@example.com already exists")},
      {"password beyond bcrypt's 72 bytes",
       R"({"email":"x@example.com","password":")" + std::string(73, 'p') + R"(","role":"cashier"})",
       Failed("failed to hash password: bcrypt: password length exceeds 72 bytes")},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so the count of 1 belongs to this request alone.
    LogCapture logs;
    auto res = As(ada, "POST", "/users", c.body);
    EXPECT_EQ(res.status, 500) << c.name;
    EXPECT_EQ(res.body, c.want) << c.name;
    EXPECT_EQ(logs.Matching("UserHandler::CreateUser -> Failed to create user from service").size(), 1u) << c.name;
  }
  // Three of the cases use this address; a failure must not leave a half-made account behind.
  EXPECT_FALSE(seed.users->GetByEmail(seed.ctx, "x@example.com"));
}

// A body with several faults must report the first in a fixed order. Create checks decoding, then
// e-mail present, e-mail format, password present, password length, role present and role known.
// "a@b" with an empty password and role therefore reports the e-mail format. Moving a check
// changes what clients see.
TEST_F(UserApiTest, RequestChecksInTheirOrder) {
  const std::string id = Path(cal);
  struct Case {
    std::string method, path, body, message, code;
  };
  const std::vector<Case> cases = {
      // create
      {"POST", "/users", "", "Invalid request body", "303"},
      {"POST", "/users", "{", "Invalid request body", "303"},
      {"POST", "/users", R"({"email":1})", "Invalid request body", "303"},
      {"POST", "/users", R"({"outlet_id":"nope"})", "Invalid request body", "303"},
      {"POST", "/users", R"({"permissions":[1]})", "Invalid request body", "303"},
      {"POST", "/users", R"({"email":"  ","password":"","role":""})", "email is required", "303"},
      {"POST", "/users", R"({"email":"a@b","password":"","role":""})", "email format is invalid", "310"},
      {"POST", "/users", R"({"email":" a@b.co","password":"x","role":"cashier"})", "email format is invalid", "310"},
      {"POST", "/users", R"({"email":"a@b.co","password":" \t","role":""})", "password is required", "303"},
      {"POST", "/users", R"({"email":"a@b.co","password":"12345","role":""})", "password must be at least 6 characters",
       "310"},
      {"POST", "/users", R"({"email":"a@b.co","password":"123456","role":" "})", "role is required", "303"},
      {"POST", "/users", R"({"email":"a@b.co","password":"123456","role":"superadmin"})", "invalid user role", "310"},
      {"POST", "/users", R"({"email":"a@b.co","password":"123456","role":"Cashier"})", "invalid user role", "310"},
      {"POST", "/users", R"({"EMAIL":"a@b.co","Password":"123456","ROLE":"owner"})", "invalid user role", "310"},
      {"POST", "/users", DeepPermissions(100000, "cashier"), "Invalid request body", "303"},
      // update
      {"PUT", id, "", "Invalid request body", "303"},
      {"PUT", id, R"({"is_active":"yes"})", "Invalid request body", "303"},
      {"PUT", id, "{}", "at least one field must be provided for update", "303"},
      {"PUT", id, R"({"name":null,"role":null})", "at least one field must be provided for update", "303"},
      {"PUT", id, R"({"email":" "})", "email cannot be empty", "310"},
      {"PUT", id, R"({"email":"nope"})", "email format is invalid", "310"},
      {"PUT", id, R"({"role":""})", "role cannot be empty", "310"},
      {"PUT", id, R"({"role":"owner"})", "invalid user role", "310"},
      {"PUT", id, DeepPermissions(9999), "Invalid request body", "303"},  // 10001 containers
      {"PUT", id, DeepPermissions(63), "Invalid request body", "303"},    // 65 containers
      // password
      {"PUT", id + "/password", "null", "current_password is required", "303"},
      {"PUT", id + "/password", R"({"current_password":" ","new_password":"x"})", "current_password is required",
       "303"},
      {"PUT", id + "/password", R"({"current_password":"a","new_password":""})", "new_password is required", "303"},
      {"PUT", id + "/password", R"({"current_password":"a","new_password":"1234567"})",
       "new_password must be at least 8 characters", "310"},
      {"PUT", id + "/password", R"({"current_password":"12345678","new_password":"12345678"})",
       "new password must be different from current password", "310"},
      // select-outlet
      {"POST", "/users/select-outlet", "[]", "Invalid request body", "303"},
      // list
      {"GET", "/users?page=0", "", "page must be greater than 0", "310"},
      {"GET", "/users?page=-2", "", "page must be greater than 0", "310"},
      {"GET", "/users?limit=0", "", "limit must be greater than 0", "310"},
      {"GET", "/users?limit=101", "", "limit cannot exceed 100", "310"},
      {"GET", "/users?limit=3000000000", "", "limit cannot exceed 100", "310"},
      {"GET", "/users?page=-9223372036854775808", "", "page must be greater than 0", "310"},
      {"GET", "/users?role=owner", "", "invalid user role filter", "310"},
      {"GET", "/users?role=superadmin", "", "invalid user role filter", "310"},
  };
  // The numbers in the list queries are read as 64-bit values before the range check: 3000000000
  // is reported as exceeding 100 and the smallest 64-bit integer as not greater than 0, so neither
  // wraps nor falls back to a default. Nesting is limited too: 63 lists make 65 containers and are
  // refused, while GetAndUpdate shows that 64 are accepted.
  for (const auto& c : cases) {
    // Sent as an admin, who may use all these routes, so no role check can answer first.
    auto res = As(ada, c.method, c.path, c.body);
    EXPECT_EQ(res.status, 400) << c.method << " " << c.path << " " << c.body;
    EXPECT_EQ(res.body, Refused(c.message, c.code)) << c.method << " " << c.path << " " << c.body;
  }
  // The update and password cases all aim at cal, so one unchanged timestamp covers them together.
  EXPECT_EQ(seed.Reload(cal.ID).UpdatedAt, cal.UpdatedAt);  // nothing was written
}

TEST_F(UserApiTest, PathIdsAreCheckedFirst) {
  const std::string nil = ToString(util::NilUUID());
  struct Route {
    std::string method, suffix, op;
  };
  // The name in op is the handler's own and appears in its log lines; renaming a handler's log
  // prefix breaks the counts below.
  const std::vector<Route> routes = {{"GET", "", "GetUser"},
                                     {"PUT", "", "UpdateUser"},
                                     {"DELETE", "", "DeleteUser"},
                                     {"PUT", "/activate", "ActivateUser"},
                                     {"PUT", "/deactivate", "DeactivateUser"},
                                     {"PUT", "/password", "ChangePassword"}};
  for (const auto& r : routes) {
    LogCapture logs;
    // The body "{}" would itself be refused by the update and password routes, so getting the id
    // message shows that the id is looked at before the body.
    auto res = As(ada, r.method, "/users/not-a-uuid" + r.suffix, "{}");
    EXPECT_EQ(res.status, 400) << r.op;
    EXPECT_EQ(res.body, Refused("Invalid user ID", "310")) << r.op;
    EXPECT_EQ(logs.Matching("UserHandler::" + r.op + " -> Invalid user ID").size(), 1u) << r.op;
    // The nil UUID is well formed and passes parsing, then fails a second check that treats it as
    // no id at all, hence the other message and code.
    res = As(ada, r.method, "/users/" + nil + r.suffix, "{}");
    EXPECT_EQ(res.body, Refused("user_id is required", "303")) << r.op;
    EXPECT_EQ(logs.Matching("UserHandler::" + r.op + " -> user ID validation failed").size(), 1u) << r.op;
  }
}

TEST_F(UserApiTest, AnotherOrganizationsUserIsAnsweredLikeAMissingOneAndStaysUnchanged) {
  // A freshly generated id that no row has, used as the yardstick for what a truly unknown user
  // looks like.
  const std::string missing = "/users/" + ToString(util::NewUUID());
  struct Case {
    std::string method, suffix, body;
  };
  // Each body would be valid for a user of ada's own organization, so the organization is the only
  // reason left to refuse. The password case sends the password the fixtures use, to show that
  // knowing it doesn't help across organizations.
  const std::vector<Case> cases = {
      {"GET", "", ""},
      {"PUT", "", R"({"name":"Taken over","is_active":false})"},
      {"DELETE", "", ""},
      {"PUT", "/activate", ""},
      {"PUT", "/deactivate", ""},
      {"PUT", "/password",
       R"({"current_password":")" + std::string(authfx::kPassword) + R"(","new_password":"brand-new-pass"})"},
  };
  for (const auto& c : cases) {
    auto theirs = As(ada, c.method, Path(bob, c.suffix), c.body);
    auto none = As(ada, c.method, missing + c.suffix, c.body);
    EXPECT_EQ(theirs.status, 500) << c.method << c.suffix;
    EXPECT_EQ(theirs.body, kNotFound) << c.method << c.suffix;
    // Any difference between the two answers would tell the caller that bob's id exists.
    EXPECT_EQ(theirs.body, none.body) << c.method << c.suffix;
  }
  const auto after = seed.Reload(bob.ID);
  EXPECT_EQ(authfx::UserJson(after), authfx::UserJson(bob));
  // Compared separately because the JSON form of a user doesn't carry the hash.
  EXPECT_EQ(after.PasswordHash, bob.PasswordHash);
  // Nor do they appear in the list.
  const Json listed = As(ada, "GET", "/users?limit=100").Json();
  for (const auto& u : listed["data"]["users"]) EXPECT_NE(u["email"], "bob@example.com");
}

TEST_F(UserApiTest, GetAndUpdate) {
  LogCapture logs;
  auto res = As(mia, "GET", Path(cal));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, authfx::UserJson(cal));
  EXPECT_EQ(logs.Matching("UserHandler::GetUser -> Successfully retrieved user = {ID:" + ToString(cal.ID)).size(), 1u);

  struct Case {
    std::string name, body;
    // Applies the case's change to the expected user; whatever it leaves alone must remain as it
    // was.
    std::function<void(entities::User&)> expect;
  };
  // The cases run in order on the same row and add up. Cal's own e-mail must be tried before the
  // case that changes it. Permissions are replaced as a whole, not merged, so {"void":true} is all
  // that remains. The role case turns cal into an inactive waiter, still within what a manager may
  // change, and a later case makes the account active again. The 62 nested lists plus map and body
  // give 64 containers.
  const std::vector<Case> cases = {
      {"name only", R"({"name":"Cal Renamed"})", [](entities::User& u) { u.Name = "Cal Renamed"; }},
      {"permissions replace the map", R"({"permissions":{"void":true}})",
       [](entities::User& u) {
         u.Permissions.value = Json{{"void", true}};
       }},
      {"own e-mail is not taken", R"({"email":"cal@example.com"})", [](entities::User&) {}},
      {"new e-mail", R"({"email":"cal2@example.com"})", [](entities::User& u) { u.Email = "cal2@example.com"; }},
      {"role, outlet and activity",
       R"({"role":"waiter","outlet_id":")" + ToString(second_outlet.ID) + R"(","is_active":false})",
       [this](entities::User& u) {
         u.Role = "waiter";
         u.OutletID = second_outlet.ID;
         u.IsActive = false;
       }},
      {"empty map", R"({"permissions":{}})", [](entities::User& u) { u.Permissions.value = Json::object(); }},
      {"keys in any letter case", R"({"NAME":"Cal C","Is_Active":true})",
       [](entities::User& u) {
         u.Name = "Cal C";
         u.IsActive = true;
       }},
      {"the deepest permissions a body may carry", R"({"permissions":{"a":)" + std::string(62, '[') +
                                                       std::string(62, ']') + "}}",
       [](entities::User& u) {
         u.Permissions.value = Json::parse(R"({"a":)" + std::string(62, '[') + std::string(62, ']') + "}");
       }},
  };
  // Carried through the whole loop, so a field lost by a later update shows up even if that update
  // never mentioned it.
  entities::User want = cal;
  for (const auto& c : cases) {
    c.expect(want);
    res = As(mia, "PUT", Path(cal), c.body);
    ASSERT_EQ(res.status, 200) << c.name << ": " << res.body;
    const auto stored = seed.Reload(cal.ID);
    EXPECT_EQ(res.body, authfx::UserJson(stored)) << c.name;  // the answer is what was stored
    // The server sets this time itself and it can't be predicted, so it is copied over before the
    // comparison; every other field shown in the JSON must match by itself.
    want.UpdatedAt = stored.UpdatedAt;
    EXPECT_EQ(authfx::UserJson(stored), authfx::UserJson(want)) << c.name;
    // No case sends a password, so the hash must survive each update.
    EXPECT_EQ(stored.PasswordHash, cal.PasswordHash) << c.name;
  }
  // One success line for each case; the failures come later and are counted separately.
  EXPECT_EQ(logs.Matching("UserHandler::UpdateUser -> Successfully updated user = {").size(), cases.size());

  struct Failure {
    std::string name, body, want;
  };
  const std::vector<Failure> failures = {
      {"another user's e-mail", R"({"email":"wes@example.com"})",
       Failed("user with email wes@example.com already exists")},
      {"another organization's user's e-mail", R"({"email":"bob@example.com"})",
       Failed("user with email bob@example.com already exists")},
      {"outlet of another organization", R"({"outlet_id":")" + ToString(other_outlet.ID) + R"("})",
       Failed("outlet not found: record not found")},
  };
  // Taken after the successful updates, since cal no longer looks as seeded. The failures below
  // must leave exactly this state.
  const auto before = seed.Reload(cal.ID);
  for (const auto& f : failures) {
    res = As(mia, "PUT", Path(cal), f.body);
    EXPECT_EQ(res.status, 500) << f.name;
    EXPECT_EQ(res.body, f.want) << f.name;
  }
  EXPECT_EQ(authfx::UserJson(seed.Reload(cal.ID)), authfx::UserJson(before));
  EXPECT_EQ(logs.Matching("UserHandler::UpdateUser -> Failed to update user from service").size(), failures.size());
}

TEST_F(UserApiTest, DeleteActivateAndDeactivate) {
  LogCapture logs;
  auto res = As(mia, "PUT", Path(cal, "/deactivate"));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, Message("User deactivated successfully"));
  EXPECT_FALSE(seed.Reload(cal.ID).IsActive);
  // Read before the route is called a second time, so the repeat can't add to the count.
  EXPECT_EQ(
      logs.Matching("UserHandler::DeactivateUser -> Successfully deactivated user with ID: " + ToString(cal.ID)).size(),
      1u);
  // Deactivating an inactive user is a success with the same answer, not an error, so a client may
  // repeat the request.
  EXPECT_EQ(As(mia, "PUT", Path(cal, "/deactivate")).body,
            Message("User deactivated successfully"));  // already inactive

  res = As(mia, "PUT", Path(cal, "/activate"));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, Message("User activated successfully"));
  EXPECT_TRUE(seed.Reload(cal.ID).IsActive);
  EXPECT_EQ(logs.Matching("UserHandler::ActivateUser -> Successfully activated user").size(), 1u);

  res = As(mia, "DELETE", Path(cal));
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, Message("User deleted successfully"));
  // The lookup by id must come back empty after deletion, and the loop below expects the routes to
  // agree.
  EXPECT_FALSE(seed.users->GetByID(seed.ctx, cal.ID));
  EXPECT_EQ(logs.Matching("UserHandler::DeleteUser -> Successfully deleted user").size(), 1u);

  // The empty suffix stands for a second DELETE and the others for PUT. A deleted user can't be
  // brought back by activating it.
  for (const char* suffix : {"", "/activate", "/deactivate"}) {
    res = As(mia, std::string_view(suffix).empty() ? "DELETE" : "PUT", Path(cal, suffix));
    EXPECT_EQ(res.status, 500) << suffix;
    EXPECT_EQ(res.body, kNotFound) << suffix;
  }
}

TEST_F(UserApiTest, SelectOutletMovesTheCallersOwnAccount) {
  LogCapture logs;
  // The path carries no user id: the account to move is taken from the token, so a caller can move
  // only their own.
  auto res = As(mia, "POST", "/users/select-outlet", R"({"outlet_id":")" + ToString(second_outlet.ID) + R"("})");
  ASSERT_EQ(res.status, 200) << res.body;
  const auto stored = seed.Reload(mia.ID);
  EXPECT_EQ(stored.OutletID, second_outlet.ID);
  EXPECT_EQ(res.body, authfx::UserJson(stored));
  EXPECT_EQ(logs.Matching("UserHandler::UpdateUserOutlet -> Successfully updated user outlet = {ID:" + ToString(mia.ID))
                .size(),
            1u);

  struct Case {
    std::string name, body, want;
  };
  // Here an outlet of another organization gets its own message, unlike in create and update,
  // where it reads as not found. Leaving outlet_id out and sending the nil UUID both end in the
  // lookup and are answered as an unknown outlet.
  const std::vector<Case> cases = {
      {"another organization's outlet", R"({"outlet_id":")" + ToString(other_outlet.ID) + R"("})",
       Failed("outlet does not belong to user's organization")},
      {"missing outlet", R"({"outlet_id":")" + ToString(util::NewUUID()) + R"("})",
       Failed("outlet not found: record not found")},
      {"no outlet", "{}", Failed("outlet not found: record not found")},
      {"nil outlet", R"({"outlet_id":"00000000-0000-0000-0000-000000000000"})",
       Failed("outlet not found: record not found")},
  };
  for (const auto& c : cases) {
    res = As(mia, "POST", "/users/select-outlet", c.body);
    EXPECT_EQ(res.status, 500) << c.name;
    EXPECT_EQ(res.body, c.want) << c.name;
  }
  // The four refusals must leave mia at the outlet chosen in the first, successful request.
  EXPECT_EQ(seed.Reload(mia.ID).OutletID, second_outlet.ID);
}

TEST_F(UserApiTest, ChangePassword) {
  const std::string wrong = R"({"current_password":"not-it","new_password":"brand-new-pass"})";
  // Same new password as in the wrong body, so only the current password decides between the two
  // outcomes.
  const std::string right =
      R"({"current_password":")" + std::string(authfx::kPassword) + R"(","new_password":"brand-new-pass"})";
  auto res = As(mia, "PUT", Path(cal, "/password"), wrong);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, Failed("current password is incorrect"));
  EXPECT_EQ(seed.Reload(cal.ID).PasswordHash, cal.PasswordHash);

  // Any signed-in user of the organization who knows the current password.
  LogCapture logs;
  // Wes is a waiter changing cal's password, so this route asks for no manager role; knowing the
  // current password is what counts. RoleEscalationIsRefused covers the exception for superadmin
  // accounts.
  res = As(wes, "PUT", Path(cal, "/password"), right);
  EXPECT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body, Message("Password changed successfully"));
  EXPECT_EQ(logs.Matching("UserHandler::ChangePassword -> Successfully changed password").size(), 1u);
  const auto stored = seed.Reload(cal.ID);
  EXPECT_EQ(stored.PasswordHash.substr(0, 7), "$2a$10$");
  EXPECT_TRUE(util::CheckPassword("brand-new-pass", stored.PasswordHash));
  // Goes through the real login instead of a prepared token: the new password must work and the
  // old one must stop working.
  EXPECT_EQ(client.Post("/api/v1/auth/login", R"({"email":"cal@example.com","password":"brand-new-pass"})").status,
            200);
  EXPECT_EQ(client
                .Post("/api/v1/auth/login",
                      R"({"email":"cal@example.com","password":")" + std::string(authfx::kPassword) + "\"}")
                .status,
            401);
}

// Who may manage whom: managers only the floor staff, admins the four API
// roles, superadmin rows only superadmins; nobody demotes, deactivates or
// deletes themselves.
TEST_F(UserApiTest, RoleEscalationIsRefused) {
  struct Case {
    std::string name;
    // Points at a fixture member, not at a copy, and that member isn't refreshed when a case
    // changes its row.
    const entities::User* caller;
    std::string method, path, body;
    int status;
    std::string want;  // whole body for refusals
  };
  const auto create = [](const std::string& role) {
    return R"({"email":")" + role + R"(-new@example.com","password":"secret","role":")" + role + R"("})";
  };
  // The order matters. Ada deactivates mia only after the last case in which mia is the caller,
  // and sam demotes ada only after ada's cases as an admin. In the case after that, ada's entity
  // still says admin, yet the refusal is the one for managers, so the stored role decides. The
  // last refusal has another shape because it comes from the guard on the route, before any rule
  // about who manages whom.
  const std::vector<Case> cases = {
      {"manager creates a cashier", &mia, "POST", "/users", create("cashier"), 201, ""},
      {"manager creates a waiter", &mia, "POST", "/users", create("waiter"), 201, ""},
      {"manager creates a manager", &mia, "POST", "/users", create("manager"), 403,
       Failed("managers may only create cashier or waiter accounts", 403)},
      {"manager creates an admin", &mia, "POST", "/users", create("admin"), 403,
       Failed("managers may only create cashier or waiter accounts", 403)},
      {"admin creates an admin", &ada, "POST", "/users", create("admin"), 201, ""},
      {"manager promotes a cashier", &mia, "PUT", Path(cal), R"({"role":"admin"})", 403,
       Failed("managers may only assign the cashier or waiter role", 403)},
      {"manager renames an admin", &mia, "PUT", Path(ada), R"({"name":"x"})", 403,
       Failed("managers may only manage cashier or waiter accounts", 403)},
      {"manager deactivates an admin", &mia, "PUT", Path(ada, "/deactivate"), "", 403,
       Failed("managers may only manage cashier or waiter accounts", 403)},
      {"manager activates an admin", &mia, "PUT", Path(ada, "/activate"), "", 403,
       Failed("managers may only manage cashier or waiter accounts", 403)},
      {"manager deletes an admin", &mia, "DELETE", Path(ada), "", 403,
       Failed("managers may only manage cashier or waiter accounts", 403)},
      {"manager promotes self", &mia, "PUT", Path(mia), R"({"role":"admin"})", 403,
       Failed("you cannot change your own role", 403)},
      {"manager renames self", &mia, "PUT", Path(mia), R"({"name":"Mia M","role":"manager"})", 200, ""},
      {"manager moves a waiter to cashier", &mia, "PUT", Path(wes), R"({"role":"cashier"})", 200, ""},
      {"admin demotes self", &ada, "PUT", Path(ada), R"({"role":"manager"})", 403,
       Failed("you cannot change your own role", 403)},
      {"admin deactivates self by update", &ada, "PUT", Path(ada), R"({"is_active":false})", 403,
       Failed("you cannot deactivate your own account", 403)},
      {"admin deactivates self", &ada, "PUT", Path(ada, "/deactivate"), "", 403,
       Failed("you cannot deactivate your own account", 403)},
      {"admin deletes self", &ada, "DELETE", Path(ada), "", 403, Failed("you cannot delete your own account", 403)},
      {"admin changes a superadmin", &ada, "PUT", Path(sam), R"({"name":"x"})", 403,
       Failed("only a superadmin may change a superadmin account", 403)},
      {"admin deactivates a superadmin", &ada, "PUT", Path(sam, "/deactivate"), "", 403,
       Failed("only a superadmin may change a superadmin account", 403)},
      {"admin deletes a superadmin", &ada, "DELETE", Path(sam), "", 403,
       Failed("only a superadmin may change a superadmin account", 403)},
      {"cashier changes a superadmin's password", &cal, "PUT", Path(sam, "/password"),
       R"({"current_password":")" + std::string(authfx::kPassword) + R"(","new_password":"brand-new-pass"})", 403,
       Failed("only a superadmin may change a superadmin account", 403)},
      {"admin deactivates a manager", &ada, "PUT", Path(mia, "/deactivate"), "", 200, ""},
      {"superadmin demotes an admin", &sam, "PUT", Path(ada), R"({"role":"manager"})", 200, ""},
      {"the demoted admin now manages floor staff only", &ada, "PUT", Path(mia, "/activate"), "", 403,
       Failed("managers may only manage cashier or waiter accounts", 403)},
      {"cashier reaches no manager route", &cal, "POST", "/users", create("waiter"), 403,
       R"({"error":"auth_error","message":"Insufficient permissions","details":{"entity":"auth_handler"},"code":403})"},
  };
  for (const auto& c : cases) {
    // Refusals change nothing.
    const std::string before = authfx::UserJson(seed.Reload(sam.ID)) + authfx::UserJson(seed.Reload(ada.ID)) +
                               seed.Reload(sam.ID).PasswordHash;
    auto res = As(*c.caller, c.method, c.path, c.body);
    EXPECT_EQ(res.status, c.status) << c.name << ": " << res.body;
    // Successful cases are judged by status alone; their want is empty and the rows may have
    // changed.
    if (c.status == 403) {
      EXPECT_EQ(res.body, c.want) << c.name;
      EXPECT_EQ(authfx::UserJson(seed.Reload(sam.ID)) + authfx::UserJson(seed.Reload(ada.ID)) +
                    seed.Reload(sam.ID).PasswordHash,
                before)
          << c.name;
    }
  }
  // The refused manager account must not exist, while the admin account must: mia's attempt was
  // refused, but ada's with the same address went through.
  EXPECT_FALSE(seed.users->GetByEmail(seed.ctx, "manager-new@example.com"));
  EXPECT_TRUE(seed.users->GetByEmail(seed.ctx, "admin-new@example.com"));
  // Ada's own attempt to become a manager was refused, so this role comes from sam's request.
  EXPECT_EQ(seed.Reload(ada.ID).Role, "manager");
}

TEST_F(UserApiTest, ListPagingAndFilters) {
  // 6 users so far in the organization; 19 more cashiers, every other one inactive, 5 at the second outlet.
  for (int i = 0; i < 19; ++i) {
    // Even values of i are active: of 19, ten are active and nine are not. Of the five at the
    // second outlet, 0, 2 and 4 are active, which gives the 3 expected below.
    seed.User(org.ID, "cashier", "c" + std::to_string(i) + "@example.com",
              i < 5 ? std::optional<util::UUID>(second_outlet.ID) : std::nullopt, /*active=*/i % 2 == 0);
  }
  struct Case {
    std::string query;
    std::size_t rows;
    std::int64_t total, page, limit, pages;
  };
  // 24 is the five users from SetUp plus these 19; 20 of them are cashiers, counting cal, and 15
  // are active. Values that can't be parsed, such as page=abc, is_active=yes or a malformed
  // outlet_id, are ignored here instead of refused, unlike zero or negative pages. "%2B2" is "+2"
  // and "007" is 7, so 24 users make 4 pages. Another organization's outlet gives an empty list,
  // not an error.
  const std::vector<Case> cases = {
      {"", 10, 24, 1, 10, 3},
      {"?page=3", 4, 24, 3, 10, 3},
      {"?page=4", 0, 24, 4, 10, 3},
      {"?page=abc&limit=x", 10, 24, 1, 10, 3},
      {"?page=3000000000", 0, 24, 3000000000, 10, 3},  // past 32 bits: still the page sent
      {"?page=99999999999999999999", 10, 24, 1, 10, 3},  // past 64 bits: not a number
      {"?page=%2B2&limit=007", 7, 24, 2, 7, 4},
      {"?limit=100", 24, 24, 1, 100, 1},
      {"?role=cashier", 10, 20, 1, 10, 2},
      {"?role=cashier&is_active=false", 9, 9, 1, 10, 1},
      {"?is_active=0", 9, 9, 1, 10, 1},
      {"?is_active=T", 10, 15, 1, 10, 2},
      {"?is_active=yes", 10, 24, 1, 10, 3},
      {"?outlet_id=" + ToString(second_outlet.ID), 5, 5, 1, 10, 1},
      {"?outlet_id=" + ToString(second_outlet.ID) + "&is_active=true", 3, 3, 1, 10, 1},
      {"?outlet_id=not-a-uuid", 10, 24, 1, 10, 3},
      {"?role=", 10, 24, 1, 10, 3},
      {"?outlet_id=" + ToString(other_outlet.ID), 0, 0, 1, 10, 1},
  };
  for (const auto& c : cases) {
    auto res = As(ada, "GET", "/users" + c.query);
    ASSERT_EQ(res.status, 200) << c.query << ": " << res.body;
    const Json body = res.Json();
    EXPECT_EQ(body["success"], true);
    EXPECT_TRUE(body["errors"].is_null());
    // Checked even when no rows are expected: an empty page must be an array and not null.
    ASSERT_TRUE(body["data"]["users"].is_array()) << c.query;
    EXPECT_EQ(body["data"]["users"].size(), c.rows) << c.query;
    // Compared as text, so the order of the pagination keys counts as well as their values.
    EXPECT_EQ(body["data"]["pagination"].dump(),
              Json({{"total_count", c.total}, {"page", c.page}, {"limit", c.limit}, {"total_pages", c.pages}}).dump())
        << c.query;
  }
  // Pages together hold every user once.
  std::set<std::string> seen;
  // The pages hold 10, 10 and 4 rows. If the order shifted between requests, one user would appear
  // twice and another not at all, and the set would end up smaller than 24.
  for (int page = 1; page <= 3; ++page) {
    const Json listed = As(ada, "GET", "/users?page=" + std::to_string(page)).Json();
    for (const auto& u : listed["data"]["users"]) {
      seen.insert(u["id"]);
      EXPECT_EQ(u["organization_id"], ToString(org.ID));
    }
  }
  EXPECT_EQ(seen.size(), 24u);
  // The envelope carries exactly the bare records.
  auto one = As(ada, "GET", "/users?outlet_id=" + ToString(main_outlet.ID) + "&role=cashier");
  EXPECT_EQ(one.body, R"({"success":true,"data":{"users":[)" + authfx::UserJson(cal) +
                          R"(],"pagination":{"total_count":1,"page":1,"limit":10,"total_pages":1}},"errors":null})");
}

}  // namespace
}  // namespace pos::testing
