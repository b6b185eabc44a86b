#pragma once
// HTTP side of the unit routes; every answer is the envelope, every refusal
// and failure one error with entity "request".
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/unit_service.hpp"

namespace pos::handler {

class UnitHandler {
 public:
  explicit UnitHandler(std::shared_ptr<const service::UnitService> service) : unitService_(std::move(service)) {}

  void Create(router::Context& c) const;
  void GetAll(router::Context& c) const;
  void GetByID(router::Context& c) const;
  void Update(router::Context& c) const;
  void Delete(router::Context& c) const;

 private:
  std::shared_ptr<const service::UnitService> unitService_;
};

std::shared_ptr<UnitHandler> NewUnitHandler(std::shared_ptr<const service::UnitService> service);

}  // namespace pos::handler
