// Path, query and JSON body helpers over hand-made requests.
#include <gtest/gtest.h>

#include <chrono>

#include "internal/router/binding.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/uuid.hpp"

namespace pos::router {
namespace {

// A small record used inside the larger one, both as a member and as a list element. JsonFields
// ties JSON keys to members, and the name given to JsonRecord is the type name seen in error texts
// such as "array of Item". The table is a function-local static, built once on first use.
struct Item {
  boost::uuids::uuid product_id{};
  int quantity = 0;
  std::optional<std::string> notes;
  static const JsonRecord<Item>& JsonFields() {
    static const auto r = JsonRecord<Item>("Item")
                              .Field("product_id", &Item::product_id)
                              .Field("quantity", &Item::quantity)
                              .Field("notes", &Item::notes);
    return r;
  }
};

// Has a member for each kind of value the tests decode: text, numbers, flags, IDs, times, lists,
// free JSON, a nested record and optionals. Two members start with visible values, age with 7 and
// tags with "preset", so a test can tell a field that was left alone from one that was cleared.
struct OrderRequest {
  std::string email;
  int age = 7;
  std::int64_t big = 0;
  double price = 0;
  bool active = false;
  std::optional<bool> flag;
  std::optional<int> count;
  boost::uuids::uuid id{};
  std::optional<boost::uuids::uuid> outlet_id;
  Time at{};
  std::optional<Time> until;
  std::vector<std::string> tags{"preset"};
  std::vector<Item> items;
  Json metadata;
  Item main;
  std::optional<std::vector<int>> scores;
  static const JsonRecord<OrderRequest>& JsonFields() {
    static const auto r = JsonRecord<OrderRequest>("OrderRequest")
                              .Field("email", &OrderRequest::email)
                              .Field("age", &OrderRequest::age)
                              .Field("big", &OrderRequest::big)
                              .Field("price", &OrderRequest::price)
                              .Field("active", &OrderRequest::active)
                              .Field("flag", &OrderRequest::flag)
                              .Field("count", &OrderRequest::count)
                              .Field("id", &OrderRequest::id)
                              .Field("outlet_id", &OrderRequest::outlet_id)
                              .Field("at", &OrderRequest::at)
                              .Field("until", &OrderRequest::until)
                              .Field("tags", &OrderRequest::tags)
                              .Field("items", &OrderRequest::items)
                              .Field("metadata", &OrderRequest::metadata)
                              .Field("main", &OrderRequest::main)
                              .Field("scores", &OrderRequest::scores);
    return r;
  }
};

// A request as the engine would hand it to a handler.
struct Fixture {
  Request req;
  Response res;
  // Optional because the context can be built only in the constructor body, after the request has
  // been filled.
  std::optional<Context> ctx;

