/*
 * Sends HTTP requests to the table routes and compares the answers, and often the stored rows,
 * with what is expected. The fixture wraps create, occupy and release as calls that take the
 * caller's headers, so the same step can be made for either of two organizations. Orders are
 * written straight into the database, because occupying a table needs an existing order of the
 * caller's organization. A table moves from available to occupied and back by release, and the
 * tests follow that cycle, the refusals around it, eight simultaneous occupations, updates,
 * listing and the separation between organizations.
 */
#include "tests/api/sales_fixtures.hpp"

namespace pos::testing::api {
namespace {

constexpr const char* kBase = "/api/v1/tables";

class TableTest : public SalesApiTest {
 protected:
  // For creations that should succeed: it hands back the unwrapped data. Tests of a refusal call
  // Post themselves, since they need the status and the error body.
  Json Create(const Json& body, const Headers& h) { return Data(Post(kBase, body, h)); }
  Json NewTable(const std::string& name, const std::string& outlet, const Headers& h) {
    // The outlet must belong to the organization behind h, or the creation is refused. Later
    // checks rely on the fixed values: the update test expects capacity 4 and position_x 1.5 to
    // survive a change that does not mention them.
    return Create(Json{{"outlet_id", outlet}, {"table_name", name}, {"position_x", 1.5}, {"position_y", 2},
                       {"capacity", 4}},
                  h);
  }
  std::string Path(const std::string& id) const { return std::string(kBase) + "/" + id; }
  // The start time is fixed, so tests can compare the answer with the same literal.
  HttpResponse Occupy(const std::string& id, const std::string& order, const Headers& h) {
    return Post(Path(id) + "/occupy", Json{{"order_id", order}, {"start_time", "2026-12-26T10:30:00Z"}}, h);
  }
  // The amount must be above zero: 0 is refused as a missing member and a negative one as too
  // small, as BodyRefusals shows.
  HttpResponse Release(const std::string& id, double amount, const Headers& h) {
    return Post(Path(id) + "/release", Json{{"payment_amount", amount}}, h);
  }
  // An order row of the organization's outlet; its id.
  static std::string SeedOrder(const SignedUp& org, const std::string& number, double total = 55000) {
    // The order takes its user from the same organization as its outlet, so the row is consistent
    // within one tenant.
    const std::string user = Scalar("SELECT id FROM users WHERE organization_id = '" + org.organization_id + "'");
    // The default total fits the fixed parts: 50000 + 5000 - 0 = 55000. Passing another total
    // changes only total_amount. The timestamps carry no zone, and the API answers them as UTC,
    // 2026-12-26T10:00:00Z.
    return Scalar(
        "INSERT INTO orders (organization_id, outlet_id, user_id, order_number, table_number, order_type, status, "
        "subtotal, tax_amount, discount_amount, total_amount, metadata, created_at, updated_at) VALUES ('" +
        org.organization_id + "', '" + org.outlet_id + "', '" + user + "', '" + number +
        "', 'T1', 'dine_in', 'pending', 50000, 5000, 0, " + std::to_string(total) +
        ", '{\"source\":\"pos\"}', '2026-12-26 10:00:00', '2026-12-26 10:00:00') RETURNING id");
  }
  // Reads the stored value past the API. The cast to text lets one helper serve columns of
  // different types; col is pasted in as SQL, so it must be a plain column name.
  static std::string Column(const std::string& id, const std::string& col) {
    return Scalar("SELECT " + col + "::text FROM tables WHERE id = '" + id + "'");
  }
};

TEST_F(TableTest, CreateAnswersAnAvailableTable) {
  const Json got = Create(Json{{"outlet_id", mine_.outlet_id},
                               {"table_name", "A1"},
                               {"position_x", 1.5},
                               {"position_y", 2},
                               {"capacity", 6},
                               {"metadata", {{"zone", "patio"}}}},
                          auth_);
  // Comparing vectors checks the order of the members as well as their names, so an added, dropped
  // or moved member fails here.
  EXPECT_EQ(Keys(got), (std::vector<std::string>{"id", "organization_id", "outlet_id", "table_name", "status",
                                                 "payment_amount", "position_x", "position_y", "capacity",
                                                 "is_active", "metadata", "created_at", "updated_at"}));
  EXPECT_EQ(got["organization_id"], mine_.organization_id);
  EXPECT_EQ(got["outlet_id"], mine_.outlet_id);
  EXPECT_EQ(got["status"], "available");
  EXPECT_EQ(got["payment_amount"], 0);
  EXPECT_EQ(got["position_x"], 1.5);
  EXPECT_EQ(got["position_y"], 2);
  EXPECT_EQ(got["capacity"], 6);
  EXPECT_EQ(got["is_active"], true);
  EXPECT_EQ(got["metadata"], (Json{{"zone", "patio"}}));
  // Reading the table back must give the very same object, timestamps included.
  EXPECT_EQ(Data(Client().Get(Path(got["id"]), auth_)), got);

  // Without metadata or an order, those members are left out of the answer entirely rather than
  // sent as null.
  const Json plain = NewTable("A2", mine_.outlet_id, auth_);
  EXPECT_FALSE(plain.contains("metadata"));
  EXPECT_FALSE(plain.contains("order"));
  EXPECT_FALSE(plain.contains("order_id"));
  EXPECT_FALSE(plain.contains("start_time"));
}

TEST_F(TableTest, CreateOnlyForOutletsOfTheCallersOrganization) {
  // The body is valid in itself, so the only ground for refusal is the outlet, which belongs to
  // the other organization.
  const Json body{{"outlet_id", other_.outlet_id}, {"table_name", "X"}, {"position_x", 1}, {"position_y", 1},
                  {"capacity", 2}};
  auto res = Post(kBase, body, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "table", "outlet not found: record not found"));
  Json missing = body;
  // A well-formed id passes parsing and reaches the outlet lookup. An unknown outlet and a foreign
  // one answer alike, so the caller cannot tell that the foreign one exists.
  missing["outlet_id"] = "7f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f";
  EXPECT_EQ(Post(kBase, missing, auth_).Json(), Failure("900", "table", "outlet not found: record not found"));
  // The count covers the whole table, so the test depends on starting with no rows.
  EXPECT_EQ(Count("SELECT count(*) FROM tables"), 0);
}

TEST_F(TableTest, BodyRefusals) {
  // Created before the first request, so that the log lines counted further down are captured.
  LogCapture logs;
  const Json t = NewTable("A1", mine_.outlet_id, auth_);
  const std::string id = t["id"];
  struct Case {
    std::string path, body, code, cause;
  };
  const std::string create = kBase, occupy = Path(id) + "/occupy", release = Path(id) + "/release";
  // Cases with 303 fail while the body is being decoded; those with 304 decode but break a rule.
  // Zero counts as absent for a required number: position_x 0 gives "PositionX is required" and
  // payment_amount 0 gives "PaymentAmount is required", while -5 reaches the minimum check. In an
  // update capacity is optional, so 0 there fails the minimum instead. Several broken rules are
  // joined with "; ".
  const std::vector<Case> cases = {
      {create, "", "303", "EOF"},
      {create, R"({"capacity": "4"})", "303",
       "json: cannot unmarshal string into field CreateTableRequest.capacity of type int"},
      {create, R"({})", "304",
       "OutletID is required; TableName is required; PositionX is required; PositionY is required; Capacity is "
       "required"},
      {create,
       R"({"outlet_id": ")" + mine_.outlet_id + R"(", "table_name": "A", "position_x": 0, "position_y": 1, "capacity": 21})",
       "304", "PositionX is required; Capacity must be at most 20"},
      {create,
       R"({"outlet_id": ")" + mine_.outlet_id + R"(", "table_name": ")" + std::string(101, 't') +
           R"(", "position_x": 1, "position_y": 1, "capacity": 2})",
       "304", "TableName must be at most 100"},
      {create,
       R"({"outlet_id": ")" + mine_.outlet_id + R"(", "table_name": "  ", "position_x": 1, "position_y": 1, "capacity": 2})",
       "304", "table_name cannot be empty"},
      {Path(id), R"({"status": "closed"})", "304",
       "Status must be one of: available occupied reserved cleaning maintenance"},
      {Path(id), R"({"table_name": " "})", "304", "table_name cannot be empty"},
      {Path(id), R"({"capacity": 0})", "304", "Capacity must be at least 1"},
      {occupy, R"({})", "304", "OrderID is required; StartTime is required"},
      {occupy, R"({"order_id": "x"})", "303", "json: field OccupyTableRequest.order_id: invalid UUID length: 1"},
      {release, R"({"payment_amount": 0})", "304", "PaymentAmount is required"},
      {release, R"({"payment_amount": -5})", "304", "PaymentAmount must be at least 0"},
  };
  for (const auto& c : cases) {
    // The bare table path is used only for updates here, so it selects PUT; create, occupy and
    // release are POST. A case with another method would need its own field.
    auto res = Client().Do(c.path == Path(id) ? "PUT" : "POST", c.path, c.body, auth_);
    EXPECT_EQ(res.status, 400) << c.path << " " << c.body;
    EXPECT_EQ(res.Json(), Failure(c.code, "request", c.cause)) << c.path << " " << c.body;
  }
  // These counts follow the case list: two create cases fail in decoding and four in validation.
  // Adding a create case changes one of them.
  EXPECT_EQ(logs.Matching("TableHandler::Create -> request binding failed").size(), 2u);
  EXPECT_EQ(logs.Matching("TableHandler::Create -> validation failed").size(), 4u);
  // The one row is the table made at the start; no refused creation left another.
  EXPECT_EQ(Count("SELECT count(*) FROM tables"), 1);

  // The path id is checked before the body: "{}" sent to occupy lacks both required members, yet
  // the answer is about the table ID.
  const std::vector<std::pair<std::string, std::string>> bad_paths = {
      {"GET", Path("x")}, {"PUT", Path("x")}, {"DELETE", Path("x")}, {"POST", Path("x") + "/occupy"}};
  for (const auto& [method, path] : bad_paths) {
    auto res = Client().Do(method, path, "{}", auth_);
    EXPECT_EQ(res.status, 400) << method << path;
    EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid table ID")) << method << path;
  }
  auto res = Client().Get("/api/v1/outlets/x/tables/available", auth_);
  EXPECT_EQ(res.Json(), Failure("310", "request", "Invalid outlet ID"));
}

