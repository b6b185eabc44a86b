/*
 * Puts an interface in front of the ingredient processor, with a final implementation whose
 * methods each make one call and return its result untouched. Requests and answers are contract
 * types on both sides, so no mapping step is needed. The implementation and its factory are
 * defined entirely in this header, and the Context and contract types arrive through the
 * processor's header.
 */
#pragma once
// Ingredient calls pass through to the processor unchanged.
#include <memory>

#include "internal/processor/ingredient_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// The signatures match what the processor is called with, so a changed parameter has to be changed
// in the interface, the override and the forwarded call together.
class IngredientService {
 public:
  virtual ~IngredientService() = default;
  virtual Result<contract::IngredientResponse> CreateIngredient(const Context& ctx,
                                                                const contract::CreateIngredientRequest& req) const = 0;
  virtual Result<contract::IngredientResponse> GetIngredientByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<contract::IngredientResponse> UpdateIngredient(const Context& ctx, const UUID& id,
                                                                const contract::UpdateIngredientRequest& req) const = 0;
  // Returns a Status because a deletion has no ingredient to hand back.
  virtual Status DeleteIngredient(const Context& ctx, const UUID& id) const = 0;
  // The outlet is optional while the organization is required. An absent outlet is handed on as an
  // empty optional, and page and limit are not adjusted on the way.
  virtual Result<contract::PaginatedResponse> ListIngredients(const Context& ctx, const UUID& org_id,
                                                              const std::optional<UUID>& outlet_id, std::int64_t page,
                                                              std::int64_t limit, const std::string& search) const = 0;
};

class IngredientServiceImpl final : public IngredientService {
 public:
  explicit IngredientServiceImpl(std::shared_ptr<const processor::IngredientProcessor> processor)
      : ingredientProcessor_(std::move(processor)) {}

  Result<contract::IngredientResponse> CreateIngredient(const Context& ctx,
                                                        const contract::CreateIngredientRequest& req) const override {
    // Errors come back in the same Result, with no context added.
    return ingredientProcessor_->CreateIngredient(ctx, req);
  }
  Result<contract::IngredientResponse> GetIngredientByID(const Context& ctx, const UUID& id) const override {
    return ingredientProcessor_->GetIngredientByID(ctx, id);
  }
  Result<contract::IngredientResponse> UpdateIngredient(const Context& ctx, const UUID& id,
                                                        const contract::UpdateIngredientRequest& req) const override {
    return ingredientProcessor_->UpdateIngredient(ctx, id, req);
  }
  Status DeleteIngredient(const Context& ctx, const UUID& id) const override {
    return ingredientProcessor_->DeleteIngredient(ctx, id);
  }
  Result<contract::PaginatedResponse> ListIngredients(const Context& ctx, const UUID& org_id,
                                                      const std::optional<UUID>& outlet_id, std::int64_t page,
                                                      std::int64_t limit, const std::string& search) const override {
    // Page and limit share one integer type, so swapping them would still compile; keep this
    // order.
    return ingredientProcessor_->ListIngredients(ctx, org_id, outlet_id, page, limit, search);
  }

 private:
  // Shared so that the processor lives at least as long as this service. It is used without a null
  // test.
  std::shared_ptr<const processor::IngredientProcessor> ingredientProcessor_;
};

// Inline because the definition sits in a header; without it, including the header in several
// source files would break the one-definition rule at link time.
inline std::shared_ptr<IngredientServiceImpl> NewIngredientService(
    std::shared_ptr<const processor::IngredientProcessor> processor) {
  return std::make_shared<IngredientServiceImpl>(std::move(processor));
}

}  // namespace pos::service
