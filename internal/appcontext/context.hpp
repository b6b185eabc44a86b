#pragma once
// The per-request store of text values, and the unit of work that may travel
// with it. Services and repositories take it as their first argument.
#include <boost/uuid/uuid.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/logger/logger.hpp"

namespace pos::db {
class Transaction;
}

namespace pos::appcontext {

// Keys of the request store.
inline constexpr std::string_view kCorrelationID = "CorrelationID";
inline constexpr std::string_view kAppID = "AppID";
inline constexpr std::string_view kAppVersion = "AppVersion";
inline constexpr std::string_view kAppType = "AppType";
inline constexpr std::string_view kOrganizationID = "OrganizationIDKey";
inline constexpr std::string_view kOutletID = "OutletID";
inline constexpr std::string_view kDeviceOS = "deviceOS";
inline constexpr std::string_view kPlatform = "platform";
inline constexpr std::string_view kUserLocale = "userLocale";
inline constexpr std::string_view kUserID = "UserID";
inline constexpr std::string_view kUserRole = "userRole";

class Context {
 public:
  Context() = default;

  // A later store under the same key hides the earlier one.
  void Set(std::string_view key, std::string value);
  // The stored text, or empty when absent.
  std::string_view Get(std::string_view key) const;
  bool Has(std::string_view key) const;

  // The transaction of the unit of work this context runs in, if any.
  const std::shared_ptr<db::Transaction>& Tx() const { return tx_; }
  Context WithTx(std::shared_ptr<db::Transaction> tx) const {
    Context c = *this;
    c.tx_ = std::move(tx);
    return c;
  }

  // The request's note that its database could not be reached or kept (a data
  // layer failure of kind Unavailable), which turns its failure answer into a
  // 503. Copies (units of work included) share the note of the context they
  // come from; a context without one notes nothing.
  void TrackOutage() { outage_ = std::make_shared<bool>(false); }
  void NoteOutage() const {
    if (outage_) *outage_ = true;
  }
  bool HadOutage() const { return outage_ && *outage_; }

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::shared_ptr<db::Transaction> tx_;
  std::shared_ptr<bool> outage_;
};

struct ContextInfo {
  std::string CorrelationID;
  boost::uuids::uuid UserID{};
  boost::uuids::uuid OrganizationID{};
  boost::uuids::uuid OutletID{};
  std::string AppVersion;
  std::string AppID;
  std::string AppType;
  std::string Platform;
  std::string DeviceOS;
  std::string UserLocale;
  std::string UserRole;
};

// A fresh record on each call; malformed or absent ids read as the nil UUID.
ContextInfo FromGinContext(const Context& ctx);

// The ten request values attached to context log lines.
logger::Fields LogFields(const Context& ctx);

}  // namespace pos::appcontext