TEST_F(TableTest, OccupyAndReleaseCycle) {
  // One table passes through the whole cycle, so each step below depends on the state left by the
  // one before.
  const Json t = NewTable("A1", mine_.outlet_id, auth_);
  const std::string id = t["id"];
  const std::string order = SeedOrder(mine_, "ORD-1");

  Json got = Data(Occupy(id, order, auth_));
  EXPECT_EQ(got["status"], "occupied");
  EXPECT_EQ(got["order_id"], order);
  EXPECT_EQ(got["start_time"], "2026-12-26T10:30:00Z");
  const Json& o = got["order"];
  // The embedded order has its own fixed member list, again compared in order.
  EXPECT_EQ(Keys(o), (std::vector<std::string>{"id", "order_number", "outlet_id", "user_id", "table_number",
                                               "order_type", "status", "subtotal", "tax_amount", "discount_amount",
                                               "total_amount", "total_cost", "remaining_amount", "payment_status",
                                               "refund_amount", "is_void", "is_refund", "notes", "metadata",
                                               "created_at", "updated_at", "total_paid", "payment_count"}));
  EXPECT_EQ(o["id"], order);
  EXPECT_EQ(o["order_number"], "ORD-1");
  EXPECT_EQ(o["table_number"], "T1");
  EXPECT_EQ(o["total_amount"], 55000);
  // SeedOrder sets neither the remaining amount nor the payment status, so these are the values
  // answered for an order row without them.
  EXPECT_EQ(o["remaining_amount"], 0);
  EXPECT_EQ(o["payment_status"], "");
  EXPECT_EQ(o["metadata"], (Json{{"source", "pos"}}));
  EXPECT_EQ(o["created_at"], "2026-12-26T10:00:00Z");
  EXPECT_EQ(Data(Client().Get(Path(id), auth_)), got);

  // Occupied: neither occupied again nor deleted.
  auto res = Occupy(id, order, auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json(), Failure("900", "table", "table is not available for occupation"));
  res = Client().Delete(Path(id), auth_);
  EXPECT_EQ(res.Json(), Failure("900", "table", "cannot delete occupied table"));

  const Json occupied = Data(Client().Get("/api/v1/outlets/" + mine_.outlet_id + "/tables/occupied", auth_));
  // ASSERT ends the test here if the list is empty, before element 0 is read.
  ASSERT_EQ(occupied.size(), 1u);
  EXPECT_EQ(occupied[0]["order"]["id"], order);
  EXPECT_EQ(Data(Client().Get("/api/v1/outlets/" + mine_.outlet_id + "/tables/available", auth_)), Json::array());

  // Release stores the amount and drops the order link and the start time. The half is exact in
  // binary, so comparing doubles for equality works.
  got = Data(Release(id, 55000.5, auth_));
  EXPECT_EQ(got["status"], "available");
  EXPECT_EQ(got["payment_amount"], 55000.5);
  EXPECT_FALSE(got.contains("order_id"));
  EXPECT_FALSE(got.contains("start_time"));
  EXPECT_FALSE(got.contains("order"));
  res = Release(id, 10, auth_);
  EXPECT_EQ(res.Json(), Failure("900", "table", "table is not occupied"));
  // The refused second release, with amount 10, must not have overwritten the first payment. The
  // column gives two decimals, hence 55000.50.
  EXPECT_EQ(Column(id, "payment_amount"), "55000.50");

  // The same deletion that was refused while the table was occupied goes through once it is
  // released.
  EXPECT_EQ(Data(Client().Delete(Path(id), auth_)), (Json{{"message", "Table deleted successfully"}}));
  res = Client().Get(Path(id), auth_);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.Json(), Failure("404", "table", "Table not found"));
}

