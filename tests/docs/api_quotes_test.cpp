// Answers that docs/api.md quotes, compared with what the service answers: each
// case is one request, one place in its answer, and the words docs/api.md uses
// for it. A case fails when the reference no longer has those words, or when
// the service no longer answers what they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

using Json = nlohmann::ordered_json;

// The reference with every run of white space as one blank, so a quote may
// wrap across lines there.
std::string Flattened(const std::string& text) {
  // White space is only remembered when met and written just before the next other character, so
  // leading and trailing runs vanish: " a \n\t b " becomes "a b". Quotes are searched for as they
  // stand, so they need single blanks themselves.
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// A file that cannot be opened gives an empty text here rather than an error; the test checks for
// that before it looks for a quote.
std::string ApiReference() {
  std::ifstream in(std::filesystem::path(SourceDir()) / "docs" / "api.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return Flattened(ss.str());
}

// "{a, b, c}" as the reference writes an answer's keys.
std::string KeyList(const Json& object) {
  // Keys come in the order the answer has them, because ordered_json keeps insertion order; a JSON
  // type that sorts its keys would hide a changed order. An empty object gives "{}".
  std::string out = "{";
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it != object.begin()) out += ", ";
    out += it.key();
  }
  return out + "}";
}

// The reference's key list with its optional keys ("name?") kept only where
// the answer has them.
std::string ExpectedKeys(const std::string& quote, const Json& object) {
  // Builds the same form as KeyList so the two strings can be compared directly. With the quote
  // "{id, notes?, status}" and an answer without notes the result is "{id, status}"; with notes it
  // is "{id, notes, status}".
  std::string out = "{";
  // Cuts off the first and last character unseen, so the quote of a Keys case must begin with "{"
  // and end with "}".
  std::istringstream in(quote.substr(1, quote.size() - 2));
  // std::ws eats the blank after each comma; otherwise a later key would begin with a blank and
  // the lookup of an optional one would miss.
  for (std::string key; std::getline(in >> std::ws, key, ',');) {
    if (key.ends_with('?')) {
      key.pop_back();
      if (!object.contains(key)) continue;
    }
    // A size above 1 means a key already follows the brace. Going by the position in the quote
    // instead would leave a stray comma when a leading optional key is dropped.
    if (out.size() > 1) out += ", ";
    out += key;
  }
  return out + "}";
}

// Decides how the loop at the end of the test reads a case: Keys and Value take `where` as a JSON
// pointer into the body, Header takes it as a header name and compares plain text that is not
// parsed as JSON.
enum class Check {
  Keys,    // the object at `where` has exactly the keys `quote` lists, in that order
  Value,   // the JSON at `where` equals `expected` (the quote itself when empty)
  Header,  // the header `where` has the value `expected`
};

// The rows below fill these fields by position, so a field added in the middle shifts the values
// after it. Trailing fields may be left out.
struct Case {
  std::string request;  // "METHOD /path" under /api/v1, for messages and the call
  std::string body;
  bool signed_in = true;
  int status = 200;
  Check check = Check::Value;
  // An empty pointer names the whole body, as in the case with the malformed outlet ID.
  std::string where{};     // a JSON pointer, or a header name
  std::string quote{};     // words of docs/api.md
  // Needed when the quote is prose, which does not parse as JSON. A quote that is itself JSON,
  // such as "completed" in its double quotes, can serve both as the words to find and as the value
  // to compare.
  std::string expected{};  // JSON text; empty: the quote
};

class ApiQuotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server comes first because the client is built with the port it listens on.
    server_ = TestServer::ForApp(TestConfig());
    client_ = std::make_unique<HttpClient>(server_->Port());
  }

  HttpResponse Call(const std::string& request, const std::string& body, bool signed_in = true) {
    // The first blank parts the method from the path: "GET /units?page=x" becomes GET and
    // /api/v1/units?page=x.
    const auto space = request.find(' ');
    Headers h{{"Content-Type", "application/json"}};
    // Until the test has signed in, token_ is empty, so the sign-up and sign-in calls pass false
    // and send no Authorization header.
    if (signed_in) h.emplace_back("Authorization", "Bearer " + token_);
    return client_->Do(request.substr(0, space), "/api/v1" + request.substr(space + 1), body, h);
  }

  // The id at `pointer` of a successful answer.
  std::string Made(const std::string& request, const std::string& body, const std::string& pointer = "/data/id") {
    const auto res = Call(request, body);
    // An EXPECT, because the fatal ASSERT macros return without a value and cannot stand in a
    // function that returns a string.
    EXPECT_LT(res.status, 300) << request << " " << body << ": " << res.body;
    // The nil UUID keeps later requests well formed, so the test can go on and report what else
    // fails.
    if (res.status >= 300) return "00000000-0000-0000-0000-000000000000";
    return res.Json().at(Json::json_pointer(pointer)).get<std::string>();
  }

  // Members are destroyed in reverse order of declaration, so the client goes before the server it
  // talks to.
  std::unique_ptr<TestServer> server_;
  std::unique_ptr<HttpClient> client_;
  std::string token_;
};

