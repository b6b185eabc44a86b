/*
 * Declares the request-facing class for product recipes. It depends on a single service and takes
 * no validator, so input checks belong to the handler's own methods. The operations are const and
 * answer through the context.
 */
#pragma once
// HTTP side of the product-recipe routes, all within the caller's organization.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/product_recipe_service.hpp"

namespace pos::handler {

class ProductRecipeHandler {
 public:
  explicit ProductRecipeHandler(std::shared_ptr<const service::ProductRecipeService> service)
      : recipeService_(std::move(service)) {}

  void Create(router::Context& c) const;
  void BulkCreate(router::Context& c) const;
  void GetByID(router::Context& c) const;
  void Update(router::Context& c) const;
  void Delete(router::Context& c) const;
  void GetByProductID(router::Context& c) const;
  void GetByIngredientID(router::Context& c) const;

 private:
  // Must not be null: the methods dereference it without a check.
  std::shared_ptr<const service::ProductRecipeService> recipeService_;
};

std::shared_ptr<ProductRecipeHandler> NewProductRecipeHandler(
    std::shared_ptr<const service::ProductRecipeService> service);

}  // namespace pos::handler