  explicit Fixture(std::string target, std::string body = {}, PathParams params = {}) {
    req.method(http::verb::post);
    req.target(target);
    req.body() = std::move(body);
    // Splits the target at the first question mark: "/x?page=2" gives the path "/x" and the query
    // "page=2". Without one, q is npos, so substr returns the whole target and the query is empty.
    const auto q = target.find('?');
    // The query view points into the request's own copy of the target. A view into the parameter
    // would dangle once the constructor returns. The offset q fits both, as the text is the same.
    const std::string_view sent(req.target().data(), req.target().size());
    ctx.emplace(req, res, target.substr(0, q), q == std::string::npos ? std::string_view() : sent.substr(q + 1));
    ctx->Reset(nullptr, std::move(params));
  }
  Context& c() { return *ctx; }
};

// The fixture dies when this returns, so the result has to own what it holds; it does, since
// OrderRequest has no views.
Result<OrderRequest> Bind(std::string body) {
  Fixture f("/x", std::move(body));
  return BindJSON<OrderRequest>(f.c());
}

TEST(BindJSON, FailureTexts) {
  // Pairs of a body and its exact error text. Apart from the empty body, these are well-formed
  // JSON of the wrong shape. The path names the record, the member and a zero-based index, as in
  // OrderRequest.items[1].quantity. An optional member is reported by its inner type. The number
  // itself is quoted only where an integer field cannot hold it: 3000000000 is past the int limit
  // of 2147483647, and 18446744073709551615 is past int64.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "EOF"},
      {R"({"email": 5})", "json: cannot unmarshal number into field OrderRequest.email of type string"},
      {R"({"age": "x"})", "json: cannot unmarshal string into field OrderRequest.age of type int"},
      {R"({"age": 1.5})", "json: cannot unmarshal number 1.5 into field OrderRequest.age of type int"},
      {R"({"age": 3000000000})", "json: cannot unmarshal number 3000000000 into field OrderRequest.age of type int"},
      {R"({"age": -3000000000})", "json: cannot unmarshal number -3000000000 into field OrderRequest.age of type int"},
      {R"({"big": 18446744073709551615})",
       "json: cannot unmarshal number 18446744073709551615 into field OrderRequest.big of type int64"},
      {R"({"price": "1.5"})", "json: cannot unmarshal string into field OrderRequest.price of type double"},
      {R"({"active": "true"})", "json: cannot unmarshal string into field OrderRequest.active of type bool"},
      {R"({"flag": 1})", "json: cannot unmarshal number into field OrderRequest.flag of type bool"},
      {R"({"id": "abc"})", "json: field OrderRequest.id: invalid UUID length: 3"},
      {R"({"id": 5})", "json: cannot unmarshal number into field OrderRequest.id of type UUID"},
      {R"({"outlet_id": "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz"})", "json: field OrderRequest.outlet_id: invalid UUID format"},
      {R"({"at": 17})", "json: cannot unmarshal number into field OrderRequest.at of type time"},
      {R"({"tags": "a"})", "json: cannot unmarshal string into field OrderRequest.tags of type array of string"},
      {R"({"tags": ["a", 2]})", "json: cannot unmarshal number into field OrderRequest.tags[1] of type string"},
      {R"({"items": [{"quantity": 1}, {"quantity": "2"}]})",
       "json: cannot unmarshal string into field OrderRequest.items[1].quantity of type int"},
      {R"({"items": {"quantity": 1}})", "json: cannot unmarshal object into field OrderRequest.items of type array of Item"},
      {R"({"main": []})", "json: cannot unmarshal array into field OrderRequest.main of type Item"},
      {R"({"main": {"notes": false}})", "json: cannot unmarshal bool into field OrderRequest.main.notes of type string"},
      {R"({"scores": [1, "x"]})", "json: cannot unmarshal string into field OrderRequest.scores[1] of type int"},
      {R"([])", "json: cannot unmarshal array into value of type OrderRequest"},
      {R"("text")", "json: cannot unmarshal string into value of type OrderRequest"},
  };
  for (const auto& [body, text] : cases) {
    auto r = Bind(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error().message(), text) << body;
  }
}

TEST(BindJSON, MalformedBodiesNameTheParserError) {
  // An object cut short, a member without a value, a literal cut short, and text after a complete
  // value.
  for (std::string body : {"{", "{\"email\": }", "nul", "{\"a\":1} trailing"}) {
    auto r = Bind(body);
    ASSERT_FALSE(r) << body;
    // rfind with position 0 tests for a prefix. What follows is the parser's own wording, which
    // the test leaves open.
    EXPECT_EQ(r.error().message().rfind("invalid JSON: ", 0), 0u) << r.error().message();
  }
  // The error text reaches log lines: it must not quote the body (a password).
  auto cut = Bind(R"({"email": "a@b.c", "password": "Hunter2Secret)");
  // The body ends inside the password string, so the parser fails with the secret as its latest
  // input.
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message().find("Hunter2"), std::string::npos) << cut.error().message();
  // A number past double range is a refusal, not a fault.
  auto huge = Bind(R"({"price": 1e400})");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message().rfind("invalid JSON: ", 0), 0u) << huge.error().message();

  // Nesting is bounded for every body: deeper values would be walked recursively.
  auto nested = [](int depth) {
    // The outer object counts as one level, so depth - 1 arrays go inside it: nested(64) has 63
    // brackets. With 64 read and 65 refused below, the limit is fixed exactly.
    return "{\"metadata\":" + std::string(static_cast<size_t>(depth - 1), '[') + std::string(static_cast<size_t>(depth - 1), ']') + "}";
  };
  EXPECT_TRUE(Bind(nested(64))) << "64 levels are read";
  // The large depths show that the refusal comes before anything recurses that far; a million
  // nested calls could exhaust the stack.
  for (int depth : {65, 10000, 1000000}) {
    auto deep = Bind(nested(depth));
    ASSERT_FALSE(deep) << depth;
    EXPECT_EQ(deep.error().message(), "invalid JSON: exceeded max depth") << depth;
  }

  auto r = Bind(R"({"at": "yesterday"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().rfind("json: field OrderRequest.at: parsing time \"yesterday\" as RFC 3339", 0), 0u)
      << r.error().message();
}

