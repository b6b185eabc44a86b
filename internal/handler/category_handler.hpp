/*
 * Declares the handler for the category routes, whose const methods share one service and one
 * validator. Request state lives in the Context passed to each call, so the object itself keeps
 * nothing between requests.
 */
#pragma once
// HTTP side of the category routes.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/category_service.hpp"
#include "internal/validator/category_validator.hpp"

namespace pos::handler {

class CategoryHandler {
 public:
  // Both pointers must be non-null, because the route methods dereference them without a check.
  CategoryHandler(std::shared_ptr<const service::CategoryService> service,
                  std::shared_ptr<const validator::CategoryValidator> validator)
      : categoryService_(std::move(service)), categoryValidator_(std::move(validator)) {}

  void CreateCategory(router::Context& c) const;
  void ListCategories(router::Context& c) const;
  void GetCategory(router::Context& c) const;
  void UpdateCategory(router::Context& c) const;
  void DeleteCategory(router::Context& c) const;

 private:
  // Shared ownership keeps the service alive as long as the handler.
  std::shared_ptr<const service::CategoryService> categoryService_;
  std::shared_ptr<const validator::CategoryValidator> categoryValidator_;
};

std::shared_ptr<CategoryHandler> NewCategoryHandler(std::shared_ptr<const service::CategoryService> service,
                                                    std::shared_ptr<const validator::CategoryValidator> validator);

}  // namespace pos::handler