TEST_F(TableTest, OccupationNeedsAFreeTableAndAnOrderOfTheOrganization) {
  const std::string id = NewTable("A1", mine_.outlet_id, auth_)["id"];
  const std::string mine = SeedOrder(mine_, "ORD-1");
  const std::string theirs = SeedOrder(other_, "ORD-2");
  // An order of the other organization is answered exactly like an id that matches no order. The
  // table is still available here, so the order alone causes the refusal.
  EXPECT_EQ(Occupy(id, theirs, auth_).Json(), Failure("900", "table", "order not found"));
  EXPECT_EQ(Occupy(id, "7f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f", auth_).Json(), Failure("900", "table", "order not found"));

  struct Case {
    std::string status;
    bool occupies;
  };
  for (const auto& c : std::vector<Case>{{"cleaning", true}, {"reserved", false}, {"maintenance", false}}) {
    // The cleaning case succeeds and leaves the table occupied, so the state is set by SQL before
    // each case. Otherwise the later cases would be refused for being occupied and not for their
    // own status.
    ExecSql("UPDATE tables SET status = '" + c.status + "', order_id = NULL WHERE id = '" + id + "'");
    auto res = Occupy(id, mine, auth_);
    if (c.occupies) {
      EXPECT_EQ(Data(res)["status"], "occupied") << c.status;
    } else {
      EXPECT_EQ(res.Json(), Failure("900", "table", "table is not available for occupation")) << c.status;
      // A refused occupation leaves the status as it was.
      EXPECT_EQ(Column(id, "status"), c.status);
    }
  }
}