TEST(BindJSON, DecodesEveryKind) {
  // The IDs come in three spellings: in braces, with a urn:uuid: prefix, and as 32 digits without
  // dashes. All three must come out in the usual dashed form. The unknown member at the end has to
  // be skipped without an error.
  const std::string body = R"({
    "email": "a@b.c", "big": 9007199254740993, "price": 12, "active": true,
    "flag": false, "count": 0, "id": "{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}",
    "outlet_id": "urn:uuid:5d2c0f3b-8e7a-4b8e-bb1d-2f4f0c9a7e12",
    "at": "2024-03-04T17:00:00.5+07:00", "until": "2024-03-05T00:00:00Z",
    "tags": ["x", "y"],
    "items": [{"product_id": "6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b", "quantity": 2, "notes": null}, {"quantity": -1}],
    "metadata": {"z": 1, "a": [true, null]},
    "main": {"quantity": 3, "notes": "hot"},
    "scores": [],
    "unknown": {"deep": [1, 2, 3]}
  })";
  auto r = Bind(body);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->email, "a@b.c");
  EXPECT_EQ(r->age, 7);  // absent: default kept
  // This is 2^53 + 1, which a double cannot hold. It survives only if integers are not routed
  // through floating point.
  EXPECT_EQ(r->big, 9007199254740993);
  EXPECT_EQ(r->price, 12.0);
  EXPECT_TRUE(r->active);
  EXPECT_EQ(r->flag, std::optional<bool>(false));  // present false is not absent
  EXPECT_EQ(r->count, std::optional<int>(0));
  EXPECT_EQ(util::ToString(r->id), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b");
  EXPECT_EQ(util::ToString(*r->outlet_id), "5d2c0f3b-8e7a-4b8e-bb1d-2f4f0c9a7e12");
  // 17:00:00.5 at +07:00 is 10:00:00.5 in UTC, so the offset is applied and the half second kept.
  EXPECT_EQ(FormatRFC3339(r->at), "2024-03-04T10:00:00.5Z");
  EXPECT_EQ(FormatRFC3339(*r->until), "2024-03-05T00:00:00Z");
  EXPECT_EQ(r->tags, (std::vector<std::string>{"x", "y"}));
  ASSERT_EQ(r->items.size(), 2u);
  EXPECT_EQ(util::ToString(r->items[0].product_id), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b");
  EXPECT_EQ(r->items[0].quantity, 2);
  EXPECT_FALSE(r->items[0].notes);
  // The second item has no product_id, so the ID keeps its nil default.
  EXPECT_TRUE(r->items[1].product_id.is_nil());
  EXPECT_EQ(r->items[1].quantity, -1);
  EXPECT_EQ(r->metadata.dump(), R"({"z":1,"a":[true,null]})");  // as sent, order kept
  EXPECT_EQ(r->main.quantity, 3);
  EXPECT_EQ(r->main.notes, std::optional<std::string>("hot"));
  // An empty array is a present value: the optional is set and holds an empty list, unlike the
  // absent case in the next test.
  ASSERT_TRUE(r->scores);
  EXPECT_TRUE(r->scores->empty());
}

TEST(BindJSON, NullAbsentAndKeyCase) {
  auto r = Bind(R"({"age": null, "flag": null, "tags": null, "metadata": null, "id": null, "at": null, "main": null})");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->age, 7);          // null leaves a plain field alone
  EXPECT_FALSE(r->flag);         // and empties an optional
  EXPECT_TRUE(r->tags.empty());  // and a list
  EXPECT_TRUE(r->metadata.is_null());
  EXPECT_TRUE(r->id.is_nil());

  // The counterpart to null: a missing list keeps its preset entry, whereas a null one was emptied
  // above.
  auto absent = Bind("{}");
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->tags, (std::vector<std::string>{"preset"}));
  EXPECT_FALSE(absent->scores);

  // A body that is just null is accepted and leaves the record at its defaults, much like an empty
  // object.
  auto whole_null = Bind("null");
  ASSERT_TRUE(whole_null);
  EXPECT_EQ(whole_null->age, 7);

  // Exact key first, then without regard to case; the last member naming a field wins.
  auto folded = Bind(R"({"EMAIL": "upper", "Age": 40})");
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded->email, "upper");
  EXPECT_EQ(folded->age, 40);
  // Both keys name the same field, and the later one wins although its case does not match. An
  // exact spelling earlier in the body gives no priority.
  auto both = Bind(R"({"email": "exact", "Email": "folded"})");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->email, "folded");
}

