/*
 * Fills a table order response by hand and compares its JSON text, character for character, with
 * the expected order shape, then changes two members to see how the text follows.
 */
#include "internal/contract/table_contract.hpp"

#include <gtest/gtest.h>

#include "internal/util/uuid.hpp"

namespace pos::contract {
namespace {

// A table's order is written as the order answer, with the members it does not
// carry at their empty values and its metadata in key order.
TEST(TableOrderResponseTest, WritesTheOrderShape) {
  TableOrderResponse o;
  o.id = *util::ParseUUID("11111111-1111-1111-1111-111111111111");
  o.order_number = "ORD-7";
  o.outlet_id = *util::ParseUUID("22222222-2222-2222-2222-222222222222");
  o.user_id = *util::ParseUUID("33333333-3333-3333-3333-333333333333");
  o.order_type = "dine_in";
  o.status = "pending";
  o.subtotal = 50000;
  o.tax_amount = 5000.5;
  o.total_amount = 55000.5;
  // Keys are out of order at the top, inside "a" and inside the array element, so "a" before
  // "zone", "b" before "y" and "c" before "k" in the output show that sorting reaches every level.
  o.metadata.value = Json::parse(R"({"zone":"patio","a":{"y":1,"b":[{"k":2,"c":3}]}})");
  o.created_at = *ParseRFC3339("2026-12-26T10:00:00Z");
  o.updated_at = *ParseRFC3339("2026-12-26T10:00:01.5Z");

  // The dumped text is compared, so member order counts too, as do 50000 without a decimal point
  // and 1.5 seconds without trailing zeros.
  EXPECT_EQ(o.ToJson().dump(),
            R"({"id":"11111111-1111-1111-1111-111111111111","order_number":"ORD-7",)"
            R"("outlet_id":"22222222-2222-2222-2222-222222222222",)"
            R"("user_id":"33333333-3333-3333-3333-333333333333","table_number":null,"order_type":"dine_in",)"
            R"("status":"pending","subtotal":50000,"tax_amount":5000.5,"discount_amount":0,)"
            R"("total_amount":55000.5,"total_cost":0,"remaining_amount":0,"payment_status":"",)"
            R"("refund_amount":0,"is_void":false,"is_refund":false,"notes":null,)"
            R"("metadata":{"a":{"b":[{"c":3,"k":2}],"y":1},"zone":"patio"},)"
            R"("created_at":"2026-12-26T10:00:00Z","updated_at":"2026-12-26T10:00:01.5Z",)"
            R"("total_paid":0,"payment_count":0})");

  o.table_number = "T1";
  // An empty metadata object drops the member altogether, unlike an unset table number, which is
  // written as null.
  o.metadata.value = Json::object();
  const Json j = o.ToJson();
  EXPECT_EQ(j["table_number"], "T1");
  EXPECT_FALSE(j.contains("metadata"));
}

}  // namespace
}  // namespace pos::contract
