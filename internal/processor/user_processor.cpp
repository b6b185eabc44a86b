/*
 * Applies the account rules on top of the user, organization and outlet repositories. Operations
 * on a target account first load it through UserOfCaller, which hides other organizations' users,
 * then apply the self and role checks, and write last. Role refusals are built by Forbidden, so
 * they share one sentinel code with ErrUserForbidden. The lookups without a caller skip the role
 * rules and deal only with whether the user can still be found.
 */
#include "internal/processor/user_processor.hpp"

#include "internal/mappers/user_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"
#include "internal/util/password.hpp"
#include "internal/util/strings.hpp"

namespace pos::processor {
namespace {

using entities::User;

// The second argument is the code shared by all these refusals, including ErrUserForbidden.
// Changing it here changes both sides together; building a refusal without this helper would leave
// the handler unable to recognise it.
Error Forbidden(std::string message) { return Error::Sentinel(std::move(message), "user_forbidden"); }

// Keeps the original failure as the reason behind the prefix, so a database error and a missing
// row both read "user not found" but still differ in what follows.
std::unexpected<Error> UserNotFound(const Error& reason) { return Fail(reason.Wrap("user not found")); }

bool IsStaffRole(std::string_view role) { return role == entities::kRoleCashier || role == entities::kRoleWaiter; }

// Managers look after the floor staff only; admins after the four roles the API
// hands out; a superadmin after everyone.
bool CanManageRole(std::string_view caller_role, std::string_view role) {
  // The checks run from widest to narrowest. A manager gets true for a waiter and false for
  // another manager; a caller with any role not listed here, such as a cashier, falls through to
  // false for every target.
  if (caller_role == entities::kRoleSuperAdmin) return true;
  if (caller_role == entities::kRoleAdmin) return role != entities::kRoleSuperAdmin;
  if (caller_role == entities::kRoleManager) return IsStaffRole(role);
  return false;
}

bool IsSelf(const models::Caller& caller, const User& target) { return caller.UserID == target.ID; }

// A superadmin account is changed by superadmins only, whoever else asks.
Status CheckSuperAdminRow(const models::Caller& caller, const User& target) {
  // Looks only at the two roles, not at who owns the account. ChangePassword uses it alone, and
  // CheckManage uses it as its first step.
  if (target.Role == entities::kRoleSuperAdmin && caller.Role != entities::kRoleSuperAdmin) {
    return Fail(Forbidden("only a superadmin may change a superadmin account"));
  }
  return Ok();
}

// The caller may manage the target account (one's own always passes here; the
// operations refuse the self-changes that are not allowed).
Status CheckManage(const models::Caller& caller, const User& target) {
  // Tested first so that the superadmin refusal wins: a manager aiming at a superadmin is told
  // about the superadmin rule, not about cashiers and waiters.
  if (auto st = CheckSuperAdminRow(caller, target); !st) return st;
  // The self test is what lets a cashier edit their own name although CanManageRole is false for
  // them. Callers that must not allow a self-change therefore need their own IsSelf check.
  if (IsSelf(caller, target) || CanManageRole(caller.Role, target.Role)) return Ok();
  if (caller.Role == entities::kRoleManager)
    return Fail(Forbidden("managers may only manage cashier or waiter accounts"));
  return Fail(Forbidden("insufficient permissions to manage this account"));
}

// Stamps written by hand carry what the column keeps: microseconds.
Time StampNow() { return std::chrono::floor<std::chrono::microseconds>(Now()); }

}  // namespace

// One static instance, built on first use and returned by reference, for comparing errors against.
// The text "forbidden" is just a placeholder for that comparison; real refusals carry their own
// message.
const Error& ErrUserForbidden() {
  static const Error e = Forbidden("forbidden");
  return e;
}

// Used both by the lookup before a write and by the handling of a unique violation after it, so
// the client sees the same text whichever one catches the duplicate. It is a plain error, not a
// Forbidden one.
Error UserEmailTaken(std::string_view email) { return Error(util::Cat({"user with email ", email, " already exists"})); }

std::shared_ptr<UserProcessorImpl> NewUserProcessor(
    std::shared_ptr<const repository::UserRepository> users,
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<UserProcessorImpl>(std::move(users), std::move(organizations), std::move(outlets));
}

// Entry point for the operations that name a target by id. It returns a full copy of the row, and
// later steps judge the role, organization and id from that copy and not from the request.
Result<User> UserProcessorImpl::UserOfCaller(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  auto user = userRepo_->GetByID(ctx, id);
  if (!user) return UserNotFound(user.error());
  // Another organization's user is answered exactly like a missing one.
  if (user->OrganizationID != caller.OrganizationID) return UserNotFound(ErrRecordNotFound());
  return user;
}

// Takes the lookup's Result directly, so a failed lookup passes through here and gets the same
// prefix as a vanished organization. The organization is read just to learn that it exists.
Result<User> UserProcessorImpl::LiveUser(const Context& ctx, Result<User> user) const {
  if (!user) return UserNotFound(user.error());
  // Deleting an organization leaves its users behind; they count as gone.
  if (auto org = organizationRepo_->GetByID(ctx, user->OrganizationID); !org) return UserNotFound(org.error());
  return user;
}

// The organization must be that of the account being written, which is why UpdateUser passes the
// stored user's organization and CreateUser the one in the request.
Status UserProcessorImpl::CheckOutlet(const Context& ctx, const UUID& organization_id, const UUID& outlet_id) const {
  if (auto outlet = OwnedBy(outletRepo_->GetByID(ctx, outlet_id), organization_id, "outlet not found"); !outlet) {
    return Fail(outlet.error());
  }
  return Ok();
}

Result<models::UserResponse> UserProcessorImpl::CreateUser(const Context& ctx, const models::Caller& caller,
                                                           const models::CreateUserRequest& req) const {
  // The role is judged before any repository call, so a refused caller learns nothing about
  // organizations, outlets or e-mail addresses.
  if (!CanManageRole(caller.Role, req.Role)) {
    if (caller.Role == entities::kRoleManager) {
      return Fail(Forbidden("managers may only create cashier or waiter accounts"));
    }
    return Fail(Forbidden("insufficient permissions to create a user with role " + req.Role));
  }
  if (auto org = organizationRepo_->GetByID(ctx, req.OrganizationID); !org) {
    return Fail(org.error().Wrap("organization not found"));
  }
  if (req.OutletID) {
    if (auto st = CheckOutlet(ctx, req.OrganizationID, *req.OutletID); !st) return Fail(st.error());
  }
  // A failed lookup counts as "not taken"; the unique index holds the rule
  // when creations meet.
  if (userRepo_->GetByEmail(ctx, req.Email)) return Fail(UserEmailTaken(req.Email));
  // Hashing comes after the cheaper checks, so a request that fails them does not pay for bcrypt.
  // Only the hash is handed to the mapper as the password to store.
  auto hash = util::HashPassword(req.Password);
  if (!hash) return Fail(hash.error().Wrap("failed to hash password"));
  User user = mappers::UserCreateRequestToEntity(req, std::move(*hash));
  if (auto st = userRepo_->Create(ctx, user); !st) {
    // Two creations with one address can both pass the lookup above; the index then rejects the
    // second insert, and this turns that into the ordinary "already exists" answer.
    if (st.error().is(ErrorKind::UniqueViolation)) return Fail(UserEmailTaken(req.Email));
    return Fail(st.error().Wrap("failed to create user"));
  }
  return mappers::UserEntityToResponse(user);
}

Result<models::UserList> UserProcessorImpl::ListUsers(const Context& ctx, const UUID& organization_id,
                                                      std::int64_t page, std::int64_t limit,
                                                      const models::UserListFilters& filters) const {
  // Checked first so that an unknown organization is an error and not an empty list.
  if (auto org = organizationRepo_->GetByID(ctx, organization_id); !org) {
    return Fail(org.error().Wrap("organization not found"));
  }
  // The organization condition is always present; the others are added only when given. An
  // is_active filter of false is therefore different from none: it is passed on, while an absent
  // one leaves the state out of the conditions.
  db::Filters where{{"organization_id", db::ToParam(organization_id)}};
  if (filters.Role) where.emplace_back("role", db::ToParam(*filters.Role));
  if (filters.OutletID) where.emplace_back("outlet_id", db::ToParam(*filters.OutletID));
  if (filters.IsActive) where.emplace_back("is_active", db::ToParam(*filters.IsActive));
  // The repository takes a row offset, so the page number is converted using the same limit.
  auto rows = userRepo_->List(ctx, where, limit, util::PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to get users"));
  models::UserList out;
  out.Total = rows->total;
  out.Users.reserve(rows->rows.size());
  for (const auto& u : rows->rows) out.Users.push_back(mappers::UserEntityToResponse(u));
  return out;
}

Result<models::UserResponse> UserProcessorImpl::GetUser(const Context& ctx, const models::Caller& caller,
                                                        const UUID& id) const {
  // No role check follows: membership of the same organization is enough to read an account.
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  return mappers::UserEntityToResponse(*user);
}

Result<models::UserResponse> UserProcessorImpl::UpdateUser(const Context& ctx, const models::Caller& caller,
                                                           const UUID& id, const models::UpdateUserRequest& req) const {
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  if (auto st = CheckManage(caller, *user); !st) return Fail(st.error());
  // Sending the role the user already has is not a change, so a form that posts every field back
  // still works on one's own account. For a real change, CheckManage has judged the old role and
  // the test below judges the new one: a manager may turn a cashier into a waiter, but not into a
  // manager.
  if (req.Role && *req.Role != user->Role) {
    if (IsSelf(caller, *user)) return Fail(Forbidden("you cannot change your own role"));
    if (!CanManageRole(caller.Role, *req.Role)) {
      if (caller.Role == entities::kRoleManager) {
        return Fail(Forbidden("managers may only assign the cashier or waiter role"));
      }
      return Fail(Forbidden("insufficient permissions to assign the role " + *req.Role));
    }
  }
  // Only switching oneself off is refused; sending true for one's own account passes.
  if (req.IsActive && !*req.IsActive && IsSelf(caller, *user)) {
    return Fail(Forbidden("you cannot deactivate your own account"));
  }
  if (req.Email && *req.Email != user->Email) {
    auto other = userRepo_->GetByEmail(ctx, *req.Email);
    // A hit on the user's own row is no conflict. A failed lookup also passes, and the unique
    // violation handled after the write remains the backstop.
    if (other && other->ID != user->ID) return Fail(UserEmailTaken(*req.Email));
  }
  if (req.OutletID) {
    if (auto st = CheckOutlet(ctx, user->OrganizationID, *req.OutletID); !st) return Fail(st.error());
  }

  // Only the members given are written, so a concurrent change of any other
  // column (a deactivation, a new password) survives this update.
  db::Filters sets;
  // Each block sets the in-memory user and the column list together. The first feeds the response
  // and the second the database, so a new field needs both or the answer will disagree with what
  // was stored.
  if (req.Name) {
    user->Name = *req.Name;
    sets.emplace_back("name", db::ToParam(user->Name));
  }
  if (req.Email) {
    user->Email = *req.Email;
    sets.emplace_back("email", db::ToParam(user->Email));
  }
  if (req.Role) {
    user->Role = *req.Role;
    sets.emplace_back("role", db::ToParam(user->Role));
  }
  if (req.OutletID) {
    user->OutletID = *req.OutletID;
    sets.emplace_back("outlet_id", db::ToParam(*req.OutletID));
  }
  if (req.IsActive) {
    user->IsActive = *req.IsActive;
    sets.emplace_back("is_active", db::ToParam(user->IsActive));
  }
  if (req.Permissions) {
    user->Permissions.value = *req.Permissions;
    sets.emplace_back("permissions", db::ToParam(user->Permissions));
  }
  user->UpdatedAt = StampNow();
  // Added whatever the request holds, so the list is never empty and a request with no members
  // still moves the timestamp.
  sets.emplace_back("updated_at", db::ToParam(user->UpdatedAt));
  if (auto st = userRepo_->UpdateColumns(ctx, user->ID, sets); !st) {
    // Reached when another account takes the address between the lookup and this write. Without an
    // e-mail in the request, a unique violation is reported as a general update failure.
    if (req.Email && st.error().is(ErrorKind::UniqueViolation)) return Fail(UserEmailTaken(*req.Email));
    return Fail(st.error().Wrap("failed to update user"));
  }
  return mappers::UserEntityToResponse(*user);
}

Status UserProcessorImpl::DeleteUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  // Must be asked separately, because CheckManage accepts the caller's own account.
  if (IsSelf(caller, *user)) return Fail(Forbidden("you cannot delete your own account"));
  if (auto st = CheckManage(caller, *user); !st) return st;
  if (auto st = userRepo_->Delete(ctx, user->ID); !st) return Fail(st.error().Wrap("failed to delete user"));
  return Ok();
}

Status UserProcessorImpl::ActivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  // There is no self check here, unlike in DeactivateUser: activating one's own account is
  // harmless to the rule that nobody may switch themselves off.
  if (auto st = CheckManage(caller, *user); !st) return st;
  if (auto st = userRepo_->UpdateActiveStatus(ctx, user->ID, true); !st) {
    return Fail(st.error().Wrap("failed to activate user"));
  }
  return Ok();
}

