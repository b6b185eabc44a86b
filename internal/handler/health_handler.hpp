/*
 * Declares a stateless handler with one method for health checks.
 */
#pragma once
#include "internal/router/http_context.hpp"

namespace pos::handler {

class HealthHandler {
 public:
  void HealthCheck(router::Context& c) const;
};

}  // namespace pos::handler
