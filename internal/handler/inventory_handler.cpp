/*
 * Answers the inventory routes: a method takes its path id, body or query, has the validator check
 * bodies and list filters, calls the service and gives the response to Answer, which logs a failed
 * one before sending it. A step that refuses has already written the answer, so the method returns
 * at once. Where a route has several steps they run as id, body, validator, service, and a request
 * with several faults is told of the first one only.
 */
#include "internal/handler/inventory_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

// These names start the log lines of their routes and are also handed to util::HandleResponse, so
// log searches depend on their exact text.
constexpr std::string_view kCreate = "InventoryHandler::CreateInventory";
constexpr std::string_view kList = "InventoryHandler::ListInventory";
constexpr std::string_view kGet = "InventoryHandler::GetInventory";
constexpr std::string_view kUpdate = "InventoryHandler::UpdateInventory";
constexpr std::string_view kDelete = "InventoryHandler::DeleteInventory";
constexpr std::string_view kAdjust = "InventoryHandler::AdjustInventory";
constexpr std::string_view kLowStock = "InventoryHandler::GetLowStockItems";
constexpr std::string_view kZeroStock = "InventoryHandler::GetZeroStockItems";

constexpr std::string_view kBindingFailed = "request binding failed";

std::optional<util::UUID> InventoryID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid inventory ID");
}
std::optional<util::UUID> OutletID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid outlet ID", "outlet_id");
}

// A query value that is a UUID; anything else is ignored.
std::optional<util::UUID> QueryID(const router::Context& c, std::string_view key) {
  // The parse error is dropped on purpose: outlet_id=abc gives nothing here, and ListInventory
  // then goes on with the caller's own outlet as if the key were missing.
  auto id = router::QueryUUID(c, key);
  if (!id) return std::nullopt;
  return *id;
}

}  // namespace

std::shared_ptr<InventoryHandler> NewInventoryHandler(std::shared_ptr<const service::InventoryService> service,
                                                      std::shared_ptr<const validator::InventoryValidator> validator) {
  // The methods call through both pointers without testing them, so neither may be null.
  return std::make_shared<InventoryHandler>(std::move(service), std::move(validator));
}

void InventoryHandler::CreateInventory(router::Context& c) const {
  auto req = router::BindJSON<contract::CreateInventoryRequest>(c);
  if (!req) {
    // The binder's own message goes to the caller here, while UpdateInventory answers a fixed text
    // and leaves the detail to the log.
    return RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kCreate, kBindingFailed, req.error());
  }
  // The validator returns a value only when it finds a fault. Its code and message are sent
  // unchanged, and Refuse itself writes no log line.
  if (auto f = inventoryValidator_->ValidateCreateInventoryRequest(&*req))
    return Refuse(c, f->code, f->message, kCreate);
  Answer(c, inventoryService_->CreateInventory(c.Ctx(), *req), kCreate, "Failed to create inventory from service");
}

// Values that do not parse are ignored; the outlet is the caller's unless the
// query names one (a caller without an outlet then matches no row).
void InventoryHandler::ListInventory(router::Context& c) const {
  // Has to come before the values are read: further down, a value that cannot be used is ignored,
  // so bad text would no longer be reported.
  if (RefusedQueryText(c, kList)) return;
  contract::ListInventoryRequest req;
  // Called without options and without a look at bad_key, so unlike ReadOutletListQuery this step
  // refuses no paging value. The validator sees whatever comes out.
  const auto paging = ReadPaging(c);
  req.page = paging.page;
  req.limit = paging.limit;
  if (auto s = router::QueryText(c, "search")) req.search = *s;
  req.outlet_id = QueryID(c, "outlet_id");
  if (!req.outlet_id) req.outlet_id = appcontext::FromGinContext(c.Ctx()).OutletID;
  req.product_id = QueryID(c, "product_id");
  req.category_id = QueryID(c, "category_id");
  req.low_stock_only = router::QueryBool(c, "low_stock_only");
  req.zero_stock_only = router::QueryBool(c, "zero_stock_only");
  // Runs after the outlet fallback, so it judges the request exactly as the service will receive
  // it.
  if (auto f = inventoryValidator_->ValidateListInventoryRequest(&req)) {
    logger::FromContext(c.Ctx()).Error(std::string(kList) + " -> request validation failed");
    return Refuse(c, f->code, f->message, kList);
  }
  Answer(c, inventoryService_->ListInventory(c.Ctx(), req), kList, "Failed to list inventory from service");
}

void InventoryHandler::GetInventory(router::Context& c) const {
  auto id = InventoryID(c, kGet);
  if (!id) return;
  Answer(c, inventoryService_->GetInventoryByID(c.Ctx(), *id), kGet, "Failed to get inventory from service");
}

void InventoryHandler::UpdateInventory(router::Context& c) const {
  auto id = InventoryID(c, kUpdate);
  // A bad id ends the request before the body is bound, so the body's faults are not reported with
  // it.
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateInventoryRequest>(c);
  if (!req) {
    return RefuseLogged(c, constants::kCodeMissingValue, "Invalid request body", kUpdate, kBindingFailed, req.error());
  }
  if (auto f = inventoryValidator_->ValidateUpdateInventoryRequest(&*req))
    return Refuse(c, f->code, f->message, kUpdate);
  Answer(c, inventoryService_->UpdateInventory(c.Ctx(), *id, *req), kUpdate, "Failed to update inventory from service");
}

void InventoryHandler::DeleteInventory(router::Context& c) const {
  auto id = InventoryID(c, kDelete);
  if (!id) return;
  Answer(c, inventoryService_->DeleteInventory(c.Ctx(), *id), kDelete, "Failed to delete inventory from service");
}

void InventoryHandler::AdjustInventory(router::Context& c) const {
  // This route reads no path id, so the body has to say which stock is adjusted.
  auto req = router::BindJSON<contract::AdjustInventoryRequest>(c);
  if (!req) {
    return RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kAdjust, kBindingFailed, req.error());
  }
  if (auto f = inventoryValidator_->ValidateAdjustInventoryRequest(&*req))
    return Refuse(c, f->code, f->message, kAdjust);
  Answer(c, inventoryService_->AdjustInventory(c.Ctx(), *req), kAdjust, "Failed to adjust inventory from service");
}

void InventoryHandler::GetLowStockItems(router::Context& c) const {
  // The outlet comes from the path parameter "outlet_id". There is no fallback to the caller's
  // outlet as in ListInventory: a value that is not a UUID is refused.
  auto id = OutletID(c, kLowStock);
  if (!id) return;
  Answer(c, inventoryService_->GetLowStockItems(c.Ctx(), *id), kLowStock, "Failed to get low stock items from service");
}

void InventoryHandler::GetZeroStockItems(router::Context& c) const {
  auto id = OutletID(c, kZeroStock);
  if (!id) return;
  Answer(c, inventoryService_->GetZeroStockItems(c.Ctx(), *id), kZeroStock,
         "Failed to get zero stock items from service");
}

}  // namespace pos::handler
