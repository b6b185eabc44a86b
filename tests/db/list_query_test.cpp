// The shared list builder on a scratch table: bound search values, bracketed
// OR groups, whitelisted sort keys, counts under the page's conditions.
#include <gtest/gtest.h>

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using appcontext::Context;
using testing::ExecSql;

// Rows are written by the fixture's SQL and only read through this mapping, so it needs no key,
// defaults or stamps.
struct Row {
  std::string Org;
  std::string Name;
  std::optional<std::string> Note;
  int Rank = 0;
  static const db::Table<Row>& Table() {
    static const db::Table<Row> t{"list_probe",
                                  {Col("org", &Row::Org), Col("name", &Row::Name), Col("note", &Row::Note),
                                   Col("rank", &Row::Rank)},
                                  nullptr};
    return t;
  }
};

class ListQueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExecSql("CREATE TABLE IF NOT EXISTS list_probe (org text NOT NULL, name text NOT NULL, note text, rank int)");
    // The table may still hold rows from an earlier run, which would double the counts. Loading
    // once per suite is enough because the tests do not change the rows.
    ExecSql("TRUNCATE list_probe");
    // The note that looks like SQL appears in both organizations, so a search that escaped its
    // brackets would also return Avocado. Date_1 and "100% sweet" contain the LIKE wildcards
    // themselves.
    ExecSql(R"(INSERT INTO list_probe VALUES
      ('a', 'Apple', 'red fruit', 3), ('a', 'Banana', NULL, 1), ('a', 'Cherry', 'x'' OR 1=1 --', 2),
      ('a', 'Date_1', '100% sweet', 4), ('b', 'Apricot', 'other org', 5), ('b', 'Avocado', 'x'' OR 1=1 --', 6))");
    pool_ = testing::TestPool();
  }
  static void TearDownTestSuite() { pool_.reset(); }

  // A failure is reported and gives an empty page, so the calling test goes on and also shows
  // which expectation it broke.
  static Page<Row> List(const ListQuery& q) {
    auto r = db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) { return ListPage(tx, Row::Table(), q); });
    EXPECT_TRUE(r.has_value()) << r.error().message();
    return r.value_or(Page<Row>{});
  }
  // Keeps the order of the page, so comparing names also checks the sorting.
  static std::vector<std::string> Names(const Page<Row>& p) {
    std::vector<std::string> out;
    for (const auto& r : p.rows) out.push_back(r.Name);
    return out;
  }
  static inline std::shared_ptr<Pool> pool_;
};

TEST_F(ListQueryTest, SearchStaysInsideItsBracketsAndTheOrganization) {
  struct Case {
    std::string search;
    std::vector<std::string> names;
  } cases[] = {
      {"x' OR 1=1 --", {"Cherry"}},         // one bound value: matches the note text only, org a only
      {"AP", {"Apple"}},                    // case-insensitive, other org's Apricot absent
      {"%", {"Apple", "Cherry", "Date_1"}},  // wildcards keep their meaning; NULL notes never match
      {"e_1", {"Date_1"}},
      {"100%", {"Date_1"}},
      {"nothing", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    ListQuery q("list_probe");
    // The search text is wrapped in percent signs and matched with ILIKE: "AP" becomes "%AP%" and
    // finds Apple by name. In "e_1" the underscore stands for one character of any kind, which the
    // underscore in Date_1 satisfies.
    q.Equal("org", ToParam("a")).Search({"name", "note"}, c.search).OrderBy("name");
    // Searching name for "%" would match all four rows of the organization. With note alone,
    // Banana drops out because its note is NULL.
    if (c.search == "%") q = ListQuery("list_probe").Equal("org", ToParam("a")).Search({"note"}, c.search).OrderBy("name");
    const auto page = List(q);
    EXPECT_EQ(Names(page), c.names);
    // No limit is set, so the total and the number of rows must agree.
    EXPECT_EQ(page.total, static_cast<std::int64_t>(c.names.size()));
  }
  ListQuery q("list_probe");
  q.Equal("org", ToParam("a")).Search({"name", "note"}, "x' OR 1=1 --");
  // The pattern is bound once for each searched column, which makes three parameters with the
  // organization. WhereParams counts from zero, so index 1 is $2.
  EXPECT_EQ(q.WhereSql(), " WHERE (org = $1) AND (name ILIKE $2 OR note ILIKE $3)");
  ASSERT_EQ(q.WhereParams().size(), 3u);
  EXPECT_EQ(*q.WhereParams()[1], "%x' OR 1=1 --%");
}

TEST_F(ListQueryTest, SortKeysComeFromTheWhitelist) {
  // The pairs map a key the caller may send to the column it sorts by; the last text is the
  // complete order used when the key is not among them.
  const SortWhitelist w{{{"name", "name"}, {"rank", "rank"}}, "rank ASC"};
  struct Case {
    std::string key, dir;
    std::vector<std::string> names;
  } cases[] = {
      {"name", "desc", {"Date_1", "Cherry", "Banana", "Apple"}},
      {"rank", "DESC", {"Date_1", "Apple", "Cherry", "Banana"}},
      {"name", "sideways", {"Apple", "Banana", "Cherry", "Date_1"}},
      {"name; DROP TABLE list_probe", "asc", {"Banana", "Cherry", "Apple", "Date_1"}},  // fallback order
      {"", "", {"Banana", "Cherry", "Apple", "Date_1"}},
  };
  // An unknown direction on a known key sorts ascending, and "desc" works in either case. An
  // unknown or empty key drops the direction as well and falls back to rank: Banana 1, Cherry 2,
  // Apple 3, Date_1 4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.dir);
    EXPECT_EQ(Names(List(ListQuery("list_probe").Equal("org", ToParam("a")).Sort(w, c.key, c.dir))), c.names);
  }
}