Status UserProcessorImpl::DeactivateUser(const Context& ctx, const models::Caller& caller, const UUID& id) const {
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  // Mirrors the refusal in UpdateUser, which can clear the same flag through its own request.
  if (IsSelf(caller, *user)) return Fail(Forbidden("you cannot deactivate your own account"));
  if (auto st = CheckManage(caller, *user); !st) return st;
  if (auto st = userRepo_->UpdateActiveStatus(ctx, user->ID, false); !st) {
    return Fail(st.error().Wrap("failed to deactivate user"));
  }
  return Ok();
}

Status UserProcessorImpl::ChangePassword(const Context& ctx, const models::Caller& caller, const UUID& id,
                                         const models::ChangePasswordRequest& req) const {
  auto user = UserOfCaller(ctx, caller, id);
  if (!user) return Fail(user.error());
  // Uses the superadmin rule and not CheckManage; beyond it, the change rests on knowing the
  // target account's current password.
  if (auto st = CheckSuperAdminRow(caller, *user); !st) return st;
  // The given text is checked against the stored hash before a new one is computed. This is a
  // plain failure, so it does not match ErrUserForbidden.
  if (!util::CheckPassword(req.CurrentPassword, user->PasswordHash)) return Fail("current password is incorrect");
  auto hash = util::HashPassword(req.NewPassword);
  if (!hash) return Fail(hash.error().Wrap("failed to hash new password"));
  if (auto st = userRepo_->UpdatePassword(ctx, user->ID, *hash); !st) {
    return Fail(st.error().Wrap("failed to update password"));
  }
  return Ok();
}

