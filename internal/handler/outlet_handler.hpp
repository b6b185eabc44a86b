/*
 * Declares the request-facing class for outlets, which pairs an outlet service with a request
 * validator. Both are handed in at construction and held as shared pointers to const. The
 * operations are const and return nothing, so whatever they answer has to go out through the
 * context they are given.
 */
#pragma once
// HTTP side of the outlet routes; every operation stays within the caller's organization.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/outlet_service.hpp"
#include "internal/validator/outlet_validator.hpp"

namespace pos::handler {

class OutletHandler {
 public:
  OutletHandler(std::shared_ptr<const service::OutletService> service,
                std::shared_ptr<const validator::OutletValidator> validator)
      : outletService_(std::move(service)), outletValidator_(std::move(validator)) {}

  void ListOutlets(router::Context& c) const;
  void GetOutlet(router::Context& c) const;
  void UpdateOutlet(router::Context& c) const;

 private:
  // Shared ownership keeps the service alive as long as this handler. The constructor stores the
  // pointer without a null check, so a valid one has to be passed in.
  std::shared_ptr<const service::OutletService> outletService_;
  std::shared_ptr<const validator::OutletValidator> outletValidator_;
};

std::shared_ptr<OutletHandler> NewOutletHandler(std::shared_ptr<const service::OutletService> service,
                                                std::shared_ptr<const validator::OutletValidator> validator);

}  // namespace pos::handler