TEST_F(TableTest, ConcurrentOccupationsOfOneTableGiveOneSuccess) {
  const std::string id = NewTable("A1", mine_.outlet_id, auth_)["id"];
  constexpr int kN = 8;
  std::vector<std::string> orders;
  // Every thread gets its own order, so the order_id in the row tells which request won.
  for (int i = 0; i < kN; ++i) orders.push_back(SeedOrder(mine_, "ORD-" + std::to_string(i)));
  for (int round = 0; round < 3; ++round) {
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed.
    std::vector<HttpResponse> answers(kN);
    std::vector<std::thread> threads;
    for (int i = 0; i < kN; ++i) {
      // The index is captured by value because the loop goes on changing i; the rest is captured
      // by reference and outlives the threads, which are joined below.
      threads.emplace_back([&, i] {
        auto c = NewClient();
        answers[i] = c.Post(Path(id) + "/occupy",
                            Json{{"order_id", orders[i]}, {"start_time", "2026-12-26T10:30:00Z"}}.dump(), auth_);
      });
    }
    for (auto& t : threads) t.join();
    int ok = 0;
    std::string winner;
    for (int i = 0; i < kN; ++i) {
      if (answers[i].status == 200) {
        ++ok;
        winner = orders[i];
      } else {
        EXPECT_EQ(answers[i].Json(), Failure("900", "table", "table is not available for occupation"));
      }
    }
    EXPECT_EQ(ok, 1) << round;
    // The stored link must belong to the request that was told it succeeded, not to one of the
    // refused ones.
    EXPECT_EQ(Column(id, "order_id"), winner);
    // Frees the table, so the next round starts from available again.
    Data(Release(id, 1, auth_));
  }
}

