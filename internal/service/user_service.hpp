/*
 * Declares the user operations as an abstract interface and one final implementation that works
 * over a shared processor. Methods that act for a signed-in user take the models::Caller that
 * CallerFrom builds from the request's ContextInfo, while the listing and the lookups by email or
 * plain id take none. Outcomes are values, Status or Result, so test them before reading a body.
 * The implementation's only state is its processor pointer, set once at construction, and
 * NewUserService hands the object out under shared ownership.
 */
#pragma once
// User requests to internal records and back. Processor failures pass unchanged.
#include <memory>
#include <string_view>

#include "internal/appcontext/context.hpp"
#include "internal/contract/user_contract.hpp"
#include "internal/processor/user_processor.hpp"

namespace pos::service {

using appcontext::Context;
using entities::UUID;

// The signed-in caller as the guards stored it in the request context.
models::Caller CallerFrom(const appcontext::ContextInfo& info);

class UserService {
 public:
  // Virtual so that deleting an implementation through a UserService pointer runs its own
  // destructor and releases the processor.
  virtual ~UserService() = default;
  // Status is an expected without a value: success carries nothing, so a caller that needs the
  // changed record has to fetch it separately.
  virtual Status ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  // caller is who asks and id is whose password changes; they are separate arguments of different
  // types, so one cannot stand in for the other.
  virtual Status ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                                const contract::ChangePasswordRequest& req) const = 0;
  virtual Result<contract::UserResponse> CreateUser(const Context& ctx, const models::Caller& caller,
                                                    const contract::CreateUserRequest& req) const = 0;
  virtual Status DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  virtual Status DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const = 0;
  // The caller's organization's user; any other reads as missing.
  virtual Result<contract::UserResponse> GetUser(const Context& ctx, const models::Caller& caller,
                                                 const UUID& id) const = 0;
  // Lookups without tenancy, for callers that name the user themselves.
  virtual Result<contract::UserResponse> GetUserByEmail(const Context& ctx, std::string_view email) const = 0;
  virtual Result<contract::UserResponse> GetUserByID(const Context& ctx, const UUID& id) const = 0;
  // req.OrganizationID is the caller's organization.
  virtual Result<contract::ListUsersResponse> ListUsers(const Context& ctx,
                                                        const contract::ListUsersRequest& req) const = 0;
  virtual Result<contract::UserResponse> UpdateUser(const Context& ctx, const models::Caller& caller, const UUID& id,
                                                    const contract::UpdateUserRequest& req) const = 0;
  // Unlike UpdateUser there is no id argument, so the user concerned has to follow from caller or
  // req.
  virtual Result<contract::UserResponse> UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                          const contract::UpdateUserOutletRequest& req) const = 0;
};

class UserServiceImpl final : public UserService {
 public:
  // Taken by value and moved, so handing over a temporary costs no extra reference count. The
  // pointer is stored as given, and explicit keeps a bare processor pointer from turning into a
  // service unnoticed.
  explicit UserServiceImpl(std::shared_ptr<const processor::UserProcessor> processor)
      : userProcessor_(std::move(processor)) {}

  Status ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Status ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                        const contract::ChangePasswordRequest& req) const override;
  Result<contract::UserResponse> CreateUser(const Context& ctx, const models::Caller& caller,
                                            const contract::CreateUserRequest& req) const override;
  Status DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Status DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const override;
  Result<contract::UserResponse> GetUser(const Context& ctx, const models::Caller& caller,
                                         const UUID& id) const override;
  // email is a borrowed view, so its text has to stay alive until the call returns.
  Result<contract::UserResponse> GetUserByEmail(const Context& ctx, std::string_view email) const override;
  Result<contract::UserResponse> GetUserByID(const Context& ctx, const UUID& id) const override;
  Result<contract::ListUsersResponse> ListUsers(const Context& ctx,
                                                const contract::ListUsersRequest& req) const override;
  Result<contract::UserResponse> UpdateUser(const Context& ctx, const models::Caller& caller, const UUID& id,
                                            const contract::UpdateUserRequest& req) const override;
  Result<contract::UserResponse> UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                  const contract::UpdateUserOutletRequest& req) const override;

 private:
  // Shared, so the processor lives at least as long as this service. The const pointee limits the
  // methods here to the processor's const operations.
  std::shared_ptr<const processor::UserProcessor> userProcessor_;
};

// Returns the concrete type; it converts implicitly to a shared_ptr<UserService> where only the
// interface is wanted.
std::shared_ptr<UserServiceImpl> NewUserService(std::shared_ptr<const processor::UserProcessor> processor);

}  // namespace pos::service
