/*
 * Serves the ingredient routes over a service that returns plain results rather than ready
 * envelopes. Each method reads its input, stops if a helper has already refused it, and hands the
 * result to AnswerResult or AnswerStatus. The braced FailureAnswer beside each call sets the code,
 * the log text and, where given, a fixed cause for the client.
 */
#include "internal/handler/ingredient_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

using constants::kCodeInternal;
using constants::kCodeMissingValue;

constexpr std::string_view kCreate = "IngredientHandler::Create";
constexpr std::string_view kGetAll = "IngredientHandler::GetAll";
constexpr std::string_view kGetByID = "IngredientHandler::GetByID";
constexpr std::string_view kUpdate = "IngredientHandler::Update";
constexpr std::string_view kDelete = "IngredientHandler::Delete";

// Empty after a refusal that is already written; the caller just returns.
std::optional<util::UUID> IngredientID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid ingredient ID");
}

}  // namespace

std::shared_ptr<IngredientHandler> NewIngredientHandler(std::shared_ptr<const service::IngredientService> service) {
  return std::make_shared<IngredientHandler>(std::move(service));
}

void IngredientHandler::Create(router::Context& c) const {
  auto req = router::BindJSON<contract::CreateIngredientRequest>(c);
  if (!req) {
    return RefuseLogged(c, kCodeMissingValue, req.error().message(), kCreate, "request binding failed", req.error());
  }
  // Set after binding, so it overrides any organization the body might have supplied.
  req->organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  AnswerResult(c, ingredientService_->CreateIngredient(c.Ctx(), *req), kCreate,
               {kCodeInternal, "Failed to create ingredient from service"});
}

void IngredientHandler::GetAll(router::Context& c) const {
  // Paging is strict here: page=abc is refused rather than replaced by the default.
  auto q = ReadOutletListQuery(c, kGetAll);
  if (!q) return;
  const auto org = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  // The third text is the fixed cause, so the client sees "Failed to get ingredients" while the
  // service's error goes to the log.
  AnswerResult(c, ingredientService_->ListIngredients(c.Ctx(), org, q->outlet_id, q->page, q->limit, q->search),
               kGetAll, {kCodeInternal, "Failed to get ingredients from service", "Failed to get ingredients"});
}

void IngredientHandler::GetByID(router::Context& c) const {
  auto id = IngredientID(c, kGetByID);
  if (!id) return;
  // A failed lookup is answered with the not-found code and a fixed text; the underlying error
  // appears only in the log.
  AnswerResult(c, ingredientService_->GetIngredientByID(c.Ctx(), *id), kGetByID,
               {constants::kCodeNotFound, "Failed to get ingredient from service", "Ingredient not found"});
}

void IngredientHandler::Update(router::Context& c) const {
  auto id = IngredientID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateIngredientRequest>(c);
  if (!req) {
    return RefuseLogged(c, kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed", req.error());
  }
  // No fixed cause is given, so the service's error text reaches the client.
  AnswerResult(c, ingredientService_->UpdateIngredient(c.Ctx(), *id, *req), kUpdate,
               {kCodeInternal, "Failed to update ingredient from service"});
}

void IngredientHandler::Delete(router::Context& c) const {
  auto id = IngredientID(c, kDelete);
  if (!id) return;
  // A status has no data of its own, so the success message is supplied here and dropped if the
  // deletion fails.
  AnswerStatus(c, ingredientService_->DeleteIngredient(c.Ctx(), *id),
               contract::Json{{"message", "Ingredient deleted successfully"}}, kDelete,
               {kCodeInternal, "Failed to delete ingredient from service"});
}

}  // namespace pos::handler
