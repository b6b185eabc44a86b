#include <gtest/gtest.h>

#include "internal/appcontext/context.hpp"
#include "internal/util/uuid.hpp"

namespace pos::appcontext {
namespace {

constexpr std::string_view kCanonical = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

TEST(RequestStore, LaterStoreHidesEarlierAndAbsentIsEmpty) {
  Context ctx;
  EXPECT_FALSE(ctx.Has(kOutletID));
  EXPECT_EQ(ctx.Get(kOutletID), "");
  ctx.Set(kOutletID, "first");
  ctx.Set(kOutletID, "second");
  EXPECT_EQ(ctx.Get(kOutletID), "second");
  ctx.Set(kAppID, "");
  EXPECT_TRUE(ctx.Has(kAppID));  // stored even when empty
}

TEST(ContextInfoRead, UuidForms) {
  const std::string canon(kCanonical);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {canon, canon},
      {"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B", canon},
      {"{" + canon + "}", canon},
      {"urn:uuid:" + canon, canon},
      {"6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b", canon},
      {"", "00000000-0000-0000-0000-000000000000"},
      {"not-a-uuid", "00000000-0000-0000-0000-000000000000"},
      {canon.substr(1), "00000000-0000-0000-0000-000000000000"},
      {"6f1c2a3b_4d5e_4f60_8a7b_9c0d1e2f3a4b", "00000000-0000-0000-0000-000000000000"},
      {"(" + canon + ")", "00000000-0000-0000-0000-000000000000"},
      {"6f1c2a3b4d5e4f608a7b9c0d1e2f3a4g", "00000000-0000-0000-0000-000000000000"},
  };
  for (const auto& [stored, expected] : cases) {
    Context ctx;
    ctx.Set(kUserID, stored);
    ctx.Set(kOrganizationID, stored);
    ctx.Set(kOutletID, stored);
    const ContextInfo info = FromGinContext(ctx);
    EXPECT_EQ(util::ToString(info.UserID), expected) << stored;
    EXPECT_EQ(util::ToString(info.OrganizationID), expected) << stored;
    EXPECT_EQ(util::ToString(info.OutletID), expected) << stored;
  }
}

TEST(ContextInfoRead, TextsUnchangedAndBuiltAnewEachCall) {
  Context ctx;
  EXPECT_EQ(FromGinContext(ctx).UserRole, "");
  EXPECT_TRUE(FromGinContext(ctx).UserID.is_nil());
  ctx.Set(kCorrelationID, " corr id ");
  ctx.Set(kAppVersion, "1.0");
  ctx.Set(kAppID, "app");
  ctx.Set(kAppType, "type");
  ctx.Set(kPlatform, "web");
  ctx.Set(kDeviceOS, "ios");
  ctx.Set(kUserLocale, "id-ID");
  ctx.Set(kUserRole, "admin");
  ctx.Set(kOutletID, std::string(kCanonical));
  const ContextInfo first = FromGinContext(ctx);
  EXPECT_EQ(first.CorrelationID, " corr id ");
  EXPECT_EQ(first.AppVersion, "1.0");
  EXPECT_EQ(first.AppID, "app");
  EXPECT_EQ(first.AppType, "type");
  EXPECT_EQ(first.Platform, "web");
  EXPECT_EQ(first.DeviceOS, "ios");
  EXPECT_EQ(first.UserLocale, "id-ID");
  EXPECT_EQ(first.UserRole, "admin");
  ctx.Set(kUserRole, "manager");
  ctx.Set(kOutletID, "");
  const ContextInfo second = FromGinContext(ctx);
  EXPECT_EQ(second.UserRole, "manager");
  EXPECT_TRUE(second.OutletID.is_nil());
  EXPECT_EQ(first.UserRole, "admin");  // an earlier record is its own copy
}

TEST(LogFieldsRead, TenKeysInOrderEmptyWhenAbsent) {
  Context ctx;
  ctx.Set(kCorrelationID, "c");
  ctx.Set(kUserLocale, "l");
  ctx.Set(kUserRole, "admin");  // not a log field
  const logger::Fields f = LogFields(ctx);
  const logger::Fields expected = {{"CorrelationID", "c"}, {"OrganizationIDKey", ""}, {"OutletID", ""},
                                   {"AppVersion", ""},     {"AppID", ""},             {"AppType", ""},
                                   {"UserID", ""},         {"platform", ""},          {"deviceOS", ""},
                                   {"userLocale", "l"}};
  EXPECT_EQ(f, expected);
}

}  // namespace
}  // namespace pos::appcontext
