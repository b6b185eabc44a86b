#pragma once
// HTTP side of the ingredient routes; every answer is the envelope, every
// refusal and failure one error with entity "request".
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/ingredient_service.hpp"

namespace pos::handler {

class IngredientHandler {
 public:
  explicit IngredientHandler(std::shared_ptr<const service::IngredientService> service)
      : ingredientService_(std::move(service)) {}

  void Create(router::Context& c) const;
  void GetAll(router::Context& c) const;
  void GetByID(router::Context& c) const;
  void Update(router::Context& c) const;
  void Delete(router::Context& c) const;

 private:
  std::shared_ptr<const service::IngredientService> ingredientService_;
};

std::shared_ptr<IngredientHandler> NewIngredientHandler(std::shared_ptr<const service::IngredientService> service);

}  // namespace pos::handler