Result<models::UserResponse> UserProcessorImpl::UpdateUserOutlet(const Context& ctx, const models::Caller& caller,
                                                                 const models::UpdateUserOutletRequest& req) const {
  // The target is the caller's own id, so neither UserOfCaller nor a role check is needed.
  auto user = userRepo_->GetByID(ctx, caller.UserID);
  if (!user) return UserNotFound(user.error());
  // A nil id is answered as a missing outlet without asking the repository.
  if (req.OutletID.is_nil()) return Fail(ErrRecordNotFound().Wrap("outlet not found"));
  auto outlet = outletRepo_->GetByID(ctx, req.OutletID);
  if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));
  // Compared with the organization on the stored user row, not the one in the caller data. Unlike
  // CheckOutlet, a foreign outlet gets its own message here instead of "not found".
  if (outlet->OrganizationID != user->OrganizationID) return Fail("outlet does not belong to user's organization");
  user->OutletID = outlet->ID;
  user->UpdatedAt = StampNow();
  // Just these two columns are written, so changes made to the rest of the account in the meantime
  // are kept.
  const db::Filters sets{{"outlet_id", db::ToParam(outlet->ID)}, {"updated_at", db::ToParam(user->UpdatedAt)}};
  if (auto st = userRepo_->UpdateColumns(ctx, user->ID, sets); !st) {
    return Fail(st.error().Wrap("failed to update user outlet"));
  }
  return mappers::UserEntityToResponse(*user);
}

Result<models::UserResponse> UserProcessorImpl::GetUserByID(const Context& ctx, const UUID& id) const {
  // The repository's live lookup is used in place of LiveUser, so there is no separate
  // organization read here as there is in the e-mail lookups.
  auto user = userRepo_->GetLiveByID(ctx, id);
  if (!user) return UserNotFound(user.error());
  return mappers::UserEntityToResponse(*user);
}

Result<models::UserResponse> UserProcessorImpl::GetUserByEmail(const Context& ctx, std::string_view email) const {
  auto user = LiveUser(ctx, userRepo_->GetByEmail(ctx, email));
  if (!user) return Fail(user.error());
  return mappers::UserEntityToResponse(*user);
}

// Same lookup as GetUserByEmail, but it hands back the entity itself, which carries PasswordHash;
// use it where the stored hash is needed and not for building an answer.
Result<User> UserProcessorImpl::GetUserEntityByEmail(const Context& ctx, std::string_view email) const {
  return LiveUser(ctx, userRepo_->GetByEmail(ctx, email));
}

}  // namespace pos::processor
