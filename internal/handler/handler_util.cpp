#include "internal/handler/handler_util.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/logger/logger.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {

void Refuse(router::Context& c, std::string_view code, std::string cause, std::string_view op) {
  util::HandleResponse(c, contract::BuildErrorResponse(std::string(code), "request", std::move(cause)), op);
}

void Answer(router::Context& c, const contract::Response& res, std::string_view op, std::string_view failure_line) {
  if (!res.GetSuccess()) {
    auto line = logger::FromContext(c.Ctx());
    if (res.HasErrors()) line = line.WithField("error", res.GetErrors().front().Error());
    line.Error(std::string(op) + " -> " + std::string(failure_line));
  }
  util::HandleResponse(c, res, op);
}

std::optional<util::UUID> PathID(router::Context& c, std::string_view op, std::string_view invalid_text,
                                 std::string_view param) {
  auto id = util::ParseUUID(c.Param(param));
  if (!id) {
    logger::FromContext(c.Ctx()).Error(std::string(op) + " -> " + std::string(invalid_text));
    Refuse(c, constants::kCodeInvalidValue, std::string(invalid_text), op);
  }
  return id;
}

}  // namespace pos::handler
