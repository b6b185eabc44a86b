/*
 * Drives the payment method endpoints over HTTP and checks both the JSON answers and the rows left
 * behind in payment_methods. Requests carry auth_ for the caller's organization or otherAuth_ for
 * a second one, so a row made with one token can be asked for with the other. Rows come from
 * Create, or from direct SQL when equal timestamps are wanted, and Column reads stored values back
 * without going through the API. The exact row counts rest on the table being empty when a test
 * starts.
 */
#include "tests/api/sales_fixtures.hpp"

namespace pos::testing::api {
namespace {

constexpr const char* kBase = "/api/v1/payment-methods";

// Builds the text of one failed validation rule: Rule("R", "Name", "min") gives "Key: 'R.Name'
// Error:Field validation for 'Name' failed on the 'min' tag". When several fields fail, callers
// join the texts with a newline.
std::string Rule(const std::string& record, const std::string& field, const std::string& tag) {
  return "Key: '" + record + "." + field + "' Error:Field validation for '" + field + "' failed on the '" + tag +
         "' tag";
}

class PaymentMethodTest : public SalesApiTest {
 protected:
  // Data expects status 200 and a success envelope, so a refused create fails the test here. The
  // expectation is not fatal, and the test goes on with whatever data came back.
  Json Create(const Json& body, const Headers& h) { return Data(Post(kBase, body, h)); }
  std::string Path(const std::string& id) const { return std::string(kBase) + "/" + id; }
  // Both arguments are pasted into the SQL, so pass only ids and literal column names. The cast
  // makes a boolean read as true or false rather than t or f.
  static std::string Column(const std::string& id, const std::string& col) {
    return Scalar("SELECT " + col + "::text FROM payment_methods WHERE id = '" + id + "'");
  }
};

TEST_F(PaymentMethodTest, CreateAnswersTheStoredMethod) {
  const Json got = Create(Json{{"organization_id", other_.organization_id},
                               {"outlet_id", other_.outlet_id},
                               {"name", "VISA"},
                               {"type", "card"},
                               {"processor", "Visa Net"},
                               {"configuration", {{"terminal", "T1"}, {"fee", 1.5}}},
                               {"is_active", false}},
                          auth_);
  // Comparing vectors pins the order of the members as well as their presence. The outlet_id sent
  // above is accepted but is not part of the answer.
  EXPECT_EQ(Keys(got), (std::vector<std::string>{"id", "organization_id", "name", "type", "processor",
                                                 "configuration", "is_active", "created_at", "updated_at"}));
  EXPECT_EQ(got["organization_id"], mine_.organization_id);  // the caller's, never the body's
  EXPECT_EQ(got["name"], "VISA");
  EXPECT_EQ(got["type"], "card");
  EXPECT_EQ(got["processor"], "Visa Net");
  // The members were sent as terminal, fee and come back as fee, terminal; comparing the dumped
  // text fixes that order and the form of 1.5.
  EXPECT_EQ(got["configuration"].dump(), R"({"fee":1.5,"terminal":"T1"})");
  EXPECT_EQ(got["is_active"], false);  // a requested false is not the column default
  // A fresh row has equal timestamps. UpdateRefusals relies on this to show that a refused update
  // did not touch the row.
  EXPECT_EQ(got["created_at"], got["updated_at"]);
  const std::string id = got["id"];
  // Read from the table, because an answer could echo the request without the row holding the same
  // value.
  EXPECT_EQ(Column(id, "is_active"), "false");
  EXPECT_EQ(Column(id, "organization_id"), mine_.organization_id);

  // Without is_active, processor and configuration: active, no processor, {} stored and left out.
  const Json plain = Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  EXPECT_EQ(Keys(plain), (std::vector<std::string>{"id", "organization_id", "name", "type", "is_active",
                                                   "created_at", "updated_at"}));
  EXPECT_EQ(plain["is_active"], true);
  EXPECT_EQ(Column(plain["id"], "configuration"), "{}");
  EXPECT_EQ(Column(plain["id"], "processor"), "");

  // Card and cash were accepted above, so this covers the other three types used here. The type
  // goes into the name because a second method of the same name would be refused.
  for (const char* type : {"qr", "edc", "digital_wallet"}) {
    EXPECT_EQ(Create(Json{{"name", std::string("M ") + type}, {"type", type}}, auth_)["type"], type);
  }
}

TEST_F(PaymentMethodTest, CreateRefusals) {
  // Created before the requests so that it sees the lines they log.
  LogCapture logs;
  const std::string R = "CreatePaymentMethodRequest";
  // A body that cannot be decoded answers 303, and one that decodes but breaks a rule answers 304.
  // The empty object breaks two rules and gets both texts, Name before Type. Types are
  // case-sensitive, so "Cash" is refused, and 101 characters is too long for a name or a
  // processor.
  const std::vector<BodyRefusal> cases = {
      {"", 400, "303", "EOF"},
      {R"({"name": 5})", 400, "303",
       "json: cannot unmarshal number into field CreatePaymentMethodRequest.name of type string"},
      {R"({"name": "x", "type": "cash", "configuration": "a"})", 400, "303",
       "json: cannot unmarshal string into field CreatePaymentMethodRequest.configuration of type object"},
      {R"({})", 400, "304", Rule(R, "Name", "required") + "\n" + Rule(R, "Type", "required")},
      {R"({"name": "Voucher", "type": "voucher"})", 400, "304", Rule(R, "Type", "oneof")},
      {R"({"name": "x", "type": "Cash"})", 400, "304", Rule(R, "Type", "oneof")},
      {R"({"name": ")" + std::string(101, 'n') + R"(", "type": "cash"})", 400, "304", Rule(R, "Name", "max")},
      {R"({"name": "x", "type": "cash", "processor": ")" + std::string(101, 'p') + R"("})", 400, "304",
       Rule(R, "Processor", "max")},
  };
  ExpectBodyRefusals("POST", kBase, cases, auth_);
  // Only the first three cases fail while the body is decoded; the five 304 cases must not log
  // this message.
  EXPECT_EQ(logs.Matching("PaymentMethodHandler::CreatePaymentMethod -> request binding failed").size(), 3u);
  EXPECT_EQ(Count("SELECT count(*) FROM payment_methods"), 0);
}

TEST_F(PaymentMethodTest, NamesAreUniqueWithinAnOrganizationOnly) {
  Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  LogCapture logs;
  // The type differs from the stored method's, so the name alone makes the conflict. It is
  // answered with status 500, and the error code tells it apart from other failures.
  auto res = Post(kBase, Json{{"name", "Cash"}, {"type", "card"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("PAYMENT_METHOD_CREATE_ERROR", "payment_method",
                                "payment method with name 'Cash' already exists for this organization"));
  EXPECT_EQ(logs.Matching("PaymentMethodHandler::CreatePaymentMethod -> Failed to create payment method from service")
                .size(),
            1u);
  // Names compare case-sensitively, so "cash" may stand beside "Cash", and the other organization
  // may have its own "Cash". With the refused create leaving nothing, that makes three rows.
  Create(Json{{"name", "cash"}, {"type", "cash"}}, auth_);
  Create(Json{{"name", "Cash"}, {"type", "cash"}}, otherAuth_);
  EXPECT_EQ(Count("SELECT count(*) FROM payment_methods"), 3);
}

TEST_F(PaymentMethodTest, ConcurrentCreatesOfOneNameStoreOne) {
  constexpr int kN = 6;
  // Sized up front so that each thread writes its own element; no lock is needed, and the vector
  // never reallocates while threads hold a reference to it.
  std::vector<int> statuses(kN);
  std::vector<std::thread> threads;
  for (int i = 0; i < kN; ++i) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference, which holds because the joins come before those locals go away.
    threads.emplace_back([&, i] {
      auto c = NewClient();
      statuses[i] = c.Post(kBase, Json{{"name", "Same"}, {"type", "cash"}}.dump(), auth_).status;
    });
  }
  for (auto& t : threads) t.join();
  // Which thread wins is left open; only the number of winners is fixed. A lookup followed by an
  // insert, with nothing else to stop duplicates, could let several through.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM payment_methods"), 1);
}

TEST_F(PaymentMethodTest, GetAnswersOwnMethodsOnly) {
  const Json mine = Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  const Json theirs = Create(Json{{"name", "Cash"}, {"type", "cash"}}, otherAuth_);
  // Comparing the whole object shows that create and get answer the same members and values,
  // timestamps included.
  EXPECT_EQ(Data(Client().Get(Path(mine["id"]), auth_)), mine);

  // The same answer serves another organization's method and an id that no row has, so a caller
  // cannot learn that a foreign id exists.
  const Json missing = Failure("PAYMENT_METHOD_NOT_FOUND", "payment_method", "payment method not found: record not found");
  auto res = Client().Get(Path(theirs["id"]), auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), missing);
  res = Client().Get(Path("7f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f"), auth_);
  EXPECT_EQ(res.Json(), missing);
  // Not a UUID, so it is refused as a bad request instead of being reported as a missing row.
  res = Client().Get(Path("12"), auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid payment method ID"));
}

TEST_F(PaymentMethodTest, ListFiltersSearchesAndPages) {
  Create(Json{{"name", "VISA"}, {"type", "card"}}, auth_);
  Create(Json{{"name", "Kartu"}, {"type", "card"}, {"processor", "Visa Net"}, {"is_active", false}}, auth_);
  Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  Create(Json{{"name", "QRIS"}, {"type", "qr"}}, auth_);
  Create(Json{{"name", "Visa elsewhere"}, {"type", "card"}}, otherAuth_);

  struct Case {
    std::string query;
    std::int64_t total, page, limit, pages;
    std::size_t rows;
  };
  // Total counts the matches, rows those on the page, and pages is total / limit rounded up: 4
  // rows at limit 3 make 2 pages with 1 row on the second, and no matches make 0 pages. "vis"
  // finds VISA by name and Kartu by its processor, ignoring case. F reads as false, while an
  // unreadable is_active, page or limit counts as not given. "a" matches VISA, Kartu and Cash but
  // not QRIS.
  const std::vector<Case> cases = {
      {"", 4, 1, 10, 1, 4},
      {"?search=vis", 2, 1, 10, 1, 2},
      {"?type=card", 2, 1, 10, 1, 2},
      {"?is_active=false", 1, 1, 10, 1, 1},
      {"?is_active=F&type=card", 1, 1, 10, 1, 1},
      {"?is_active=maybe", 4, 1, 10, 1, 4},
      {"?limit=3", 4, 1, 3, 2, 3},
      {"?limit=3&page=2", 4, 2, 3, 2, 1},
      {"?page=x&limit=y", 4, 1, 10, 1, 4},
      // An OR inside the search never reaches another organization's rows.
      {"?search=a", 3, 1, 10, 1, 3},
      {"?type=edc", 0, 1, 10, 0, 0},
  };
  for (const auto& c : cases) {
    const Json d = Data(Client().Get(kBase + c.query, auth_));
    ExpectPage(d, "payment_methods", c.total, c.page, c.limit, c.pages, c.query);
    ASSERT_EQ(d["payment_methods"].size(), c.rows) << c.query;
    for (const auto& m : d["payment_methods"]) EXPECT_EQ(m["organization_id"], mine_.organization_id);
  }

  LogCapture logs;
  const std::string R = "ListPaymentMethodsRequest";
  // Numbers that parse but fall outside the range are refused, unlike page=x above, which falls
  // back to the default.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"?page=0", Rule(R, "Page", "min")},
      {"?limit=101", Rule(R, "Limit", "max")},
      {"?limit=0", Rule(R, "Limit", "min")},
      {"?type=voucher", Rule(R, "Type", "oneof")},
  };
  ExpectQueryRefusals(kBase, refusals, "304", auth_);
  EXPECT_EQ(logs.Matching("PaymentMethodHandler::ListPaymentMethods -> request validation failed").size(), 4u);
}

TEST_F(PaymentMethodTest, PagesMeetEveryRowOnceInCreationThenIdOrder) {
  // In PostgreSQL now() is the start of the transaction, so all 25 rows share one created_at and
  // only the id can order them. Without that tie-break, pages could repeat some rows and miss
  // others.
  ExecSql("INSERT INTO payment_methods (organization_id, name, type, created_at, updated_at) SELECT '" +
          mine_.organization_id + "', 'Method ' || i, 'cash', now(), now() FROM generate_series(1, 25) AS i");
  std::string walked;
  std::size_t rows = 0;
  // The three pages hold 10, 10 and 5 rows.
  for (int page = 1; page <= 3; ++page) {
    const Json d = Data(Client().Get(std::string(kBase) + "?limit=10&page=" + std::to_string(page), auth_));
    for (const auto& m : d["payment_methods"]) {
      walked += (walked.empty() ? "" : ",") + m["id"].get<std::string>();
      ++rows;
    }
  }
  EXPECT_EQ(rows, 25u);
  // The walked ids are joined just as string_agg joins them, so one comparison proves the order
  // and that no row was repeated or skipped.
  EXPECT_EQ(walked, Scalar("SELECT string_agg(id::text, ',' ORDER BY created_at, id) FROM payment_methods"));
}

TEST_F(PaymentMethodTest, UpdateWritesTheGivenMembers) {
  const Json visa = Create(Json{{"name", "VISA"},
                                {"type", "card"},
                                {"processor", "Visa Net"},
                                {"configuration", {{"terminal", "T1"}}}},
                           auth_);
  const Json cash = Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  const std::string path = Path(visa["id"]);

  // Its own name is no conflict; members left out stay.
  Json got = Data(Put(path, Json{{"name", "VISA"}, {"is_active", false}}, auth_));
  EXPECT_EQ(got["name"], "VISA");
  EXPECT_EQ(got["is_active"], false);
  EXPECT_EQ(got["processor"], "Visa Net");
  EXPECT_EQ(got["configuration"], (Json{{"terminal", "T1"}}));
  EXPECT_EQ(got["created_at"], visa["created_at"]);

  // An empty object replaces the stored configuration, whereas leaving the member out keeps it.
  // The answer then omits the member, so the column is read as well.
  got = Data(Put(path, Json{{"type", "edc"}, {"configuration", Json::object()}, {"is_active", true}}, auth_));
  EXPECT_EQ(got["type"], "edc");
  EXPECT_FALSE(got.contains("configuration"));
  EXPECT_EQ(Column(visa["id"], "configuration"), "{}");
  // A null configuration is accepted, and the column still holds an object rather than a JSON
  // null.
  got = Data(Put(path, Json{{"configuration", nullptr}, {"name", "Visa Debit"}}, auth_));
  EXPECT_EQ(got["name"], "Visa Debit");
  EXPECT_EQ(Column(visa["id"], "configuration"), "{}");

  auto res = Put(path, Json{{"name", "Cash"}}, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("PAYMENT_METHOD_UPDATE_ERROR", "payment_method",
                                "payment method with name 'Cash' already exists for this organization"));
  EXPECT_EQ(Column(visa["id"], "name"), "Visa Debit");
  // The method whose name was asked for is unchanged too, updated_at included.
  EXPECT_EQ(Data(Client().Get(Path(cash["id"]), auth_)), cash);
}

TEST_F(PaymentMethodTest, UpdateRefusals) {
  const Json visa = Create(Json{{"name", "VISA"}, {"type", "card"}}, auth_);
  const Json theirs = Create(Json{{"name", "Theirs"}, {"type", "card"}}, otherAuth_);
  const std::string R = "UpdatePaymentMethodRequest";
  struct Case {
    std::string path, body;
    int status;
    Json answer;
  };
  // Members may be left out of an update, but an empty string counts as given: an empty name fails
  // min and an empty type fails oneof. Another organization's id reads as not found, with the code
  // of the update.
  const std::vector<Case> cases = {
      {Path("x"), "{}", 400, Failure("310", "request", "Invalid payment method ID")},
      {Path(visa["id"]), "not json", 400, Failure("303", "request", "Invalid request body")},
      {Path(visa["id"]), R"({"name": ""})", 400, Failure("304", "request", Rule(R, "Name", "min"))},
      {Path(visa["id"]), R"({"type": ""})", 400, Failure("304", "request", Rule(R, "Type", "oneof"))},
      {Path(visa["id"]), R"({"type": "voucher"})", 400, Failure("304", "request", Rule(R, "Type", "oneof"))},
      {Path(theirs["id"]), R"({"name": "Mine now"})", 500,
       Failure("PAYMENT_METHOD_UPDATE_ERROR", "payment_method", "payment method not found: record not found")},
  };
  for (const auto& c : cases) {
    // Sends the text as it stands, because the fixture's Put takes Json and could not carry a body
    // that is not JSON.
    auto res = Client().Put(c.path, c.body, auth_);
    EXPECT_EQ(res.status, c.status) << c.body;
    EXPECT_EQ(res.Json(), c.answer) << c.body;
  }
  EXPECT_EQ(Column(theirs["id"], "name"), "Theirs");
  EXPECT_EQ(Column(theirs["id"], "updated_at"), Column(theirs["id"], "created_at"));
  EXPECT_EQ(Column(visa["id"], "name"), "VISA");
}

TEST_F(PaymentMethodTest, DeleteRemovesOwnMethodsOnly) {
  const Json mine = Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  const Json theirs = Create(Json{{"name", "Cash"}, {"type", "cash"}}, otherAuth_);

  auto res = Client().Delete(Path(theirs["id"]), auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("PAYMENT_METHOD_DELETE_ERROR", "payment_method",
                                "payment method not found: record not found"));
  // Both rows remain, so the refused delete removed neither the foreign method nor the caller's
  // own of the same name.
  EXPECT_EQ(Count("SELECT count(*) FROM payment_methods"), 2);

  EXPECT_EQ(Data(Client().Delete(Path(mine["id"]), auth_)), (Json{{"message", "Payment method deleted successfully"}}));
  res = Client().Get(Path(mine["id"]), auth_);
  EXPECT_EQ(res.Json()["errors"][0]["code"], "PAYMENT_METHOD_NOT_FOUND");
  EXPECT_EQ(Client().Delete(Path("bad"), auth_).Json(), Failure("310", "request", "Invalid payment method ID"));
  EXPECT_EQ(Count("SELECT count(*) FROM payment_methods"), 1);
}

TEST_F(PaymentMethodTest, ActiveListOfTheCallersOrganizationOnly) {
  const Json cash = Create(Json{{"name", "Cash"}, {"type", "cash"}}, auth_);
  Create(Json{{"name", "Old card"}, {"type", "card"}, {"is_active", false}}, auth_);
  Create(Json{{"name", "Cash"}, {"type", "cash"}}, otherAuth_);

  const std::string active = std::string(kBase) + "/organization/";
  // Comparing the whole array shows that the inactive card and the other organization's "Cash" are
  // both left out.
  EXPECT_EQ(Data(Client().Get(active + mine_.organization_id + "/active", auth_)), Json::array({cash}));
  // The other organization does have an active method, yet asking for its id gives an empty list
  // rather than an error or its rows.
  EXPECT_EQ(Data(Client().Get(active + other_.organization_id + "/active", auth_)), Json::array());
  auto res = Client().Get(active + "nope/active", auth_);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid organization ID"));
}

}  // namespace
}  // namespace pos::testing::api
