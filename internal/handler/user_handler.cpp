/*
 * Serves the user routes: accounts are created, listed, read, changed, switched on and off, and
 * given a new outlet or password. A request passes through those of the steps path id, JSON body
 * and validator that its route uses, and each helper writes the refusal itself, signalling by an
 * empty or true return that the method must stop. The service gets a caller built from the request
 * context, except in ListUsers, which puts the organization in its request instead. Service errors
 * are logged and answered as 403 or 500; a success is logged before its body is written.
 */
#include "internal/handler/user_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

using contract::Json;

// Gives the log lines one shape: op GetUser with text "Invalid user ID" becomes
// "UserHandler::GetUser -> Invalid user ID".
std::string Line(std::string_view op, std::string_view text) {
  return "UserHandler::" + std::string(op) + " -> " + std::string(text);
}

// A refused request: the check's message in `error`, its code in details.
void Refuse(router::Context& c, std::string message, std::string_view code) {
  // The status is derived from the code once and used for both the response and the body, so the
  // two agree. Message comes before code in this helper, the reverse of the Refuse called by the
  // outlet, payment method and product handlers.
  const int status = constants::MapErrorCodeToHttpStatus(code);
  const Json details{{"entity", "user_validator"}, {"error_code", code}};
  util::WriteJSON(c, status, contract::ErrorResponse{std::move(message), "", details, status}.ToJson());
}

// A failure below the handler: 500 with its text, or 403 for a role refusal.
void Failed(router::Context& c, const Error& err) {
  // The role refusal is the one error singled out; an error that deserves another status needs its
  // own branch here.
  const int status = err.is(processor::ErrUserForbidden()) ? 403 : 500;
  util::WriteJSON(c, status, contract::ErrorResponse{err.message(), "", Json::object(), status}.ToJson());
}

void Message(router::Context& c, std::string message) {
  util::WriteJSON(c, 200, contract::SuccessResponse{std::move(message), {}}.ToJson());
}

// The :id parameter: a UUID that is not nil, or nullopt after answering 400.
std::optional<util::UUID> PathUserID(router::Context& c, const validator::UserValidator& v, std::string_view op) {
  // Two checks with two answers: text that is not a UUID is refused here with kCodeInvalidValue,
  // while the nil UUID parses and is caught by the validator, whose own code and message are sent.
  auto id = util::ParseUUIDStrict(c.Param("id"));
  if (!id) {
    logger::FromContext(c.Ctx()).WithError(id.error()).Error(Line(op, "Invalid user ID"));
    Refuse(c, "Invalid user ID", constants::kCodeInvalidValue);
    return std::nullopt;
  }
  if (auto f = v.ValidateUserID(*id)) {
    logger::FromContext(c.Ctx()).WithError(Error(f->message)).Error(Line(op, "user ID validation failed"));
    Refuse(c, f->message, f->code);
    return std::nullopt;
  }
  return *id;
}

// Binds the JSON body into R, or answers "Invalid request body" ("303").
template <class R>
std::optional<R> Bind(router::Context& c, std::string_view op) {
  auto body = c.BodyJSON();
  // A body that cannot be read as JSON and JSON that does not fit R are folded into one result, so
  // a single branch logs the cause and the client sees the same fixed message for both.
  auto req = body ? R::FromJson(*body) : Result<R>(std::unexpected(body.error()));
  if (!req) {
    logger::FromContext(c.Ctx()).WithError(req.error()).Error(Line(op, "request binding failed"));
    Refuse(c, "Invalid request body", constants::kCodeMissingValue);
    return std::nullopt;
  }
  return std::move(*req);
}

// Turns a validator's optional failure into a stop signal: true means the response has been
// written and the method must return, false that nothing was sent.
bool Refused(router::Context& c, const std::optional<validator::UserCheckFailure>& f, std::string_view op) {
  if (!f) return false;
  logger::FromContext(c.Ctx()).WithError(Error(f->message)).Error(Line(op, "request validation failed"));
  Refuse(c, f->message, f->code);
  return true;
}

// Only logs. Callers follow it with Failed, which writes the response; leaving out either one
// loses the log entry or the answer.
void LogFailure(router::Context& c, std::string_view op, std::string_view text, const Error& err) {
  logger::FromContext(c.Ctx()).WithError(err).Error(Line(op, text));
}

// Accepts exactly these twelve spellings. Anything else, such as "yes", "tRUE" or an empty string,
// gives nullopt, so in ListUsers is_active=yes leaves IsActive empty instead of being refused at
// this step.
std::optional<bool> Boolean(std::string_view t) {
  if (t == "1" || t == "t" || t == "T" || t == "TRUE" || t == "true" || t == "True") return true;
  if (t == "0" || t == "f" || t == "F" || t == "FALSE" || t == "false" || t == "False") return false;
  return std::nullopt;
}

