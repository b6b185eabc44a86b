/*
 * Keeps request values as a flat list searched from the front, and copies them out as a typed
 * record or as log fields.
 */
#include "internal/appcontext/context.hpp"

#include "internal/util/uuid.hpp"

namespace pos::appcontext {

// Replaces in place, so a key has one entry and Get's first match is the latest value: storing 1
// and then 2 under one key leaves a single pair holding 2.
void Context::Set(std::string_view key, std::string value) {
  for (auto& kv : values_) {
    if (kv.first == key) {
      kv.second = std::move(value);
      return;
    }
  }
  values_.emplace_back(std::string(key), std::move(value));
}

// The view points into the stored string, so a later Set may invalidate it; Has tells an absent
// key from an empty value.
std::string_view Context::Get(std::string_view key) const {
  for (const auto& kv : values_) {
    if (kv.first == key) return kv.second;
  }
  return {};
}

bool Context::Has(std::string_view key) const {
  for (const auto& kv : values_) {
    if (kv.first == key) return true;
  }
  return false;
}

ContextInfo FromGinContext(const Context& ctx) {
  ContextInfo info;
  info.CorrelationID = std::string(ctx.Get(kCorrelationID));
  info.UserID = util::ParseUUIDOrNil(ctx.Get(kUserID));
  info.OrganizationID = util::ParseUUIDOrNil(ctx.Get(kOrganizationID));
  info.OutletID = util::ParseUUIDOrNil(ctx.Get(kOutletID));
  info.AppVersion = std::string(ctx.Get(kAppVersion));
  info.AppID = std::string(ctx.Get(kAppID));
  info.AppType = std::string(ctx.Get(kAppType));
  info.Platform = std::string(ctx.Get(kPlatform));
  info.DeviceOS = std::string(ctx.Get(kDeviceOS));
  info.UserLocale = std::string(ctx.Get(kUserLocale));
  info.UserRole = std::string(ctx.Get(kUserRole));
  return info;
}

logger::Fields LogFields(const Context& ctx) {
  static constexpr std::string_view kKeys[] = {kCorrelationID, kOrganizationID, kOutletID, kAppVersion, kAppID,
                                               kAppType,       kUserID,         kPlatform, kDeviceOS,   kUserLocale};
  logger::Fields f;
  f.reserve(std::size(kKeys) + 1);
  // An absent key still gives a field, with empty text, so the ten entries keep a fixed order.
  for (auto k : kKeys) f.emplace_back(std::string(k), std::string(ctx.Get(k)));
  return f;
}

}  // namespace pos::appcontext
