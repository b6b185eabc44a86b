/*
 * Sends HTTP requests to the customer endpoints and compares the JSON answers, and in most tests
 * the rows of the customers table, with expected values. Requests go out under two authorisations,
 * auth_ and otherAuth_, which belong to two organizations, so the tests can show that e-mails,
 * lists and default flags are kept apart per organization. Refusals are compared as whole JSON
 * bodies, so a changed code or text fails a test just as a changed status does. Several checks
 * count the whole table, so a test must start with no customers in it. Two tests send the same
 * kind of request from several threads and check what is left once all have been joined.
 */
#include "tests/api/sales_fixtures.hpp"

namespace pos::testing::api {
namespace {

constexpr const char* kBase = "/api/v1/customers";

// Builds the validator's message for one broken rule. Rule("CreateCustomerRequest", "Name",
// "required") gives "Key: 'CreateCustomerRequest.Name' Error:Field validation for 'Name' failed on
// the 'required' tag". The field is the request's member name, such as "CustomerID", not the JSON
// key "customer_id".
std::string Rule(const std::string& record, const std::string& field, const std::string& tag) {
  return "Key: '" + record + "." + field + "' Error:Field validation for '" + field + "' failed on the '" + tag +
         "' tag";
}

// Helpers shared by the tests below. Rows that auth_ creates belong to mine_, those of otherAuth_
// are counted under other_.
class CustomerTest : public SalesApiTest {
 protected:
  Json Create(const Json& body, const Headers& h) { return Data(Post(kBase, body, h)); }
  std::string Path(const std::string& id) const { return std::string(kBase) + "/" + id; }
  // Returns the raw response rather than its data, because the tests use it for switches that
  // succeed and for one that must be refused.
  HttpResponse MakeDefault(const std::string& id, const Headers& h) {
    return Post(std::string(kBase) + "/set-default", Json{{"customer_id", id}}, h);
  }
  // Counts flagged rows in the table itself: two defaults at once would show here, while the
  // /default endpoint answers with a single customer. The id is pasted into the SQL text, so pass
  // only ids that come from the fixture.
  static std::int64_t Defaults(const std::string& org) {
    return Count("SELECT count(*) FROM customers WHERE is_default AND organization_id = '" + org + "'");
  }
};

TEST_F(CustomerTest, CreateStoresNormalisedValues) {
  LogCapture logs;
  // Name, phone and address lose their outer spaces, and the e-mail is lowercased. The e-mail has
  // no spaces here because one with a leading space is refused, as ValidatorCodesAndTexts shows.
  const Json got = Create(Json{{"name", "  Budi Santoso "},
                               {"email", "Budi@Example.COM"},
                               {"phone", " +628123 "},
                               {"address", " Jl. Merdeka 1 "}},
                          auth_);
  // The vectors are compared element by element, so the order of the keys in the answer is checked
  // along with their presence.
  EXPECT_EQ(Keys(got), (std::vector<std::string>{"id", "organization_id", "name", "email", "phone", "address",
                                                 "is_default", "is_active", "metadata", "created_at",
                                                 "updated_at"}));
  EXPECT_EQ(got["organization_id"], mine_.organization_id);
  EXPECT_EQ(got["name"], "Budi Santoso");
  EXPECT_EQ(got["email"], "budi@example.com");
  EXPECT_EQ(got["phone"], "+628123");
  EXPECT_EQ(got["address"], "Jl. Merdeka 1");
  EXPECT_EQ(got["is_default"], false);
  EXPECT_EQ(got["is_active"], true);
  EXPECT_EQ(got["metadata"], Json::object());
  EXPECT_EQ(logs.Matching("CustomerHandler::CreateCustomer -> Successfully created customer = ").size(), 1u);
  // Reading the customer back must give the same JSON as creating it, timestamps included.
  EXPECT_EQ(Data(Client().Get(Path(got["id"]), auth_)), got);

  // No e-mail, phone or address: left out of the answer and stored as NULL.
  const Json bare = Create(Json{{"name", "Ani"}}, auth_);
  EXPECT_EQ(Keys(bare), (std::vector<std::string>{"id", "organization_id", "name", "is_default", "is_active",
                                                  "metadata", "created_at", "updated_at"}));
  // coalesce turns a NULL into the text "NULL", which keeps it distinguishable from an empty
  // string stored by mistake.
  EXPECT_EQ(Scalar("SELECT coalesce(email, 'NULL') FROM customers WHERE id = '" + bare["id"].get<std::string>() + "'"),
            "NULL");
}

TEST_F(CustomerTest, EmailsAreUniquePerOrganizationAndOptional) {
  Create(Json{{"name", "No mail 1"}}, auth_);
  // An empty e-mail counts as none. Stored as an empty string it would be missing from the count
  // of NULL e-mails at the end of this test.
  Create(Json{{"name", "No mail 2"}, {"email", ""}}, auth_);
  const Json budi = Create(Json{{"name", "Budi"}, {"email", "budi@example.com"}}, auth_);
  // The same address in another organization is a different customer.
  Create(Json{{"name", "Budi elsewhere"}, {"email", "budi@example.com"}}, otherAuth_);

  const Json taken = Failure("900", "customer_service", "email already exists for this organization");
  // The address differs from the stored one only in case, so this is refused only if the
  // comparison is made on the normalised form.
  auto res = Post(kBase, Json{{"name", "Budi again"}, {"email", "BUDI@example.com"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), taken);
  const Json ani = Create(Json{{"name", "Ani"}}, auth_);
  // An update must meet the same uniqueness rule as a create, with the same answer.
  res = Put(Path(ani["id"]), Json{{"email", "budi@example.com"}}, auth_);
  EXPECT_EQ(res.Json(), taken);
  // Its own address is no conflict.
  EXPECT_EQ(Data(Put(Path(budi["id"]), Json{{"email", "budi@example.com"}, {"name", "Budi S"}}, auth_))["name"],
            "Budi S");
  // The three are "No mail 1", "No mail 2" and Ani, whose refused update must have left her
  // without an address.
  EXPECT_EQ(Count("SELECT count(*) FROM customers WHERE email IS NULL"), 3);
  // One row in each organization; the refused create and update added none.
  EXPECT_EQ(Count("SELECT count(*) FROM customers WHERE email = 'budi@example.com'"), 2);
}

TEST_F(CustomerTest, ConcurrentCreatesWithOneEmailStoreOne) {
  constexpr int kN = 6;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<HttpResponse> answers(kN);
  std::vector<std::thread> threads;
  for (int i = 0; i < kN; ++i) {
    // The index is captured by value because the loop changes i while earlier threads may still be
    // running. Each thread also gets its own client.
    threads.emplace_back([&, i] {
      auto c = NewClient();
      answers[i] = c.Post(kBase, Json{{"name", "Racer"}, {"email", "race@example.com"}}.dump(), auth_);
    });
  }
  for (auto& t : threads) t.join();
  int ok = 0;
  for (const auto& a : answers) {
    if (a.status == 200) {
      ++ok;
    } else {
      // Those that lose the race must get the ordinary duplicate answer, not a raw database error.
      EXPECT_EQ(a.Json(), Failure("900", "customer_service", "email already exists for this organization"));
    }
  }
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(Count("SELECT count(*) FROM customers"), 1);
}

TEST_F(CustomerTest, ValidatorCodesAndTexts) {
  const std::string C = "CreateCustomerRequest", U = "UpdateCustomerRequest";
  const Json budi = Create(Json{{"name", "Budi"}}, auth_);
  struct Case {
    std::string method, path, body;
    int status;
    std::string code, cause;
  };
  // One character over the limit of 255. The other long values are built the same way: 250 letters
  // plus "@b.com" make 256, the phone has 21 characters against 20 and the address 501 against
  // 500.
  const std::string name256(256, 'n');
  // Bodies that cannot be read and malformed ids in the path answer 400, while values that break a
  // rule answer 500. A name of blanks satisfies "required" and is caught by a separate check with
  // its own code, INVALID_NAME.
  const std::vector<Case> cases = {
      {"POST", kBase, "", 400, "303", "EOF"},
      {"POST", kBase, R"({"name": 1})", 400, "303",
       "json: cannot unmarshal number into field CreateCustomerRequest.name of type string"},
      {"POST", kBase, R"({})", 500, "VALIDATION_ERROR", Rule(C, "Name", "required")},
      {"POST", kBase, R"({"name": "x", "email": " a@b.co"})", 500, "VALIDATION_ERROR", Rule(C, "Email", "email")},
      {"POST", kBase, R"({"name": " \t "})", 500, "INVALID_NAME", "name cannot be empty or whitespace only"},
      {"POST", kBase, R"({"name": ")" + name256 + R"("})", 500, "INVALID_NAME", "name cannot exceed 255 characters"},
      {"POST", kBase, R"({"name": "x", "email": ")" + std::string(250, 'e') + R"(@b.com"})", 500, "INVALID_EMAIL",
       "email cannot exceed 255 characters"},
      {"POST", kBase, R"({"name": "x", "phone": "   "})", 500, "INVALID_PHONE",
       "phone cannot be empty or whitespace only"},
      {"POST", kBase, R"({"name": "x", "phone": ")" + std::string(21, '1') + R"("})", 500, "INVALID_PHONE",
       "phone cannot exceed 20 characters"},
      {"POST", kBase, R"({"name": "x", "address": " "})", 500, "INVALID_ADDRESS",
       "address cannot be empty or whitespace only"},
      {"POST", kBase, R"({"name": "x", "address": ")" + std::string(501, 'a') + R"("})", 500, "INVALID_ADDRESS",
       "address cannot exceed 500 characters"},
      {"PUT", Path(budi["id"]), R"({})", 500, "MISSING_FIELDS", "at least one field must be provided for update"},
      {"PUT", Path(budi["id"]), R"({"name": ""})", 500, "VALIDATION_ERROR", Rule(U, "Name", "min")},
      {"PUT", Path(budi["id"]), R"({"email": "nope"})", 500, "VALIDATION_ERROR", Rule(U, "Email", "email")},
      {"PUT", Path(budi["id"]), R"({"name": "  "})", 500, "INVALID_NAME", "name cannot be empty or whitespace only"},
      {"PUT", Path(budi["id"]), "nope", 400, "303", 
       "invalid JSON: parse error at line 1, column 2: syntax error while parsing value - invalid literal"},
      {"PUT", Path("1"), R"({"name": "x"})", 400, "310", "Invalid customer ID"},
      {"POST", std::string(kBase) + "/set-default", R"({})", 500, "VALIDATION_ERROR",
       Rule("SetDefaultCustomerRequest", "CustomerID", "required")},
      {"POST", std::string(kBase) + "/set-default", R"({"customer_id": "x"})", 400, "303",
       "json: field SetDefaultCustomerRequest.customer_id: invalid UUID length: 1"},
  };
  for (const auto& c : cases) {
    auto res = Client().Do(c.method, c.path, c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.method << " " << c.body;
  }
  // Only the customer made at the start is left, still under its first name, so no refused create
  // or update reached the table.
  EXPECT_EQ(Count("SELECT count(*) FROM customers"), 1);
  EXPECT_EQ(Scalar("SELECT name FROM customers"), "Budi");
}

TEST_F(CustomerTest, ListFiltersSortsAndPagesFlat) {
  // The order of creation matters: without sort_by the list is expected newest first, which is
  // Citra, Bella, Andi.
  const Json a = Create(Json{{"name", "Andi"}, {"email", "andi@example.com"}}, auth_);
  const Json b = Create(Json{{"name", "Bella"}, {"phone", "+62811"}}, auth_);
  const Json c = Create(Json{{"name", "Citra"}}, auth_);
  // Citra becomes the only inactive customer and Bella the only default, so each of those filters
  // has exactly one match.
  Data(Put(Path(c["id"]), Json{{"is_active", false}}, auth_));
  Data(MakeDefault(b["id"], auth_));
  // Matches the search for "andi" too, so a list that leaked across organizations would show two
  // rows instead of one.
  Create(Json{{"name", "Andi elsewhere"}}, otherAuth_);

  // After the query and the expected names come the total of matches, the page, the limit and the
  // number of pages. With limit=2&page=2, three customers make two pages and the second holds only
  // Citra. Values that do not parse fall back to the defaults: "2abc" is not read as 2, and
  // is_default=maybe filters nothing. The search term is trimmed, so " 811 " still finds Bella by
  // her phone number.
  const std::vector<PageCase> cases = {
      {"", {"Citra", "Bella", "Andi"}, 3, 1, 10, 1},
      {"?sort_by=name", {"Andi", "Bella", "Citra"}, 3, 1, 10, 1},
      {"?sort_by=name&sort_order=desc", {"Citra", "Bella", "Andi"}, 3, 1, 10, 1},
      {"?search=andi", {"Andi"}, 1, 1, 10, 1},
      {"?search=%20811%20", {"Bella"}, 1, 1, 10, 1},
      {"?search=example", {"Andi"}, 1, 1, 10, 1},
      {"?is_active=false", {"Citra"}, 1, 1, 10, 1},
      {"?is_default=1", {"Bella"}, 1, 1, 10, 1},
      {"?is_default=maybe&sort_by=name", {"Andi", "Bella", "Citra"}, 3, 1, 10, 1},
      {"?sort_by=name&limit=2&page=2", {"Citra"}, 3, 2, 2, 2},
      {"?limit=abc&page=x&sort_by=name", {"Andi", "Bella", "Citra"}, 3, 1, 10, 1},
      {"?limit=2abc&page=2abc&sort_by=name", {"Andi", "Bella", "Citra"}, 3, 1, 10, 1},
      {"?page=3000000000", {}, 3, 3000000000, 10, 1},  // the page as sent, past every row
      {"?search=zzz", {}, 0, 1, 10, 0},
  };
  ExpectPages(kBase, cases, "data", "name");
  // Only the size is checked, since Bella and Citra have no e-mail and their order relative to
  // each other is not settled by this sort.
  EXPECT_EQ(Data(Client().Get(std::string(kBase) + "?sort_by=email", auth_))["data"].size(), 3u);

  const std::string L = "ListCustomersRequest";
  // Unlike text that is no number, a number out of range is refused: limit=abc gives 10, but
  // limit=101 is an error. The sort order is case-sensitive, so "DESC" fails where "desc" passes.
  const std::vector<std::pair<std::string, Json>> refusals = {
      {"?limit=101", Failure("VALIDATION_ERROR", "request", Rule(L, "Limit", "max"))},
      {"?page=0", Failure("VALIDATION_ERROR", "request", Rule(L, "Page", "min"))},
      {"?sort_by=phone", Failure("VALIDATION_ERROR", "request", Rule(L, "SortBy", "oneof"))},
      {"?sort_order=up", Failure("VALIDATION_ERROR", "request", Rule(L, "SortOrder", "oneof"))},
      {"?sort_by=name&sort_order=DESC", Failure("VALIDATION_ERROR", "request", Rule(L, "SortOrder", "oneof"))},
      {"?search=" + std::string(101, 's'),
       Failure("INVALID_SEARCH", "request", "search term cannot exceed 100 characters")},
  };
  for (const auto& [query, answer] : refusals) {
    auto res = Client().Get(kBase + query, auth_);
    EXPECT_EQ(res.status, 500) << query;
    EXPECT_EQ(res.Json(), answer) << query;
  }
  (void)a;
}

TEST_F(CustomerTest, DefaultCustomerSwitching) {
  // No customer has been made yet, so there is no default to find.
  auto res = Client().Get(std::string(kBase) + "/default", auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "customer_service", "default customer not found: record not found"));

  const Json a = Create(Json{{"name", "A"}}, auth_);
  const Json b = Create(Json{{"name", "B"}}, auth_);
  Json got = Data(MakeDefault(a["id"], auth_));
  EXPECT_EQ(got["id"], a["id"]);
  EXPECT_EQ(got["is_default"], true);
  Data(MakeDefault(a["id"], auth_));  // twice: still exactly one
  EXPECT_EQ(Defaults(mine_.organization_id), 1);
  EXPECT_EQ(Data(Client().Get(std::string(kBase) + "/default", auth_))["id"], a["id"]);

  // The default cannot be deleted. The flag has to move to another customer first, which is why
  // the switch to b comes before the delete that succeeds.
  res = Client().Delete(Path(a["id"]), auth_);
  EXPECT_EQ(res.Json(), Failure("900", "customer_service", "cannot delete default customer"));
  Data(MakeDefault(b["id"], auth_));
  EXPECT_EQ(Defaults(mine_.organization_id), 1);
  EXPECT_EQ(Data(Client().Get(Path(a["id"]), auth_))["is_default"], false);
  EXPECT_EQ(Data(Client().Delete(Path(a["id"]), auth_)), (Json{{"message", "Customer deleted successfully"}}));
  // Once deleted, the customer is answered exactly like an id that never existed.
  res = Client().Get(Path(a["id"]), auth_);
  EXPECT_EQ(res.Json(), Failure("900", "customer_service", "customer not found: record not found"));

  // An update never writes the flag back.
  EXPECT_EQ(Data(Put(Path(b["id"]), Json{{"name", "B2"}}, auth_))["is_default"], true);
  // Another organization's default is its own.
  const Json theirs = Create(Json{{"name", "T"}}, otherAuth_);
  Data(MakeDefault(theirs["id"], otherAuth_));
  EXPECT_EQ(Defaults(mine_.organization_id), 1);
  EXPECT_EQ(Defaults(other_.organization_id), 1);
}

TEST_F(CustomerTest, ConcurrentSwitchesLeaveExactlyOneDefault) {
  std::vector<std::string> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(Create(Json{{"name", "C" + std::to_string(i)}}, auth_)["id"]);
  // The first round starts without a default and the later ones with the winner of the round
  // before, so both starting points are raced.
  for (int round = 0; round < 3; ++round) {
    std::vector<int> statuses(ids.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      threads.emplace_back([&, i] {
        auto c = NewClient();
        statuses[i] = c.Post(std::string(kBase) + "/set-default", Json{{"customer_id", ids[i]}}.dump(), auth_).status;
      });
    }
    for (auto& t : threads) t.join();
    // Losing the race is no error: each switch must succeed, even if another one takes the flag
    // over at once.
    for (int s : statuses) EXPECT_EQ(s, 200);
    // Which customer ends up as the default depends on timing, so only the number of defaults is
    // checked.
    EXPECT_EQ(Defaults(mine_.organization_id), 1) << round;
  }
}

TEST_F(CustomerTest, AnotherOrganizationsCustomerIsAnsweredLikeAMissingOne) {
  const Json theirs = Create(Json{{"name", "Theirs"}, {"email", "t@example.com"}}, otherAuth_);
  const std::string id = theirs["id"];
  // One expected answer serves both another organization's id and an id that is not in the table,
  // so the reply does not reveal that the customer exists elsewhere.
  const Json missing = Failure("900", "customer_service", "customer not found: record not found");
  EXPECT_EQ(Client().Get(Path(id), auth_).Json(), missing);
  EXPECT_EQ(Put(Path(id), Json{{"name", "Mine"}}, auth_).Json(), missing);
  EXPECT_EQ(Client().Delete(Path(id), auth_).Json(), missing);
  EXPECT_EQ(MakeDefault(id, auth_).Json(), missing);
  EXPECT_EQ(Client().Get(Path("7f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f"), auth_).Json(), missing);
  // The owner still reads the identical JSON, so the refused update, delete and switch changed
  // nothing.
  EXPECT_EQ(Data(Client().Get(Path(id), otherAuth_)), theirs);
  EXPECT_EQ(Defaults(other_.organization_id), 0);
  // An id that is no UUID is told apart from a missing customer: status 400 and a request error.
  auto res = Client().Get(Path("nope"), auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid customer ID"));
}

}  // namespace
}  // namespace pos::testing::api
