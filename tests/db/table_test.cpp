// Listing and updating rows through the shared table helpers, on a scratch table.
#include <gtest/gtest.h>

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using appcontext::Context;
using testing::ExecSql;

struct Item {
  boost::uuids::uuid ID{};
  std::string Name;
  std::optional<std::string> Shelf;
  int Quantity = 0;
  bool IsActive = false;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Built on first use and shared by the tests. The literal default on is_active matters to
  // Insert, while Save ignores it.
  static const db::Table<Item>& Table() {
    static const db::Table<Item> t{
        "table_probe",
        {
            Col("id", &Item::ID, Expression()),
            Col("name", &Item::Name),
            Col("shelf", &Item::Shelf),
            Col("quantity", &Item::Quantity),
            Col("is_active", &Item::IsActive, Literal("true")),
            db::CreatedAt("created_at", &Item::CreatedAt),
            db::UpdatedAt("updated_at", &Item::UpdatedAt),
        },
        nullptr,
    };
    return t;
  }
};

class TableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // An existing table is kept as it is, so a change to these columns takes effect only after the
    // old table has been dropped.
    ExecSql(R"(CREATE TABLE IF NOT EXISTS table_probe (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      name text NOT NULL,
      shelf text,
      quantity integer NOT NULL DEFAULT 0,
      is_active boolean DEFAULT true,
      created_at timestamp,
      updated_at timestamp))");
    pool_ = testing::TestPool();
  }
  static void TearDownTestSuite() { pool_.reset(); }
  void SetUp() override { ExecSql("TRUNCATE table_probe"); }

  // The return type follows the callback, so the same helper serves calls that give a Status and
  // calls that give a Result with a value. The fresh Context gives each call a transaction of its
  // own.
  template <class F>
  static auto InTx(F&& fn) {
    return db::Run(Context(), *pool_, std::forward<F>(fn));
  }
  // The returned item carries the id and stamps that Insert filled in, which later calls use to
  // find the row. IsActive is left false here, so the row is created with the literal default
  // true.
  static Item Create(std::string name, std::optional<std::string> shelf, int quantity) {
    Item it;
    it.Name = std::move(name);
    it.Shelf = std::move(shelf);
    it.Quantity = quantity;
    Status st = InTx([&](pqxx::transaction_base& tx) { return Insert(tx, Item::Table(), it); });
    EXPECT_TRUE(st.has_value()) << st.error().message();
    return it;
  }
  static Item Load(const boost::uuids::uuid& id) {
    return InTx([&](pqxx::transaction_base& tx) -> Result<Item> {
             return First(Exec(tx, "SELECT " + Item::Table().ColumnList() + " FROM table_probe WHERE id = $1", P(id)),
                          Item::Table());
           })
        .value();
  }
  // On failure it records the error and returns an empty page, so the remaining cases of a loop
  // still run.
  static Page<Item> List(const Filters& f, int limit, int offset) {
    auto r = InTx([&](pqxx::transaction_base& tx) { return FilteredPage(tx, Item::Table(), f, limit, offset); });
    EXPECT_TRUE(r.has_value()) << r.error().message();
    return r.value_or(Page<Item>{});
  }

  static inline std::shared_ptr<Pool> pool_;
};

TEST_F(TableTest, FilteredPageCountsAllAndReadsOnePage) {
  // Five rows on shelf "top" with quantities 0 to 4, then two without a shelf, give the totals
  // used below: 7 in all, 5 on the shelf and 2 without one.
  for (int i = 0; i < 5; ++i) Create("a" + std::to_string(i), "top", i);
  Create("b0", std::nullopt, 10);
  Create("b1", std::nullopt, 11);
  struct Case {
    std::string name;
    Filters filters;
    int limit, offset;
    std::int64_t total;
    size_t rows;
  } cases[] = {
      {"no filter", {}, 10, 0, 7, 7},
      {"one filter, first page", {{"shelf", ToParam("top")}}, 2, 0, 5, 2},
      {"one filter, last page", {{"shelf", ToParam("top")}}, 2, 4, 5, 1},
      {"past the end", {{"shelf", ToParam("top")}}, 2, 10, 5, 0},
      {"two filters", {{"shelf", ToParam("top")}, {"quantity", ToParam(3)}}, 10, 0, 1, 1},
      // A NULL value asks for the rows without one, not for nothing.
      {"null value", {{"shelf", Param()}}, 10, 0, 2, 2},
      {"null beside a value", {{"shelf", Param()}, {"quantity", ToParam(11)}}, 10, 0, 1, 1},
      // The server refuses negative bounds; they read as "no limit" and "from the start".
      {"negative limit", {}, -1, 0, 7, 7},
      {"negative offset", {{"shelf", ToParam("top")}}, 2, -2, 5, 2},
      {"zero limit", {}, 0, 0, 7, 0},
  };
  // The total ignores the page bounds. For the last page, 5 rows match and offset 4 leaves one of
  // them, although the limit is 2. With two filters both must hold, so quantity 3 on "top" finds
  // just a3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page<Item> page = List(c.filters, c.limit, c.offset);
    EXPECT_EQ(page.total, c.total);
    EXPECT_EQ(page.rows.size(), c.rows);
  }
  // CountWhere must follow the same NULL rule as the page, or a total would disagree with its
  // rows.
  auto count = InTx([](pqxx::transaction_base& tx) { return CountWhere(tx, Item::Table(), {{"shelf", Param()}}); });
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 2);
}

