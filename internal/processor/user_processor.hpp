#pragma once
// The rules of staff accounts: tenancy, who may manage whom, e-mail uniqueness,
// outlets of the same organization, bcrypt passwords. Also the user lookups
// that sign-in and the token check rest on.
#include <memory>
#include <string_view>

#include "internal/entities/user_entity.hpp"
#include "internal/models/user_model.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/user_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// A caller whose role may not do this to that account; the handler answers 403.
// is() matches every refusal whatever its text.
const Error& ErrUserForbidden();

class UserProcessor {
 public:
  virtual ~UserProcessor() = default;
  virtual Result<models::UserResponse> CreateUser(const Context& ctx, const models::Caller& caller,
                                                  const models::CreateUserRequest& req) const = 0;
  virtual Result<models::UserList> ListUsers(const Context& ctx, const UUID& organization_id, std::int64_t page,
                                             std::int64_t limit, const models::UserListFilters& filters) const = 0;
  virtual Result<models::UserResponse> GetUser(const Context& ctx, const models::Caller& caller,
                                               const UUID& id) const = 0;
  virtual Result<models::UserResponse> UpdateUser(const Context& ctx, const models::Caller& caller, const UUID& id,
                                                  const models::UpdateUserRequest& req) const = 0;
  virtual Status DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  virtual Status ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  virtual Status DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  virtual Status ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                                const models::ChangePasswordRequest& req) const = 0;
  // The caller's own account moves to an outlet of its organization.
  virtual Result<models::UserResponse> UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                        const models::UpdateUserOutletRequest& req) const = 0;

  // Lookups without a caller. A user whose organization no longer exists is
  // not found. Failures read "user not found: <reason>".
  virtual Result<models::UserResponse> GetUserByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::UserResponse> GetUserByEmail(const Context& ctx, std::string_view email) const = 0;
  virtual Result<entities::User> GetUserEntityByEmail(const Context& ctx, std::string_view email) const = 0;
};

class UserProcessorImpl final : public UserProcessor {
 public:
  UserProcessorImpl(std::shared_ptr<const repository::UserRepository> users,
                    std::shared_ptr<const repository::OrganizationRepository> organizations,
                    std::shared_ptr<const repository::OutletRepository> outlets)
      : userRepo_(std::move(users)), organizationRepo_(std::move(organizations)), outletRepo_(std::move(outlets)) {}

  Result<models::UserResponse> CreateUser(const Context& ctx, const models::Caller& caller,
                                          const models::CreateUserRequest& req) const override;
  Result<models::UserList> ListUsers(const Context& ctx, const UUID& organization_id, std::int64_t page,
                                     std::int64_t limit, const models::UserListFilters& filters) const override;
  Result<models::UserResponse> GetUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Result<models::UserResponse> UpdateUser(const Context& ctx, const models::Caller& caller, const UUID& id,
                                          const models::UpdateUserRequest& req) const override;
  Status DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Status ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Status DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Status ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                        const models::ChangePasswordRequest& req) const override;
  Result<models::UserResponse> UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                const models::UpdateUserOutletRequest& req) const override;

  Result<models::UserResponse> GetUserByID(const Context& ctx, const UUID& id) const override;
  Result<models::UserResponse> GetUserByEmail(const Context& ctx, std::string_view email) const override;
  Result<entities::User> GetUserEntityByEmail(const Context& ctx, std::string_view email) const override;

 private:
  // The user by id within the caller's organization; any other is "not found".
  Result<entities::User> UserOfCaller(const Context& ctx, const models::Caller& caller, const UUID& id) const;
  // The user only while its organization still exists.
  Result<entities::User> LiveUser(const Context& ctx, Result<entities::User> user) const;
  // An outlet of the organization; another organization's outlet is "not found".
  Status CheckOutlet(const Context& ctx, const UUID& organization_id, const UUID& outlet_id) const;

  std::shared_ptr<const repository::UserRepository> userRepo_;
  std::shared_ptr<const repository::OrganizationRepository> organizationRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
};

std::shared_ptr<UserProcessorImpl> NewUserProcessor(
    std::shared_ptr<const repository::UserRepository> users,
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets);

// "user with email %s already exists": a user of any organization has the address
// (also the sign-up's answer for its admin).
Error UserEmailTaken(std::string_view email);

}  // namespace pos::processor
