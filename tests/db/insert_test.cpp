// The row creation rule and the timestamp convention, on a scratch table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "internal/db/table.hpp"
#include "internal/db/transaction.hpp"
#include "tests/support/test_env.hpp"

namespace pos::db {
namespace {

using appcontext::Context;
using testing::ExecSql;

// The columns pair a default in the mapping with one in the table's DDL in different ways, so a
// zero field shows which side decides. A Literal ends up in both the row and the record, an
// Expression column takes the server's value, extra has a default in the DDL alone, and note has a
// DDL default that an insert of an empty optional overrides with NULL.
struct Probe {
  boost::uuids::uuid ID{};
  std::string Name;
  bool IsActive = false;
  int Quantity = 0;
  std::string Status;
  JsonMap Meta;
  Json Extra;
  std::int64_t SerialNo = 0;
  std::optional<std::string> Note;
  Time HappenedAt{};
  Time CreatedAt{};
  Time UpdatedAt{};

  static const db::Table<Probe>& Table();
};

const db::Table<Probe>& Probe::Table() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // rest of the run.
    static const db::Table<Probe> t{
        "insert_probe",
        {
            Col("id", &Probe::ID, Expression()),
            Col("name", &Probe::Name),
            Col("is_active", &Probe::IsActive, Literal("true")),
            Col("quantity", &Probe::Quantity, Literal("5")),
            Col("status", &Probe::Status, Literal("pending")),
            Col("meta", &Probe::Meta),
            Col("extra", &Probe::Extra),
            Col("serial_no", &Probe::SerialNo, Expression()),
            Col("note", &Probe::Note),
            Col("happened_at", &Probe::HappenedAt),
            db::CreatedAt("created_at", &Probe::CreatedAt),
            db::UpdatedAt("updated_at", &Probe::UpdatedAt),
        },
        nullptr,
    };
    return t;
}

class InsertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The table outlives the run, because the fixture does not drop it. After a change to these
    // columns, a table left by an earlier run keeps its old shape until it is dropped by hand.
    ExecSql(R"(CREATE TABLE IF NOT EXISTS insert_probe (
      id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
      name text NOT NULL,
      is_active boolean DEFAULT true,
      quantity integer DEFAULT 5,
      status varchar(20) DEFAULT 'pending',
      meta jsonb DEFAULT '{}',
      extra jsonb DEFAULT '{"source":"db"}',
      serial_no bigserial,
      note text DEFAULT 'db note',
      happened_at timestamp,
      created_at timestamp,
      updated_at timestamp))");
    pool_ = testing::TestPool();
  }
  static void TearDownTestSuite() { pool_.reset(); }
  // Tests that count rows or read the first row need an empty table. TRUNCATE does not restart the
  // serial_no sequence, so tests can expect a positive number but not a particular one.
  void SetUp() override { ExecSql("TRUNCATE insert_probe"); }

  // Insert writes the defaults and server values back into the record it is given. Taking p by
  // value leaves the caller's record as it was, so a test can compare what it asked for with what
  // it got.
  static Probe Create(Probe p) {
    Status st = db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) { return Insert(tx, Probe::Table(), p); });
    EXPECT_TRUE(st.has_value()) << st.error().message();
    return p;
  }
  // Reads the row again in a separate transaction, which checks what was stored rather than what
  // Insert filled in.
  static Probe Load(const boost::uuids::uuid& id) {
    auto r = db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) -> Result<Probe> {
      return First(Exec(tx, "SELECT " + Probe::Table().ColumnList() + " FROM insert_probe WHERE id = $1", P(id)),
                   Probe::Table());
    });
    return r.value();
  }
  // Returns the first column of the first row as the server's text, with SQL NULL turned into the
  // word "NULL". The statement must yield at least one row.
  static std::string Text(const std::string& sql) {
    auto r = db::Run(Context(), *pool_, [&](pqxx::transaction_base& tx) -> Result<std::string> {
      auto res = Exec(tx, sql);
      return res[0][0].is_null() ? std::string("NULL") : std::string(res[0][0].c_str());
    });
    return r.value();
  }

  static inline std::shared_ptr<Pool> pool_;
};