TEST_F(ListQueryTest, CountCoversAllMatchesWhileThePageIsCut) {
  struct Case {
    std::int64_t limit, offset;
    std::size_t rows;
  } cases[] = {{2, 0, 2}, {2, 2, 2}, {2, 4, 0}, {-1, 0, 4}, {10, -5, 4}};
  // With limit 2 and offset 4 the page is empty but the total is still 4, so the count cannot be
  // taken from the rows read. Limit -1 means no limit, and offset -5 starts at the first row.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.offset));
    auto page = List(ListQuery("list_probe").Equal("org", ToParam("a")).OrderBy("name").Page(c.limit, c.offset));
    EXPECT_EQ(page.total, 4);
    EXPECT_EQ(page.rows.size(), c.rows);
  }
  // An empty Param must be turned into a test for NULL, since "note = NULL" matches nothing in
  // SQL. No organization is given, and Banana is the one row of six without a note.
  auto nulls = List(ListQuery("list_probe").Equal("note", Param()));
  EXPECT_EQ(Names(nulls), std::vector<std::string>{"Banana"});
  // Rank 4 and above gives Date_1, Apricot and Avocado; the organization condition leaves Date_1.
  // The question mark takes its value from P.
  auto ranked = List(ListQuery("list_probe").Compare("rank", ">=", ToParam(4)).Condition("org = ?", P("a")));
  EXPECT_EQ(Names(ranked), std::vector<std::string>{"Date_1"});
}

TEST_F(ListQueryTest, BadColumnsAndOperatorsAreRefusedBeforeAnySql) {
  struct Case {
    std::string name;
    // The builder calls do not fail on the spot. The query carries its first problem along, and
    // ListPage reports it, so callers can chain freely and check one result.
    ListQuery q;
    std::string text;
  } cases[] = {
      {"column", ListQuery("list_probe").Equal("org = org OR 1", ToParam("a")), "invalid column \"org = org OR 1\""},
      {"search column", ListQuery("list_probe").Search({"name) OR (1=1"}, "x"), "invalid column \"name) OR (1=1\""},
      {"operator", ListQuery("list_probe").Compare("rank", "= 1 OR 1 =", ToParam(1)),
       "invalid comparison \"= 1 OR 1 =\""},
      {"filter", ListQuery("list_probe").Filter(Row::Table(), {{"name; DROP TABLE list_probe", ToParam("x")}}),
       "unknown column \"name; DROP TABLE list_probe\" for list_probe"},
      {"placeholders", ListQuery("list_probe").Condition("rank = ? OR rank = ?", P(1)),
       "condition has more placeholders than values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) { return ListPage(tx, Row::Table(), c.q); });
    ASSERT_FALSE(r.has_value());
    // The exact wording belongs to the builder. A PostgreSQL syntax error here would mean that the
    // text had reached the server.
    EXPECT_EQ(r.error().message(), c.text);
  }
  EXPECT_EQ(List(ListQuery("list_probe")).total, 6);  // the table is still there
}

}  // namespace
}  // namespace pos::db
