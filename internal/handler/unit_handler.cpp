/*
 * Turns unit requests into service calls. Each method reads its input, stops at the first part
 * that cannot be read, calls one service method and hands the outcome to a shared answer helper
 * with the operation name and failure texts. For creating and listing, the organization comes from
 * the request's context rather than from the input.
 */
#include "internal/handler/unit_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

using constants::kCodeInternal;
using constants::kCodeMissingValue;

constexpr std::string_view kCreate = "UnitHandler::Create";
constexpr std::string_view kGetAll = "UnitHandler::GetAll";
constexpr std::string_view kGetByID = "UnitHandler::GetByID";
constexpr std::string_view kUpdate = "UnitHandler::Update";
constexpr std::string_view kDelete = "UnitHandler::Delete";

std::optional<util::UUID> UnitID(router::Context& c, std::string_view op) { return PathID(c, op, "Invalid unit ID"); }

}  // namespace

std::shared_ptr<UnitHandler> NewUnitHandler(std::shared_ptr<const service::UnitService> service) {
  return std::make_shared<UnitHandler>(std::move(service));
}

void UnitHandler::Create(router::Context& c) const {
  auto req = router::BindJSON<contract::CreateUnitRequest>(c);
  if (!req) {
    return RefuseLogged(c, kCodeMissingValue, req.error().message(), kCreate, "request binding failed", req.error());
  }
  // Has to stay between binding and the service call: it overwrites any organization the body
  // supplied, so the unit is created under the caller's own.
  req->organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  AnswerResult(c, unitService_->CreateUnit(c.Ctx(), *req), kCreate,
               {kCodeInternal, "Failed to create unit from service"});
}

void UnitHandler::GetAll(router::Context& c) const {
  auto q = ReadOutletListQuery(c, kGetAll);
  // Returns without writing anything, so it relies on the helper having answered the refusal; the
  // ID checks below work the same way.
  if (!q) return;
  const auto org = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  AnswerResult(c, unitService_->ListUnits(c.Ctx(), org, q->outlet_id, q->page, q->limit, q->search), kGetAll,
               {kCodeInternal, "Failed to get units from service", "Failed to get units"});
}

void UnitHandler::GetByID(router::Context& c) const {
  auto id = UnitID(c, kGetByID);
  if (!id) return;
  // The failure texts carry the not-found code here, where the other methods pass the internal
  // one.
  AnswerResult(c, unitService_->GetUnitByID(c.Ctx(), *id), kGetByID,
               {constants::kCodeNotFound, "Failed to get unit from service", "Unit not found"});
}

void UnitHandler::Update(router::Context& c) const {
  auto id = UnitID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateUnitRequest>(c);
  if (!req) {
    return RefuseLogged(c, kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed", req.error());
  }
  AnswerResult(c, unitService_->UpdateUnit(c.Ctx(), *id, *req), kUpdate,
               {kCodeInternal, "Failed to update unit from service"});
}

void UnitHandler::Delete(router::Context& c) const {
  auto id = UnitID(c, kDelete);
  if (!id) return;
  // Deleting yields a status and no record, so the success body is supplied here.
  AnswerStatus(c, unitService_->DeleteUnit(c.Ctx(), *id), contract::Json{{"message", "Unit deleted successfully"}},
               kDelete, {kCodeInternal, "Failed to delete unit from service"});
}

}  // namespace pos::handler