TEST_F(TableTest, UpdateWritesTheGivenMembersAndKeepsTheOrderLink) {
  const Json t = NewTable("A1", mine_.outlet_id, auth_);
  const std::string id = t["id"];
  const std::string order = SeedOrder(mine_, "ORD-1");
  Data(Occupy(id, order, auth_));

  // Setting the status to available through an update does not clear the order link or the start
  // time, unlike a release. Members that are not sent keep their values.
  Json got = Data(Put(Path(id), Json{{"status", "available"}, {"table_name", "B1"}, {"metadata", {{"x", 1}}}}, auth_));
  EXPECT_EQ(got["status"], "available");
  EXPECT_EQ(got["table_name"], "B1");
  EXPECT_EQ(got["order_id"], order);
  EXPECT_EQ(got["order"]["id"], order);
  EXPECT_EQ(got["capacity"], 4);
  EXPECT_EQ(got["position_x"], 1.5);
  EXPECT_EQ(got["metadata"], (Json{{"x", 1}}));
  EXPECT_EQ(got["start_time"], "2026-12-26T10:30:00Z");

  // The available list leaves the order out even while the link stays.
  const Json available = Data(Client().Get("/api/v1/outlets/" + mine_.outlet_id + "/tables/available", auth_));
  ASSERT_EQ(available.size(), 1u);
  EXPECT_EQ(available[0]["order_id"], order);
  EXPECT_FALSE(available[0].contains("order"));

  // An empty metadata object replaces the old one and vanishes from the answer. is_active false is
  // taken as a given value, not as absent, and it removes the table from the available list
  // although its status is still available.
  got = Data(Put(Path(id), Json{{"metadata", Json::object()}, {"capacity", 8}, {"is_active", false}}, auth_));
  EXPECT_FALSE(got.contains("metadata"));
  EXPECT_EQ(got["capacity"], 8);
  EXPECT_EQ(got["is_active"], false);
  EXPECT_EQ(got["table_name"], "B1");
  EXPECT_EQ(Data(Client().Get("/api/v1/outlets/" + mine_.outlet_id + "/tables/available", auth_)), Json::array());

  // Reserved tables may be deleted.
  Data(Put(Path(id), Json{{"status", "reserved"}}, auth_));
  // The order link from Occupy was never released, and it does not prevent the deletion.
  Data(Client().Delete(Path(id), auth_));
  EXPECT_EQ(Count("SELECT count(*) FROM tables"), 0);
}