// Text with a NUL would be stored cut short or refused by the database.
TEST(BindJSON, NulInAnyTextIsRefused) {
  for (std::string body : {R"({"email": "nul\u0000x"})", R"({"metadata": {"a": ["x\u0000"]}})",
                           R"({"unknown\u0000": 1})", R"({"metadata": {"k\u0000": 1}})"}) {
    auto r = Bind(body);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error().message(), "invalid JSON: NUL character in text") << body;
  }
  // Other control characters are fine when escaped; only NUL is turned away.
  auto other = Bind(R"({"email": "tab\there \u0001"})");
  ASSERT_TRUE(other) << other.error().message();
  EXPECT_EQ(other->email, "tab\there \x01");
}

// A repeated key keeps its first place and takes its last value, in small and
// in large objects; tens of thousands of keys read in a blink.
TEST(BindJSON, ManyAndRepeatedKeys) {
  // Key b keeps the first place but ends with {"c":3}, and a stays second with 4. A repeated key
  // that maps to a member, like email, also takes its last value.
  auto r = Bind(R"({"metadata": {"b": 1, "a": 2, "b": {"c": 3}, "a": 4, "d": 5}, "email": "x", "email": "y"})");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->metadata.dump(), R"({"b":{"c":3},"a":4,"d":5})");
  EXPECT_EQ(r->email, "y");

  std::string body = R"({"metadata": {)";
  // The keys run from k0 to k149999, then the last 50000 rounds repeat k0 to k49999. That leaves
  // 150000 distinct keys plus "last", hence 150001 members. k0 is overwritten at i = 150000 and
  // k49999 at i = 199999, while k50000 appears once and keeps 50000.
  for (int i = 0; i < 200000; ++i) body += "\"k" + std::to_string(i % 150000) + "\":" + std::to_string(i) + ",";
  body += R"("last": true}, "email": "e"})";
  // The clock starts after the body is built, so only the decoding is timed.
  const auto start = std::chrono::steady_clock::now();
  auto many = Bind(body);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(many) << many.error().message();
  ASSERT_EQ(many->metadata.size(), 150001u);
  EXPECT_EQ(many->metadata.begin().key(), "k0");
  EXPECT_EQ(many->metadata["k0"], 150000);
  EXPECT_EQ(many->metadata["k49999"], 199999);
  EXPECT_EQ(many->metadata["k50000"], 50000);
  EXPECT_EQ((--many->metadata.end()).key(), "last");
  // Reading by scanning the keys before took tens of seconds here; linear takes well under a second even
  // on a loaded machine.
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(BindJSON, IntoPreparedRecordKeepsItsValues) {
  // BindJSONInto fills a record the caller has already prepared, so notes, absent from the body,
  // keeps its earlier value.
  Fixture f("/x", R"({"quantity": 5})");
  Item item;
  item.notes = "kept";
  ASSERT_TRUE(BindJSONInto(f.c(), item));
  EXPECT_EQ(item.quantity, 5);
  EXPECT_EQ(item.notes, std::optional<std::string>("kept"));
  // Records decode from any JSON value, not only bodies.
  auto items = DecodeJSON<std::vector<Item>>(Json::parse(R"([{"quantity": 1}, {"quantity": true}])"));
  ASSERT_FALSE(items);
  // There is no record around the list, so the path starts directly with the index.
  EXPECT_EQ(items.error().message(), "json: cannot unmarshal bool into field [1].quantity of type int");
}