// Renders a JSON value as log text: {"b":1,"a":"x"} becomes map[a:x b:1]. Null and an empty object
// both give map[]; arrays, numbers and bare strings are dumped as JSON. Strings directly inside
// the object lose their quotes, deeper ones keep them.
std::string DescribeJson(const Json& v) {
  if (v.is_null()) return "map[]";
  if (!v.is_object()) return v.dump();
  // Keys in byte order, as maps print.
  const nlohmann::json sorted = nlohmann::json::parse(v.dump());
  std::string out = "map[";
  bool first = true;
  for (const auto& [k, val] : sorted.items()) {
    if (!first) out += ' ';
    first = false;
    out += k + ":" + (val.is_string() ? val.get<std::string>() : val.dump());
  }
  return out + "]";
}

}  // namespace

// One-line text of a user for the success logs. OutletID is tested before it is dereferenced, and
// a user without an outlet is shown with a nil marker. A field added to UserResponse does not
// appear until it is added here.
std::string DescribeUser(const contract::UserResponse& u) {
  return "{ID:" + util::ToString(u.ID) + " OrganizationID:" + util::ToString(u.OrganizationID) +
         " OutletID:" + (u.OutletID ? util::ToString(*u.OutletID) : "<nil>") + " Name:" + u.Name + " Email:" + u.Email +
         " Role:" + u.Role + " Permissions:" + DescribeJson(u.Permissions) +
         " IsActive:" + (u.IsActive ? "true" : "false") + " CreatedAt:" + FormatRFC3339(u.CreatedAt) +
         " UpdatedAt:" + FormatRFC3339(u.UpdatedAt) + "}";
}

std::string DescribeUserList(const contract::ListUsersResponse& l) {
  std::string users;
  for (const auto& u : l.Users) {
    // An empty buffer marks the first user, which works because DescribeUser's text starts with a
    // brace and so is never empty.
    if (!users.empty()) users += ' ';
    users += DescribeUser(u);
  }
  const auto& p = l.Pagination;
  return "{Users:[" + users + "] Pagination:{TotalCount:" + std::to_string(p.total_count) +
         " Page:" + std::to_string(p.page) + " Limit:" + std::to_string(p.limit) +
         " TotalPages:" + std::to_string(p.total_pages) + "}}";
}

// The methods below use both pointers without testing them, so neither may be null.
std::shared_ptr<UserHandler> NewUserHandler(std::shared_ptr<const service::UserService> service,
                                            std::shared_ptr<const validator::UserValidator> validator) {
  return std::make_shared<UserHandler>(std::move(service), std::move(validator));
}