TEST_F(TableTest, ListFiltersSearchesAndPages) {
  // The names show the sort order, with capitals before small letters: A11, B2, C3, a-1.
  for (const char* n : {"A11", "a-1", "B2", "C3"}) NewTable(n, mine_.outlet_id, auth_);
  // This name would match the search a_1 too, so it would turn up in the results if the
  // organization filter failed.
  NewTable("A11 elsewhere", other_.outlet_id, otherAuth_);
  const std::string c3 = Scalar("SELECT id FROM tables WHERE table_name = 'C3'");
  Data(Put(Path(c3), Json{{"is_active", false}, {"status", "maintenance"}}, auth_));

  // Each case gives the query, the names in order, then total, page, limit and page count. In a_1
  // the underscore matches any one character and case is ignored, so A11 and a-1 both fit. With
  // limit=3, four rows make two pages and the second holds a-1. Unusable page or limit values fall
  // back to 1 and 100, and "2abc" is not read as 2. An organization_id in the query has no effect.
  const std::vector<PageCase> cases = {
      {"", {"A11", "B2", "C3", "a-1"}, 4, 1, 100, 1},
      {"?search=a_1", {"A11", "a-1"}, 2, 1, 100, 1},
      {"?is_active=true", {"A11", "B2", "a-1"}, 3, 1, 100, 1},
      {"?status=maintenance", {"C3"}, 1, 1, 100, 1},
      {"?outlet_id=" + mine_.outlet_id + "&organization_id=" + other_.organization_id,
       {"A11", "B2", "C3", "a-1"}, 4, 1, 100, 1},
      {"?outlet_id=" + other_.outlet_id, {}, 0, 1, 100, 0},
      {"?limit=3&page=2", {"a-1"}, 4, 2, 3, 2},
      {"?page=0&limit=500", {"A11", "B2", "C3", "a-1"}, 4, 1, 100, 1},
      {"?page=x&limit=0", {"A11", "B2", "C3", "a-1"}, 4, 1, 100, 1},
      {"?page=2abc&limit=3abc", {"A11", "B2", "C3", "a-1"}, 4, 1, 100, 1},
      {"?search=zzz", {}, 0, 1, 100, 0},
  };
  ExpectPages(kBase, cases, "tables", "table_name");

  // Unlike page and limit, a bad filter value is refused and not replaced by a default.
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"?is_active=1", "is_active must be 'true' or 'false'"},
      {"?outlet_id=nope", "invalid outlet_id format"},
      {"?status=closed", "invalid table status: closed"},
  };
  ExpectQueryRefusals(kBase, refusals, "304", auth_);
}

TEST_F(TableTest, ManyTablesPageByTen) {
  // Padding to two digits makes text order equal number order. Page 3 of ten skips T01 to T20 and
  // holds T21 to T25, so five rows on the last of three pages.
  ExecSql("INSERT INTO tables (organization_id, outlet_id, table_name, created_at, updated_at) SELECT '" +
          mine_.organization_id + "', '" + mine_.outlet_id +
          "', 'T' || lpad(i::text, 2, '0'), now(), now() FROM generate_series(1, 25) AS i");
  const Json d = Data(Client().Get(std::string(kBase) + "?limit=10&page=3", auth_));
  EXPECT_EQ(d["total_pages"], 3);
  EXPECT_EQ(d["tables"].size(), 5u);
  EXPECT_EQ(d["tables"][0]["table_name"], "T21");
}

TEST_F(TableTest, AnotherOrganizationsTablesAreAnsweredLikeMissingOnesAndStayUnchanged) {
  const Json theirs = NewTable("T1", other_.outlet_id, otherAuth_);
  const std::string id = theirs["id"];
  // Our own order is valid for us, so the refused occupation below can only be due to the table.
  const std::string order = SeedOrder(mine_, "ORD-1");

  auto res = Client().Get(Path(id), auth_);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.Json(), Failure("404", "table", "Table not found"));
  // Reading answers 404 with its own text, while the changing routes pass on this lookup error.
  const Json missing = Failure("900", "table", "record not found");
  EXPECT_EQ(Put(Path(id), Json{{"table_name", "Mine"}}, auth_).Json(), missing);
  EXPECT_EQ(Client().Delete(Path(id), auth_).Json(), missing);
  EXPECT_EQ(Occupy(id, order, auth_).Json(), missing);
  EXPECT_EQ(Release(id, 5, auth_).Json(), missing);
  // The owner still sees the object exactly as created, so none of the four refused changes
  // touched it.
  EXPECT_EQ(Data(Client().Get(Path(id), otherAuth_)), theirs);

  // Their outlet's lists are empty for us, also while their table is occupied.
  EXPECT_EQ(Data(Client().Get("/api/v1/outlets/" + other_.outlet_id + "/tables/available", auth_)), Json::array());
  Data(Occupy(id, SeedOrder(other_, "ORD-2"), otherAuth_));
  EXPECT_EQ(Data(Client().Get("/api/v1/outlets/" + other_.outlet_id + "/tables/occupied", auth_)), Json::array());
  // The owner does see the occupied table, which proves that our empty list comes from the
  // organization filter and not from a missing row.
  EXPECT_EQ(Data(Client().Get("/api/v1/outlets/" + other_.outlet_id + "/tables/occupied", otherAuth_)).size(), 1u);
}

}  // namespace
}  // namespace pos::testing::api