TEST_F(ApiQuotesTest, QuotedAnswersAreTheServicesAnswers) {
  const std::string doc = ApiReference();
  ASSERT_FALSE(doc.empty()) << "docs/api.md is missing";

  // A small shop: sign-up, sign-in, the outlet selected, a product, a way to pay.
  const std::string signup_body =
      R"({"organization_name":"Warung Quote","plan_type":"basic","admin_name":"Ani",)"
      R"("admin_email":"ani@quote.example","admin_password":"secret123","outlet_name":"Pusat",)"
      R"("outlet_currency":"IDR"})";
  const auto signup = Call("POST /organizations", signup_body, false);
  // Fatal, since the next line reads the outlet's id out of this answer and most requests below
  // are built with it.
  ASSERT_EQ(signup.status, 200) << signup.body;
  const std::string outlet = signup.Json()["data"]["default_outlet"]["id"];
  const auto login = Call("POST /auth/login", R"({"email":"ani@quote.example","password":"secret123"})", false);
  ASSERT_EQ(login.status, 200) << login.body;
  // From here on Call signs its requests with this token, unless a case asks for none.
  token_ = login.Json()["data"]["token"];
  ASSERT_EQ(Call("POST /users/select-outlet", R"({"outlet_id":")" + outlet + R"("})").status, 200);

  const std::string category = Made("POST /categories", R"({"name":"Drinks"})");
  // Exists only to be deleted by a case below, so that the category holding the product stays in
  // place.
  const std::string spare = Made("POST /categories", R"({"name":"Spare"})");
  const std::string product =
      Made("POST /products", R"({"category_id":")" + category + R"(","name":"Teh","price":5000,"cost":1000})");
  const std::string cash = Made("POST /payment-methods", R"({"name":"Cash","type":"cash"})");
  const std::string customer = Made("POST /customers", R"({"name":"Budi"})");
  // A fragment without outer braces, spliced into several order bodies; the add-items case puts
  // its own braces around it.
  const std::string item = R"("order_items":[{"product_id":")" + product + R"(","quantity":2}])";
  // This order is read, gets more items and a customer, and is then paid with an amount of 1. With
  // 2 and 2 more of a product priced 5000, that is far below its price, which is what the later
  // "completed" case relies on.
  const std::string order = Made("POST /orders", R"({"outlet_id":")" + outlet + R"(","order_type":"takeout",)" + item + "}");
  // Kept apart from the first order because it is split by item and later voided as a whole.
  const std::string split_order =
      Made("POST /orders", R"({"outlet_id":")" + outlet + R"(","order_type":"takeout",)" + item + "}");
  // Made works for a read too: the pointer picks the id of the order's first item instead of the
  // id of the answer itself.
  const std::string split_item = Made("GET /orders/" + split_order, "", "/data/order_items/0/id");
  const std::string table = Made("POST /tables", R"({"outlet_id":")" + outlet +
                                                      R"(","table_name":"T1","position_x":1,"position_y":1,"capacity":4})");
  // Sent twice: here it seats an order at the table, and as a case it must fail because the table
  // is still occupied.
  const std::string seated = R"({"outlet_id":")" + outlet + R"(","order_type":"dine_in","table_id":")" + table +
                             R"(",)" + item + "}";
  const std::string table_order = Made("POST /orders", seated);
  const std::string table_item = Made("GET /orders/" + table_order, "", "/data/order_items/0/id");
  // The dates are written day first, as 31-01-2025 shows.
  const std::string day = "date_from=01-01-2025&date_to=31-01-2025";

  // The cases run in this order against one shop, and many depend on what earlier ones did. The
  // payment must precede the reads that expect "completed", the split must precede the void of
  // that order, and the second seating must come before the void that frees the table. A new case
  // belongs where the state it needs exists.
  const std::vector<Case> cases = {
      // Shapes.
      {"POST /auth/login", R"({"email":"ani@quote.example","password":"secret123"})", false, 200, Check::Keys, "/data",
       "{token, expires_at, user}"},
      {"POST /organizations",
       R"({"organization_name":"Warung Dua","plan_type":"premium","admin_name":"Dewi",)"
       R"("admin_email":"dewi@quote.example","admin_password":"secret123","outlet_name":"Satu","outlet_currency":"IDR"})",
       false, 200, Check::Keys, "/data", "{organization, admin_user, default_outlet}"},
      {"GET /outlets/printer-setting/" + outlet, "", true, 200, Check::Keys, "/data",
       "{outlet_name, address, phone_number, paper_size, footer, footer_hashtag}"},
      {"GET /orders/" + order, "", true, 200, Check::Keys, "/data",
       "{id, order_number, outlet_id, user_id, table_number, order_type, status, subtotal, tax_amount, "
       "discount_amount, total_amount, total_cost, remaining_amount, payment_status, refund_amount, is_void, "
       "is_refund, notes, created_at, updated_at, order_items, total_paid, payment_count}"},
      {"GET /orders/" + order, "", true, 200, Check::Keys, "/data/order_items/0",
       "{id, order_id, product_id, product_name, product_variant_id, product_variant_name?, quantity, unit_price, "
       "total_price, modifiers, notes?, metadata?, status, created_at, updated_at, printer_type, paid_quantity}"},
      {"POST /orders/" + order + "/add-items", "{" + item + "}", true, 200, Check::Keys, "/data",
       "{order_id, order_number, added_items, updated_order}"},
      {"PUT /orders/" + order + "/customer", R"({"customer_id":")" + customer + R"("})", true, 200, Check::Keys,
       "/data", "{order_id, customer_id, message}"},
      {"POST /orders/split-bill",
       R"({"order_id":")" + split_order + R"(","payment_method_id":")" + cash +
           R"(","type":"ITEM","items":[{"order_item_id":")" + split_item + R"(","quantity":1}]})",
       true, 200, Check::Keys, "/data", "{payment_id, order_id, customer_id, type, amount, items, message}"},
      {"POST /payments", R"({"order_id":")" + order + R"(","payment_method_id":")" + cash + R"(","amount":1})", true,
       200, Check::Keys, "/data",
       "{id, order_id, payment_method_id, payment_method_name, payment_method_type, amount, status, split_number, "
       "split_total, refund_amount, created_at, updated_at}"},
      {"POST /payment-methods", R"({"name":"Card","type":"card","processor":"EDC","configuration":{"k":1}})", true,
       200, Check::Keys, "/data",
       "{id, organization_id, name, type, processor, configuration, is_active, created_at, updated_at}"},
      {"GET /inventory/report/summary/" + outlet, "", true, 200, Check::Keys, "/data",
       "{total_products, total_ingredients, total_value, low_stock_products, low_stock_ingredients, "
       "zero_stock_products, zero_stock_ingredients, total_sold_products, total_sold_ingredients, outlet_id, "
       "outlet_name, generated_at}"},
      {"GET /analytics/sales?" + day, "", true, 200, Check::Keys, "/data/summary",
       "{total_sales, total_orders, total_items, average_order_value, total_tax, total_discount, net_sales}"},
      {"GET /analytics/dashboard?" + day, "", true, 200, Check::Keys, "/data",
       "{organization_id, outlet_id, date_from, date_to, overview, top_products, payment_methods, recent_sales}"},
      {"GET /files/organization", "", true, 200, Check::Keys, "/data", "{files, total_count, page, limit, total_pages}"},

      // What is checked but not stored, and what a payment leaves alone.
      {"POST /categories", R"({"name":"Bar","business_type":"bar","metadata":{"a":1}})", true, 200, Check::Value,
       "/data/business_type", "every category is stored and answered as `restaurant`", R"("restaurant")"},
      {"POST /categories", R"({"name":"Bar2","metadata":{"a":1}})", true, 200, Check::Value, "/data/metadata",
       "the answer's `metadata` is always `{}`", "{}"},
      {"PUT /outlets/detail/" + outlet, R"({"phone_number":"+6281234567890"})", true, 200, Check::Value,
       "/data/phone_number", "never stored: the answer's `phone_number` stays null", "null"},
      {"POST /orders",
       R"({"outlet_id":")" + outlet + R"(","order_type":"takeout","notes":"hot","customer_name":"Sari",)" + item + "}",
       true, 200, Check::Value, "/data/notes", "read, not stored: the answer's `notes` is null", "null"},
      {"POST /orders",
       R"({"outlet_id":")" + outlet + R"(","order_type":"takeout","customer_name":"Sari",)" + item + "}", true, 200,
       Check::Value, "/data/metadata", "stored in the order's `metadata` under `customer_name`",
       R"({"customer_name":"Sari"})"},
      {"GET /orders/" + order, "", true, 200, Check::Value, "/data/status",
       "A payment of any amount completes the order", R"("completed")"},
      {"GET /orders/" + order, "", true, 200, Check::Value, "/data/order_items/0/status",
       "its items keep their status (`pending`)", R"("pending")"},

      // A void of some items frees the table the order was seated at.
      {"POST /orders", seated, true, 500, Check::Value, "/errors/0/cause",
       R"q("table validation failed: table is not available for occupation (current status: occupied)")q"},
      {"POST /orders/void",
       R"({"order_id":")" + table_order + R"(","reason":"one less","type":"ITEM","items":[{"order_item_id":")" +
           table_item + R"(","quantity":1}]})",
       true, 200, Check::Value, "/data/message", R"("Order voided successfully")"},
      {"GET /tables/" + table, "", true, 200, Check::Value, "/data/status",
       "Every void, of the order or of only some items, frees the order's table", R"("available")"},

      // Texts of answers.
      {"DELETE /categories/" + spare, "", true, 200, Check::Value, "/data",
       R"({"message":"Category deleted successfully"})"},
      {"POST /orders/void", R"({"order_id":")" + split_order + R"(","reason":"left","type":"ALL"})", true, 200,
       Check::Value, "/data", R"({"message":"Order voided successfully"})"},
      {"GET /users", "", false, 401, Check::Value, "/message", R"("Authorization token is required")"},
      {"POST /users", R"({"name":"Root","email":"root@quote.example","password":"secret123","role":"superadmin"})",
       true, 400, Check::Value, "/error", R"("invalid user role")"},
      {"GET /outlets/printer-setting/not-a-uuid", "", true, 400, Check::Value, "",
       R"({"error":"Invalid outlet ID","message":"Outlet ID must be a valid UUID","code":0})"},
      {"GET /orders/abc", "", true, 500, Check::Value, "/errors/0/cause", R"("invalid UUID length: 3")"},
      {"GET /units?page=x", "", true, 400, Check::Value, "/errors/0/cause", R"("Invalid page parameter")"},
      {"GET /analytics/sales?date_to=31-01-2025", "", true, 500, Check::Value, "/errors/0/cause",
       R"("validation error: date_from is required")"},
      {"OPTIONS /orders", "", false, 204, Check::Header, "Access-Control-Allow-Origin", "`Access-Control-Allow-Origin: *`",
       "*"},
  };

  for (const auto& c : cases) {
    // All cases fail at the same few source lines, so the trace tells which request was being
    // checked.
    SCOPED_TRACE(c.request + " " + c.body);
    // Not fatal: lost words in the reference do not change the service's state, so the answer is
    // still checked.
    EXPECT_NE(doc.find(c.quote), std::string::npos) << "docs/api.md no longer says: " << c.quote;
    const auto res = Call(c.request, c.body, c.signed_in);
    // Fatal for the whole test, because later cases may need the effect of the request that went
    // wrong.
    ASSERT_EQ(res.status, c.status) << res.body;
    const std::string expected = c.expected.empty() ? c.quote : c.expected;
    if (c.check == Check::Header) {
      EXPECT_EQ(res.Header(c.where), expected);
      // Leaves before the body is parsed; the OPTIONS answer is a 204, which has no body to read
      // as JSON.
      continue;
    }
    const Json answer = res.Json();
    const Json::json_pointer at(c.where);
    // Checked first because at() throws on a missing place, which would hide the body that this
    // message prints.
    ASSERT_TRUE(answer.contains(at)) << c.where << " missing in " << res.body;
    if (c.check == Check::Keys) {
      // The same object goes to both sides: KeyList lists what it has, and ExpectedKeys uses it to
      // decide which optional keys to keep. A key that is extra, missing or out of place makes the
      // strings differ.
      EXPECT_EQ(KeyList(answer.at(at)), ExpectedKeys(c.quote, answer.at(at)));
    } else {
      // Compared as parsed JSON, so spacing in the quoted text does not matter.
      EXPECT_EQ(answer.at(at), Json::parse(expected)) << res.body;
    }
  }
}

}  // namespace
}  // namespace pos::testing
