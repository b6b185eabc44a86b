/*
 * Manages the recipe lines that link products to ingredients, from single and bulk creation to
 * lookups by recipe, product or ingredient. Input is checked here, without a separate validator:
 * IDs must parse, and quantities must pass a sign rule that differs between creating and updating.
 * The caller's organization accompanies each service call. Results then go to helpers chosen by
 * shape, for a single value, a list or a bare status. Helpers that refuse a request write the
 * answer, so the method returns straight after them.
 */
#include "internal/handler/product_recipe_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {
namespace {

// Operation names for the helpers; the log lines written in this code use them as a prefix too.
constexpr std::string_view kCreate = "ProductRecipeHandler::Create";
constexpr std::string_view kBulkCreate = "ProductRecipeHandler::BulkCreate";
constexpr std::string_view kGetByID = "ProductRecipeHandler::GetByID";
constexpr std::string_view kUpdate = "ProductRecipeHandler::Update";
constexpr std::string_view kDelete = "ProductRecipeHandler::Delete";
constexpr std::string_view kGetByProductID = "ProductRecipeHandler::GetByProductID";
constexpr std::string_view kGetByIngredientID = "ProductRecipeHandler::GetByIngredientID";

// A line of 0 or below would raise the ingredient's stock at every payment.
constexpr std::string_view kQuantityRule = "quantity must be greater than 0";

// Logs and answers but cannot stop the calling method, which has to return right after it.
void RefuseQuantity(router::Context& c, std::string_view op) {
  logger::FromContext(c.Ctx()).Error(std::string(op) + " -> request validation failed");
  Refuse(c, constants::kCodeInvalidValue, std::string(kQuantityRule), op);
}

// Reads the organization from the request context, so no handler takes it from the path or the
// body.
util::UUID Organization(router::Context& c) { return appcontext::FromGinContext(c.Ctx()).OrganizationID; }

// Shorthand for failures that are reported under the internal code; the text describes the failed
// operation.
const FailureAnswer InternalFailure(std::string_view log_text) { return FailureAnswer(constants::kCodeInternal, log_text); }

// A list of recipes: a JSON array on success, else the failure answer.
void AnswerList(router::Context& c, const Result<std::vector<contract::ProductRecipeResponse>>& r, std::string_view op) {
  // The list lookups share this one failure text, so the operation name is what tells them apart.
  if (!r) return RefuseFailure(c, r.error(), op, InternalFailure("Failed to get product recipes"));
  Succeed(c, contract::ToJson(*r), op);
}

}  // namespace

std::shared_ptr<ProductRecipeHandler> NewProductRecipeHandler(
    std::shared_ptr<const service::ProductRecipeService> service) {
  return std::make_shared<ProductRecipeHandler>(std::move(service));
}

void ProductRecipeHandler::Create(router::Context& c) const {
  auto req = router::BindJSON<contract::CreateProductRecipeRequest>(c);
  if (!req) {
    RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kCreate, "request binding failed",
                 req.error());
    return;
  }
  // Zero is refused as well, unlike in Update, where it stands for a value that was not given.
  if (req->quantity <= 0) {
    RefuseQuantity(c, kCreate);
    return;
  }
  AnswerResult(c, recipeService_->Create(c.Ctx(), Organization(c), *req), kCreate,
               InternalFailure("Failed to create product recipe"));
}

void ProductRecipeHandler::BulkCreate(router::Context& c) const {
  auto req = router::BindJSON<contract::BulkCreateProductRecipeRequest>(c);
  if (!req) {
    RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kBulkCreate, "request binding failed",
                 req.error());
    return;
  }
  // All lines are checked before the service is called, so one bad line refuses the whole batch.
  // With quantities 2, 0 and 5 the loop stops at the second line and nothing is created. An empty
  // list passes the loop and goes on to the service.
  for (const auto& line : req->recipes) {
    if (line.quantity <= 0) {
      RefuseQuantity(c, kBulkCreate);
      return;
    }
  }
  auto created = recipeService_->BulkCreate(c.Ctx(), Organization(c), req->recipes);
  if (!created) return RefuseFailure(c, created.error(), kBulkCreate, InternalFailure("Failed to bulk create product recipes"));
  // Written directly instead of through the list helper, because this answer is given status 201.
  util::WriteResponse(c, true, contract::ToJson(*created), nullptr, 201, kBulkCreate);
}

void ProductRecipeHandler::GetByID(router::Context& c) const {
  auto id = PathID(c, kGetByID, "Invalid recipe ID");
  if (!id) return;
  // The failure answer uses the not-found code and its own client text, where the other operations
  // here use the internal code.
  AnswerResult(c, recipeService_->GetByID(c.Ctx(), *id, Organization(c)), kGetByID,
               FailureAnswer(constants::kCodeNotFound, "Failed to get product recipe", "Product recipe not found"));
}

void ProductRecipeHandler::Update(router::Context& c) const {
  auto id = PathID(c, kUpdate, "Invalid recipe ID");
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateProductRecipeRequest>(c);
  if (!req) {
    RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kUpdate, "request binding failed",
                 req.error());
    return;
  }
  // 0 means "not given"; below it is refused.
  if (req->quantity < 0) {
    // Reached for values such as -1. A 0 passes this check and is handed to the service unchanged.
    RefuseQuantity(c, kUpdate);
    return;
  }
  AnswerResult(c, recipeService_->Update(c.Ctx(), *id, Organization(c), *req), kUpdate,
               InternalFailure("Failed to update product recipe"));
}

void ProductRecipeHandler::Delete(router::Context& c) const {
  auto id = PathID(c, kDelete, "Invalid recipe ID");
  if (!id) return;
  // Deleting yields a status without a value, so the body for the success case is supplied here.
  AnswerStatus(c, recipeService_->Delete(c.Ctx(), *id, Organization(c)),
               contract::Json{{"message", "Product recipe deleted successfully"}}, kDelete,
               InternalFailure("Failed to delete product recipe"));
}

void ProductRecipeHandler::GetByProductID(router::Context& c) const {
  auto product_id = PathID(c, kGetByProductID, "Invalid product ID", "product_id");
  if (!product_id) return;
  // Read once because both branches below need it.
  const util::UUID org = Organization(c);
  // The variant is optional: without it the product's recipes are looked up by product alone, with
  // it the narrower lookup is used. A variant that does not parse is refused, so a typing error
  // does not silently widen the result.
  if (auto text = router::QueryText(c, "variant_id")) {
    auto variant_id = util::ParseUUID(*text);
    if (!variant_id) {
      logger::FromContext(c.Ctx()).Error(std::string(kGetByProductID) + " -> Invalid variant ID");
      Refuse(c, constants::kCodeInvalidValue, "Invalid variant ID", kGetByProductID);
      return;
    }
    // The variant is passed in its wrapper, not dereferenced as the product ID is; at this point
    // it is known to hold a value.
    AnswerList(c, recipeService_->GetByProductAndVariantID(c.Ctx(), *product_id, variant_id, org), kGetByProductID);
    return;
  }
  AnswerList(c, recipeService_->GetByProductID(c.Ctx(), *product_id, org), kGetByProductID);
}

void ProductRecipeHandler::GetByIngredientID(router::Context& c) const {
  // The parameter name is given because the path carries an ingredient ID here, not a recipe ID.
  auto ingredient_id = PathID(c, kGetByIngredientID, "Invalid ingredient ID", "ingredient_id");
  if (!ingredient_id) return;
  AnswerList(c, recipeService_->GetByIngredientID(c.Ctx(), *ingredient_id, Organization(c)), kGetByIngredientID);
}

}  // namespace pos::handler