TEST_F(InsertTest, ZeroFieldsTakeTheDefaultsAndAreReadBack) {
  Probe p;
  p.Name = "zero";
  // Read before the insert, so the creation stamp cannot be earlier except by the fraction lost
  // when it is cut to microseconds. The check below allows one microsecond for that.
  const Time before = Now();
  Probe got = Create(p);

  // Literal defaults, in the stored row and in the record.
  EXPECT_TRUE(got.IsActive);
  EXPECT_EQ(got.Quantity, 5);
  EXPECT_EQ(got.Status, "pending");
  // Left out while zero: the database's values come back.
  EXPECT_FALSE(got.ID.is_nil());
  EXPECT_GT(got.SerialNo, 0);
  EXPECT_EQ(got.Meta.value, Json::object());
  // This object is written in the DDL and not in the mapping, so finding it in the record shows
  // that the value came back from the server.
  EXPECT_EQ(got.Extra, Json({{"source", "db"}}));
  // A plain nullable text is written as NULL, not left to its default.
  EXPECT_FALSE(got.Note.has_value());
  // Stamps set on create.
  EXPECT_GE(got.CreatedAt + std::chrono::microseconds(1), before);
  // One instant serves both stamps; two separate clock readings could differ.
  EXPECT_EQ(got.CreatedAt, got.UpdatedAt);

  const std::string id = util::ToString(got.ID);
  // In SQL, joining with a NULL gives NULL, so one missing column would turn the whole text into
  // "NULL" and fail the comparison.
  EXPECT_EQ(Text("SELECT is_active::text || ',' || quantity || ',' || status || ',' || meta::text FROM insert_probe "
                 "WHERE id = '" + id + "'"),
            "true,5,pending,{}");
  Probe loaded = Load(got.ID);
  EXPECT_TRUE(loaded.IsActive);
  EXPECT_EQ(loaded.SerialNo, got.SerialNo);
  EXPECT_EQ(loaded.CreatedAt, got.CreatedAt);
}

// A plain bool cannot tell "not set" from false, so false counts as zero and gives way to the
// literal true. A caller who wants an inactive row has to update it after the insert.
TEST_F(InsertTest, FalseWithLiteralDefaultTrueIsStoredTrue) {
  Probe p;
  p.Name = "inactive wanted";
  p.IsActive = false;
  Probe got = Create(p);
  EXPECT_TRUE(got.IsActive);
  EXPECT_TRUE(Load(got.ID).IsActive);
}

TEST_F(InsertTest, NonZeroValuesAreKept) {
  Probe p;
  p.ID = util::NewUUID();
  p.Name = "given";
  p.IsActive = true;
  p.Quantity = 7;
  p.Status = "paid";
  p.Meta.value = Json{{"color", "red"}};
  p.Extra = Json::array({1, 2});
  // An explicit number bypasses the column's sequence and does not advance it.
  p.SerialNo = 900;
  p.Note = "mine";
  // 17:00 UTC on 4 March is midnight of 5 March in Jakarta, so a shift by the session zone would
  // even change the date.
  p.HappenedAt = Time(std::chrono::sys_days(std::chrono::year(2024) / 3 / 4) + std::chrono::hours(17));
  Probe got = Create(p);
  EXPECT_EQ(got.ID, p.ID);
  EXPECT_EQ(got.Quantity, 7);
  EXPECT_EQ(got.Status, "paid");
  EXPECT_EQ(got.Meta.value, Json({{"color", "red"}}));
  EXPECT_EQ(got.Extra, Json::array({1, 2}));
  EXPECT_EQ(got.SerialNo, 900);
  EXPECT_EQ(got.Note, "mine");
  EXPECT_EQ(got.HappenedAt, p.HappenedAt);
  Probe loaded = Load(p.ID);
  EXPECT_EQ(loaded.Meta.value, Json({{"color", "red"}}));
  EXPECT_EQ(loaded.HappenedAt, p.HappenedAt);
}

TEST_F(InsertTest, GivenStampsAreKept) {
  Probe p;
  p.Name = "stamped";
  // Only the creation stamp is given. The update stamp is still zero and is set to the present,
  // which shows that the two are decided separately.
  p.CreatedAt = Time(std::chrono::sys_days(std::chrono::year(2020) / 1 / 1));
  Probe got = Create(p);
  EXPECT_EQ(got.CreatedAt, p.CreatedAt);
  EXPECT_GT(got.UpdatedAt, p.CreatedAt);
}