TEST(QueryHelpers, ReadDecodedValues) {
  // The query mixes good pairs with awkward ones: page appears twice, bad has a broken percent
  // escape, x;y contains a semicolon, and empty has no text. One fixture serves the whole test, so
  // the broken pairs must not disturb the others.
  Fixture f(
      "/x?page=2&limit=abc&q=a+b%20c&empty=&bad=%zz&x;y=1&flag=True&no=yes&id=6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"
      "&short=abc&price=1.5&cheap=%2B2&neg=-3&plus=%2B4&huge=99999999999999999999&trail=12abc&page=9&after=ok");
  Context& c = f.c();
  EXPECT_EQ(QueryInt(c, "page", 1), 2);  // first of repeated keys
  EXPECT_EQ(QueryInt(c, "absent", 10), 10);
  // A parameter with empty text counts as absent here and yields the default.
  EXPECT_EQ(QueryInt(c, "empty", 10), 10);
  EXPECT_EQ(QueryInt(c, "neg", 1), -3);
  // %2B decodes to a plus sign, giving "+4". A bare plus would decode to a space, and ParseWhole
  // refuses leading spaces, as shown below.
  EXPECT_EQ(QueryInt(c, "plus", 1), 4);
  // Text that is present but not a number is an error; the default of 10 does not cover it up.
  ASSERT_FALSE(QueryInt(c, "limit", 10));
  EXPECT_EQ(QueryInt(c, "limit", 10).error().message(),
            "invalid value \"abc\" for query parameter \"limit\": not a whole number");
  // Twenty nines do not fit in 64 bits. The text is a whole number, so the message says out of
  // range instead.
  EXPECT_EQ(QueryInt(c, "huge", 10).error().message(),
            "invalid value \"99999999999999999999\" for query parameter \"huge\": out of range");
  EXPECT_FALSE(QueryInt(c, "price", 1));
  // Only the whole text counts.
  EXPECT_EQ(QueryInt(c, "trail", 1).error().message(),
            "invalid value \"12abc\" for query parameter \"trail\": not a whole number");
  // QueryIntOr is the lenient form: where QueryInt reports an error for this same text, it falls
  // back to the default.
  EXPECT_EQ(QueryIntOr(c, "trail", 1), 1);
  // Larger than a 32-bit int, so whole numbers are read into a wider type.
  EXPECT_EQ(ParseWhole("3000000000"), 3000000000);
  EXPECT_EQ(ParseWhole("12abc"), std::nullopt);
  EXPECT_EQ(ParseWhole(" 12"), std::nullopt);
  EXPECT_EQ(QueryIntOr(c, "limit", 10), 10);
  EXPECT_EQ(QueryIntOr(c, "page", 1), 2);

  EXPECT_EQ(QueryText(c, "q"), std::optional<std::string>("a b c"));
  // QueryText treats empty as absent, while the raw Query on the next line still tells the two
  // apart.
  EXPECT_EQ(QueryText(c, "empty"), std::nullopt);
  EXPECT_EQ(c.Query("empty"), std::optional<std::string>(""));
  // Malformed pairs are dropped, the others still read.
  EXPECT_EQ(c.Query("bad"), std::nullopt);
  EXPECT_EQ(c.Query("x"), std::nullopt);
  EXPECT_EQ(c.Query("after"), std::optional<std::string>("ok"));

  EXPECT_EQ(QueryBool(c, "flag"), std::optional<bool>(true));
  // An unrecognised word gives the same empty result as a missing parameter, so the caller cannot
  // tell them apart.
  EXPECT_EQ(QueryBool(c, "no"), std::nullopt);
  EXPECT_EQ(QueryBool(c, "absent"), std::nullopt);

  auto id = QueryUUID(c, "id");
  // Two layers to check: the outer result fails on a malformed ID, and the inner optional is empty
  // when the parameter is absent. Absence is therefore a success, as the last two checks of this
  // group show.
  ASSERT_TRUE(id && *id);
  EXPECT_EQ(util::ToString(**id), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b");
  EXPECT_EQ(QueryUUID(c, "short").error().message(), "invalid UUID length: 3");
  ASSERT_TRUE(QueryUUID(c, "absent"));
  EXPECT_FALSE(*QueryUUID(c, "absent"));

  EXPECT_EQ(QueryDouble(c, "price").value(), std::optional<double>(1.5));
  // "+2" is accepted as a double too, again with its plus sign escaped.
  EXPECT_EQ(QueryDouble(c, "cheap").value(), std::optional<double>(2.0));
  EXPECT_EQ(QueryDouble(c, "absent").value(), std::optional<double>());
  EXPECT_EQ(QueryDouble(c, "limit").error().message(), "invalid value \"abc\" for query parameter \"limit\": not a number");
}

TEST(ParamHelpers, UuidParameter) {
  // The parameters are handed to the context directly, not matched from the target, so the path
  // text plays no part here.
  Fixture f("/orders/x", {}, {{"id", "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}, {"bad", "12"}});
  auto ok = ParamUUID(f.c(), "id");
  ASSERT_TRUE(ok);
  EXPECT_EQ(util::ToString(*ok), "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b");
  EXPECT_EQ(ParamUUID(f.c(), "bad").error().message(), "invalid UUID length: 2");
  // An absent path parameter is read as empty text and fails with length 0. This differs from
  // QueryUUID, where absence is a success without a value.
  EXPECT_EQ(ParamUUID(f.c(), "absent").error().message(), "invalid UUID length: 0");
}

TEST(BoolText, StandardFormsOnly) {
  for (std::string t : {"1", "t", "T", "TRUE", "true", "True"}) EXPECT_EQ(ParseBoolText(t), true) << t;
  for (std::string t : {"0", "f", "F", "FALSE", "false", "False"}) EXPECT_EQ(ParseBoolText(t), false) << t;
  // Neither mixed case such as tRUE nor a leading space is forgiven, and unknown text gives no
  // value instead of false.
  for (std::string t : {"", "yes", "tRUE", "2", " true"}) EXPECT_EQ(ParseBoolText(t), std::nullopt) << t;
}

}  // namespace
}  // namespace pos::router
