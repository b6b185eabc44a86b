/*
 * Hands user operations to the shared user processor and turns its answers into the records that
 * go back to clients. Request bodies pass through the mappers before the processor sees them, and
 * answers that carry a single user come back through ToContract. Errors leave with the text and
 * kind the processor gave them, as no prefix is added on this level. Listing does more work: it
 * bounds the paging itself and builds the pagination block from the same bounded values.
 */
#include "internal/service/user_service.hpp"

#include <algorithm>

#include "internal/mappers/user_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// The two Result types hold different values, so a failure must be rebuilt through Fail. The error
// is copied whole, which keeps its kind, sentinel identity and field list for callers that test
// them with is() or field_errors().
Result<contract::UserResponse> ToContract(Result<models::UserResponse> r) {
  if (!r) return Fail(r.error());
  return mappers::UserModelResponseToResponse(*r);
}

}  // namespace

// Designated initializers must follow the field order of models::Caller; a field added there and
// not named here silently takes its default.
models::Caller CallerFrom(const appcontext::ContextInfo& info) {
  return models::Caller{.UserID = info.UserID, .OrganizationID = info.OrganizationID, .Role = info.UserRole};
}

std::shared_ptr<UserServiceImpl> NewUserService(std::shared_ptr<const processor::UserProcessor> processor) {
  return std::make_shared<UserServiceImpl>(std::move(processor));
}

Status UserServiceImpl::ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  return userProcessor_->ActivateUser(ctx, caller, id);
}

Status UserServiceImpl::ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                                       const contract::ChangePasswordRequest& req) const {
  return userProcessor_->ChangePassword(ctx, caller, id, mappers::ChangePasswordRequestToModel(req));
}

Result<contract::UserResponse> UserServiceImpl::CreateUser(const Context& ctx, const models::Caller& caller,
                                                           const contract::CreateUserRequest& req) const {
  return ToContract(userProcessor_->CreateUser(ctx, caller, mappers::CreateUserRequestToModel(req)));
}

Status UserServiceImpl::DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  return userProcessor_->DeactivateUser(ctx, caller, id);
}

Status UserServiceImpl::DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  return userProcessor_->DeleteUser(ctx, caller, id);
}

Result<contract::UserResponse> UserServiceImpl::GetUser(const Context& ctx, const models::Caller& caller,
                                                        const UUID& id) const {
  return ToContract(userProcessor_->GetUser(ctx, caller, id));
}

// Unlike GetUser, this lookup passes no caller on: the processor has just the context and the
// email to go by.
Result<contract::UserResponse> UserServiceImpl::GetUserByEmail(const Context& ctx, std::string_view email) const {
  return ToContract(userProcessor_->GetUserByEmail(ctx, email));
}

Result<contract::UserResponse> UserServiceImpl::GetUserByID(const Context& ctx, const UUID& id) const {
  return ToContract(userProcessor_->GetUserByID(ctx, id));
}

Result<contract::ListUsersResponse> UserServiceImpl::ListUsers(const Context& ctx,
                                                               const contract::ListUsersRequest& req) const {
  // Clamped again here for callers that skip the validator.
  const auto paging = util::ClampPaging(req.Page, req.Limit);
  // The bounded values serve both the query and the pagination block, so a client whose page or
  // limit was changed by the clamp sees the values really used, not the ones it sent.
  const std::int64_t page = paging.page;
  const std::int64_t limit = paging.limit;
  const models::UserListFilters filters{.Role = req.Role, .OutletID = req.OutletID, .IsActive = req.IsActive};
  // The organization travels as its own argument, apart from the optional filters.
  auto list = userProcessor_->ListUsers(ctx, req.OrganizationID, page, limit, filters);
  if (!list) return Fail(list.error());
  contract::ListUsersResponse out;
  out.Users.reserve(list->Users.size());
  for (const auto& u : list->Users) out.Users.push_back(mappers::UserModelResponseToResponse(u));
  out.Pagination = contract::PaginationResponse{
      .total_count = list->Total,
      .page = page,
      .limit = limit,
      .total_pages = std::max<std::int64_t>(1, util::TotalPages(list->Total, limit)),  // no rows: one page
  };
  return out;
}

Result<contract::UserResponse> UserServiceImpl::UpdateUser(const Context& ctx, const models::Caller& caller,
                                                           const UUID& id,
                                                           const contract::UpdateUserRequest& req) const {
  return ToContract(userProcessor_->UpdateUser(ctx, caller, id, mappers::UpdateUserRequestToModel(req)));
}

// There is no id parameter as in UpdateUser; what to change comes from the mapped request alone.
Result<contract::UserResponse> UserServiceImpl::UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                                 const contract::UpdateUserOutletRequest& req) const {
  return ToContract(userProcessor_->UpdateUserOutlet(ctx, caller, mappers::UpdateUserOutletRequestToModel(req)));
}

}  // namespace pos::service
