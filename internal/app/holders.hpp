#pragma once
// The components built by Initialize, one member per component, layer by layer.
// After wiring they live on inside the components that hold each other.
#include <memory>

#include "internal/db/transaction.hpp"
#include "internal/service/auth_service.hpp"

namespace pos::app {

struct Repositories {
  std::shared_ptr<db::TxManager> txManager;
};

struct Processors {};

struct Services {
  std::shared_ptr<const service::AuthService> authService;
};

struct Validators {};

}  // namespace pos::app
