#pragma once
// HTTP side of the user routes. Unlike the envelope domains, failures answer
// ErrorResponse bodies and successes the bare record (the list alone uses the
// envelope).
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/user_service.hpp"
#include "internal/validator/user_validator.hpp"

namespace pos::handler {

class UserHandler {
 public:
  UserHandler(std::shared_ptr<const service::UserService> service,
              std::shared_ptr<const validator::UserValidator> validator)
      : userService_(std::move(service)), userValidator_(std::move(validator)) {}

  void CreateUser(router::Context& c) const;
  void ListUsers(router::Context& c) const;
  void GetUser(router::Context& c) const;
  void UpdateUser(router::Context& c) const;
  void DeleteUser(router::Context& c) const;
  void ActivateUser(router::Context& c) const;
  void DeactivateUser(router::Context& c) const;
  void UpdateUserOutlet(router::Context& c) const;
  void ChangePassword(router::Context& c) const;

 private:
  std::shared_ptr<const service::UserService> userService_;
  std::shared_ptr<const validator::UserValidator> userValidator_;
};

std::shared_ptr<UserHandler> NewUserHandler(std::shared_ptr<const service::UserService> service,
                                            std::shared_ptr<const validator::UserValidator> validator);

// A record as the log lines print it: member names and values, never a hash.
std::string DescribeUser(const contract::UserResponse& u);
std::string DescribeUserList(const contract::ListUsersResponse& l);

}  // namespace pos::handler