TEST_F(InsertTest, InsertInsideAUnitOfWorkIsUndoneWithIt) {
  TxManager tm(pool_);
  boost::uuids::uuid id{};
  Status st = tm.WithTransaction(Context(), [&](const Context& ctx) -> Status {
    Probe p;
    p.Name = "in unit";
    // Passing the unit's ctx is what joins this insert to the open transaction. With a fresh
    // Context(), as in the fixture's helpers, the row would be committed on its own and survive
    // the failure below.
    if (auto s = db::Run(ctx, *pool_, [&](pqxx::transaction_base& tx) { return Insert(tx, Probe::Table(), p); }); !s)
      return s;
    // Copied out because p ends with the lambda. The rollback undoes the row, not the values
    // already written into memory.
    id = p.ID;
    return Fail("later failure");
  });
  ASSERT_FALSE(st.has_value());
  EXPECT_FALSE(id.is_nil());  // the database had chosen one
  EXPECT_EQ(Text("SELECT count(*) FROM insert_probe"), "0");
}

// Sets TZ for the scope and restores it.
class ScopedTZ {
 public:
  // The environment belongs to the whole process, so no other thread should be using it or local
  // time while an object of this class is made or destroyed.
  explicit ScopedTZ(const char* zone) {
    // The old value is copied, since the pointer from getenv may no longer be valid after setenv.
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTZ() {
    // An unset TZ and an empty one mean different things to the C library, so the optional keeps
    // them apart.
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(InsertTest, TimestampKeepsItsInstantWhateverTheProcessZone) {
  using namespace std::chrono;
  // A daylight-saving change day in New York, with a microsecond fraction.
  const Time instant = Time(sys_days(year(2024) / 3 / 10) + hours(6) + minutes(30) + microseconds(123456));
  // The zones lie west and east of UTC, and Chatham's offset includes a three-quarter hour, so an
  // error in whole hours or in sign cannot cancel out.
  for (const char* zone : {"America/New_York", "Asia/Jakarta", "Pacific/Chatham", "UTC"}) {
    SCOPED_TRACE(zone);
    ScopedTZ tz(zone);
    // The SQL checks below have no WHERE clause and read the first row, so the previous zone's row
    // must be gone.
    ExecSql("TRUNCATE insert_probe");
    Probe p;
    p.Name = zone;
    p.HappenedAt = instant;
    Probe got = Create(p);
    EXPECT_EQ(got.HappenedAt, instant);
    EXPECT_EQ(Load(got.ID).HappenedAt, instant);
    // The column holds the UTC wall clock, although the session runs in Jakarta.
    EXPECT_EQ(Text("SELECT happened_at::text FROM insert_probe"), "2024-03-10 06:30:00.123456");
    // The stamp is now, not shifted by the process zone.
    EXPECT_LT(abs(duration_cast<seconds>(got.CreatedAt - Now()).count()), 5);
    // AT TIME ZONE 'UTC' turns now() into a timestamp without zone, the column's own type, so the
    // session zone plays no part in the subtraction. A boolean that is not cast to text arrives as
    // "t".
    EXPECT_EQ(Text("SELECT abs(extract(epoch from (created_at - (now() AT TIME ZONE 'UTC'))))::int < 5 FROM "
                   "insert_probe"),
              "t");
  }
}

TEST_F(InsertTest, NanosecondsAreTruncatedToTheColumnsMicroseconds) {
  using namespace std::chrono;
  Probe p;
  p.Name = "nanos";
  // 1,999 ns is 1.999 microseconds: truncation gives 1, rounding would give 2. The record from
  // Create must already hold the cut value, without a reload.
  p.HappenedAt = Time(sys_days(year(2024) / 1 / 1) + nanoseconds(1'999));
  Probe got = Create(p);
  EXPECT_EQ(got.HappenedAt, Time(sys_days(year(2024) / 1 / 1) + microseconds(1)));
}

}  // namespace
}  // namespace pos::db