TEST_F(TableTest, UnknownColumnsAreRefusedBeforeAnySql) {
  auto page = InTx([](pqxx::transaction_base& tx) {
    // Filter names become part of the SQL text and cannot be bound as values, so a name has to
    // match a mapped column before it is used.
    return FilteredPage(tx, Item::Table(), {{"name; DROP TABLE table_probe", ToParam("x")}}, 10, 0);
  });
  ASSERT_FALSE(page.has_value());
  EXPECT_EQ(page.error().message(), "unknown column \"name; DROP TABLE table_probe\" for table_probe");
  const Item it = Create("kept", std::nullopt, 1);
  // "nope" is not a column of the table; "id" is one, but an update that tries to set it must fail
  // too.
  for (std::string column : {"nope", "id"}) {
    SCOPED_TRACE(column);
    Status st = InTx([&](pqxx::transaction_base& tx) {
      return UpdateColumns(tx, Item::Table(), ToParam(it.ID), {{column, ToParam("x")}});
    });
    EXPECT_FALSE(st.has_value());
  }
  EXPECT_EQ(Load(it.ID).Name, "kept");
}

TEST_F(TableTest, SaveWritesEveryColumnAndStampsTheUpdate) {
  Item it = Create("before", "top", 4);
  // Kept from before the save, to show that the creation stamp does not move when the row is
  // written again.
  const Time created = it.CreatedAt;
  it.Name = "after";
  it.Shelf.reset();
  it.Quantity = 0;      // zero values are written too
  it.IsActive = false;  // the insert-only default does not apply
  // The row is found by the item's id, and the new update stamp is written back into the item.
  Status st = InTx([&](pqxx::transaction_base& tx) { return Save(tx, Item::Table(), it); });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  const Item got = Load(it.ID);
  EXPECT_EQ(got.Name, "after");
  EXPECT_FALSE(got.Shelf.has_value());
  EXPECT_EQ(got.Quantity, 0);
  EXPECT_FALSE(got.IsActive);
  EXPECT_EQ(got.CreatedAt, created);
  EXPECT_GE(got.UpdatedAt, created);
  // The item may hold a finer clock reading than the column can store, so it is cut to
  // microseconds before the comparison.
  EXPECT_EQ(std::chrono::floor<std::chrono::microseconds>(it.UpdatedAt), got.UpdatedAt);

  // A row that is not there changes nothing and is no failure.
  Item ghost = it;
  // The new id matches no row, so the UPDATE affects none and still succeeds. The total of 1 below
  // shows that Save does not insert instead. A caller who must know whether the row existed has to
  // check for it.
  ghost.ID = util::NewUUID();
  EXPECT_TRUE(InTx([&](pqxx::transaction_base& tx) { return Save(tx, Item::Table(), ghost); }).has_value());
  EXPECT_EQ(List({}, 10, 0).total, 1);
}

TEST_F(TableTest, UpdateColumnsWritesOnlyTheNamedOnesAndTheStamp) {
  const Item it = Create("name", "top", 4);
  Status st = InTx([&](pqxx::transaction_base& tx) {
    // An empty Param sets the column to NULL, whereas in a filter it looks for NULL.
    return UpdateColumns(tx, Item::Table(), ToParam(it.ID), {{"quantity", ToParam(9)}, {"shelf", Param()}});
  });
  ASSERT_TRUE(st.has_value()) << st.error().message();
  Item got = Load(it.ID);
  EXPECT_EQ(got.Name, "name");
  EXPECT_EQ(got.Quantity, 9);
  EXPECT_FALSE(got.Shelf.has_value());
  EXPECT_EQ(got.CreatedAt, it.CreatedAt);
  // updated_at was not among the named columns, so UpdateColumns added the stamp itself.
  EXPECT_GT(got.UpdatedAt, it.UpdatedAt);

  // A stamp named by the caller is written as given.
  const Time stamp = Time(std::chrono::sys_days(std::chrono::year(2024) / 5 / 6));
  st = InTx([&](pqxx::transaction_base& tx) {
    // The automatic stamp must give way when the caller names the column; otherwise the row would
    // carry the present time instead of 6 May 2024.
    return UpdateColumns(tx, Item::Table(), ToParam(it.ID), {{"updated_at", ToParam(stamp)}});
  });
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(Load(it.ID).UpdatedAt, stamp);

  // Another row is untouched; a missing one is no failure.
  const Item other = Create("other", "low", 1);
  EXPECT_TRUE(InTx([&](pqxx::transaction_base& tx) {
                // As with Save, an id without a row is a success that changes nothing.
                return UpdateColumns(tx, Item::Table(), ToParam(util::NewUUID()), {{"quantity", ToParam(1)}});
              }).has_value());
  EXPECT_EQ(Load(other.ID).Quantity, 1);
  EXPECT_EQ(Load(other.ID).Name, "other");
}

}  // namespace
}  // namespace pos::db
