/*
 * Reads and updates an outlet's printer settings over HTTP. Both operations parse the outlet ID
 * from the path, take the organization from the request context, call the service and write either
 * the settings or an error body. The small helpers at the top write the response themselves, so a
 * method must return right after one of them has reported a failure.
 */
#include "internal/handler/outlet_setting_handler.hpp"

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

// The empty braces and the 0 fill the remaining members of ErrorResponse by position, so a change
// to that struct's member order has to be matched here.
void Fault(router::Context& c, int status, std::string error, std::string message) {
  util::WriteJSON(c, status, contract::ErrorResponse{std::move(error), std::move(message), {}, 0}.ToJson());
}

void Settings(router::Context& c, const contract::OutletPrinterSettings& settings) {
  util::WriteJSON(c, 200, contract::SuccessResponse{"", settings.ToJson()}.ToJson());
}

// An empty result means the 400 answer has already been written; the caller must return without
// writing a second one.
std::optional<util::UUID> OutletID(router::Context& c) {
  auto id = util::ParseUUID(c.Param("outlet_id"));
  if (!id) Fault(c, 400, "Invalid outlet ID", "Outlet ID must be a valid UUID");
  return id;
}

}  // namespace

std::shared_ptr<OutletSettingHandlerImpl> NewOutletSettingHandler(
    std::shared_ptr<const service::OutletSettingService> service) {
  return std::make_shared<OutletSettingHandlerImpl>(std::move(service));
}

void OutletSettingHandlerImpl::GetPrinterSettings(router::Context& c) const {
  auto id = OutletID(c);
  if (!id) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto settings = settingService_->GetPrinterSettings(c.Ctx(), *id, info.OrganizationID);
  // Any failure of the service becomes a 500 that carries the service's own message, whatever its
  // cause.
  if (!settings) {
    Fault(c, 500, "Failed to get printer settings", settings.error().message());
    return;
  }
  Settings(c, *settings);
}

void OutletSettingHandlerImpl::UpdatePrinterSettings(router::Context& c) const {
  // The body is read before the path parameter.
  auto req = router::BindJSON<contract::UpdateOutletPrinterSettingsRequest>(c);
  // A request with both a malformed body and a malformed ID therefore gets the body's error.
  if (!req) {
    Fault(c, 400, "Invalid request body", req.error().message());
    return;
  }
  auto id = OutletID(c);
  if (!id) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto settings = settingService_->UpdatePrinterSettings(c.Ctx(), *id, info.OrganizationID, *req);
  if (!settings) {
    Fault(c, 500, "Failed to update printer settings", settings.error().message());
    return;
  }
  Settings(c, *settings);
}

}  // namespace pos::handler
