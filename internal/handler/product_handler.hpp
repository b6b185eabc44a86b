/*
 * Declares the request-facing class for products, holding a product service and a validator for
 * decoded bodies and list filters. Both arrive through the constructor and stay fixed in normal
 * use. The operations are const and answer through the context instead of returning a value.
 */
#pragma once
// HTTP side of the product routes; every operation stays within the caller's organization.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/product_service.hpp"
#include "internal/validator/product_validator.hpp"

namespace pos::handler {

class ProductHandler {
 public:
  ProductHandler(std::shared_ptr<const service::ProductService> service,
                 std::shared_ptr<const validator::ProductValidator> validator)
      : productService_(std::move(service)), productValidator_(std::move(validator)) {}

  void CreateProduct(router::Context& c) const;
  void ListProducts(router::Context& c) const;
  void GetProduct(router::Context& c) const;
  void UpdateProduct(router::Context& c) const;
  void DeleteProduct(router::Context& c) const;

 private:
  // Both pointers are dereferenced without a null check, so the constructor must be given valid
  // ones. Sharing them lets other owners use the same objects.
  std::shared_ptr<const service::ProductService> productService_;
  std::shared_ptr<const validator::ProductValidator> productValidator_;
};

std::shared_ptr<ProductHandler> NewProductHandler(std::shared_ptr<const service::ProductService> service,
                                                  std::shared_ptr<const validator::ProductValidator> validator);

}  // namespace pos::handler
