#pragma once
// Vocabulary and hooks shared by the tenancy rows.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "internal/db/params.hpp"
#include "internal/util/time.hpp"
#include "internal/util/uuid.hpp"

// Each row declares its table mapping; the definitions (internal/db/table.hpp)
// stay out of the headers, so code that only handles rows skips the driver.
namespace pos::db {
template <class E>
struct Table;
}  // namespace pos::db

namespace pos::entities {

using util::UUID;

inline constexpr std::string_view kRoleSuperAdmin = "superadmin";
inline constexpr std::string_view kRoleAdmin = "admin";
inline constexpr std::string_view kRoleManager = "manager";
inline constexpr std::string_view kRoleCashier = "cashier";
inline constexpr std::string_view kRoleWaiter = "waiter";

inline constexpr std::string_view kPlanBasic = "basic";
inline constexpr std::string_view kPlanPremium = "premium";
inline constexpr std::string_view kPlanEnterprise = "enterprise";

bool IsBusinessType(std::string_view t);  // restaurant, cafe, bar, fastfood, retail

// The JSON map columns: permissions of users, metadata of catalog and sales rows.
using Permissions = db::JsonMap;
using Metadata = db::JsonMap;

// Inserts give a nil id a fresh random one first.
template <class E>
void BeforeCreate(E& e) {
  if (e.ID.is_nil()) e.ID = util::NewUUID();
}

}  // namespace pos::entities