void UserHandler::CreateUser(router::Context& c) const {
  static constexpr std::string_view kOp = "CreateUser";
  auto req = Bind<contract::CreateUserRequest>(c, kOp);
  if (!req) return;
  const auto info = appcontext::FromGinContext(c.Ctx());
  // Users are created in the caller's organization, whatever the body names.
  req->OrganizationID = info.OrganizationID;
  // Checked after the organization is replaced, so the validator sees the caller's organization
  // and not the body's.
  if (Refused(c, userValidator_->ValidateCreateUserRequest(&*req), kOp)) return;
  auto user = userService_->CreateUser(c.Ctx(), service::CallerFrom(info), *req);
  if (!user) {
    LogFailure(c, kOp, "Failed to create user from service", user.error());
    Failed(c, user.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully created user = " + DescribeUser(*user)));
  util::WriteJSON(c, 201, user->ToJson());
}

void UserHandler::ListUsers(router::Context& c) const {
  static constexpr std::string_view kOp = "ListUsers";
  // Runs before any value is read, since some of the lines below let unusable values fall away
  // without telling the client.
  if (auto st = router::CheckQueryText(c); !st) {
    logger::FromContext(c.Ctx()).WithError(st.error()).Error(Line(kOp, "request validation failed"));
    return Refuse(c, st.error().message(), constants::kCodeInvalidValue);
  }
  contract::ListUsersRequest req;
  // The fallbacks for page and limit are the request type's own initial values, so a new default
  // belongs in that type and not here.
  req.Page = router::QueryIntOr(c, "page", req.Page);
  req.Limit = router::QueryIntOr(c, "limit", req.Limit);
  if (auto v = c.Query("role"); v && !v->empty()) req.Role = std::move(*v);
  if (auto v = c.Query("outlet_id")) req.OutletID = util::ParseUUID(*v);
  if (auto v = c.Query("is_active")) req.IsActive = Boolean(*v);
  if (Refused(c, userValidator_->ValidateListUsersRequest(&req), kOp)) return;
  // Filled in after the validator has had its pointer to req, so the value the service reads is
  // the caller's organization. ListUsers takes no caller argument, which makes this field the only
  // thing here that says whose users are meant.
  req.OrganizationID = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  auto list = userService_->ListUsers(c.Ctx(), req);
  if (!list) {
    LogFailure(c, kOp, "Failed to list users from service", list.error());
    Failed(c, list.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully listed users = " + DescribeUserList(*list)));
  // The list is the one result sent through BuildSuccessResponse; single users are written as
  // plain objects. The operation name is spelled out because kOp lacks the class prefix that Line
  // adds.
  util::HandleResponse(c, contract::BuildSuccessResponse(list->ToJson()), "UserHandler::ListUsers");
}

void UserHandler::GetUser(router::Context& c) const {
  static constexpr std::string_view kOp = "GetUser";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  auto user = userService_->GetUser(c.Ctx(), caller, *id);
  if (!user) {
    LogFailure(c, kOp, "Failed to get user from service", user.error());
    Failed(c, user.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully retrieved user = " + DescribeUser(*user)));
  util::WriteJSON(c, 200, user->ToJson());
}

void UserHandler::UpdateUser(router::Context& c) const {
  static constexpr std::string_view kOp = "UpdateUser";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  auto req = Bind<contract::UpdateUserRequest>(c, kOp);
  if (!req) return;
  if (Refused(c, userValidator_->ValidateUpdateUserRequest(&*req), kOp)) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  auto user = userService_->UpdateUser(c.Ctx(), caller, *id, *req);
  if (!user) {
    LogFailure(c, kOp, "Failed to update user from service", user.error());
    Failed(c, user.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully updated user = " + DescribeUser(*user)));
  util::WriteJSON(c, 200, user->ToJson());
}

void UserHandler::DeleteUser(router::Context& c) const {
  static constexpr std::string_view kOp = "DeleteUser";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  // Deleting returns only a status, so there is no user to describe or send back and a fixed
  // message is answered. ActivateUser, DeactivateUser and ChangePassword work the same way.
  if (auto st = userService_->DeleteUser(c.Ctx(), caller, *id); !st) {
    LogFailure(c, kOp, "Failed to delete user from service", st.error());
    Failed(c, st.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully deleted user"));
  Message(c, "User deleted successfully");
}

void UserHandler::ActivateUser(router::Context& c) const {
  static constexpr std::string_view kOp = "ActivateUser";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  if (auto st = userService_->ActivateUser(c.Ctx(), caller, *id); !st) {
    LogFailure(c, kOp, "Failed to activate user from service", st.error());
    Failed(c, st.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully activated user"));
  Message(c, "User activated successfully");
}

void UserHandler::DeactivateUser(router::Context& c) const {
  static constexpr std::string_view kOp = "DeactivateUser";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  if (auto st = userService_->DeactivateUser(c.Ctx(), caller, *id); !st) {
    LogFailure(c, kOp, "Failed to deactivate user from service", st.error());
    Failed(c, st.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully deactivated user with ID: " + util::ToString(*id)));
  Message(c, "User deactivated successfully");
}

void UserHandler::UpdateUserOutlet(router::Context& c) const {
  static constexpr std::string_view kOp = "UpdateUserOutlet";
  // No id is taken from the path in this route; apart from the context, the service gets just the
  // caller and the body.
  auto req = Bind<contract::UpdateUserOutletRequest>(c, kOp);
  if (!req) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  auto user = userService_->UpdateUserOutlet(c.Ctx(), caller, *req);
  if (!user) {
    LogFailure(c, kOp, "Failed to update user outlet from service", user.error());
    Failed(c, user.error());
    return;
  }
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully updated user outlet = " + DescribeUser(*user)));
  util::WriteJSON(c, 200, user->ToJson());
}

void UserHandler::ChangePassword(router::Context& c) const {
  static constexpr std::string_view kOp = "ChangePassword";
  auto id = PathUserID(c, *userValidator_, kOp);
  if (!id) return;
  auto req = Bind<contract::ChangePasswordRequest>(c, kOp);
  if (!req) return;
  if (Refused(c, userValidator_->ValidateChangePasswordRequest(&*req), kOp)) return;
  const auto caller = service::CallerFrom(appcontext::FromGinContext(c.Ctx()));
  if (auto st = userService_->ChangePassword(c.Ctx(), caller, *id, *req); !st) {
    LogFailure(c, kOp, "Failed to change password from service", st.error());
    Failed(c, st.error());
    return;
  }
  // The log line is fixed text with nothing taken from req; keep the password request out of it.
  logger::FromContext(c.Ctx()).Info(Line(kOp, "Successfully changed password"));
  Message(c, "Password changed successfully");
}

}  // namespace pos::handler
