/*
 * Answers the health route with a fixed 200 JSON body after logging one line, without checking any
 * dependency.
 */
#include "internal/handler/health_handler.hpp"

#include "internal/logger/logger.hpp"

namespace pos::handler {

void HealthHandler::HealthCheck(router::Context& c) const {
  logger::NewContextLogger(c.Ctx(), "healthCheck").Infof("Health Check success");
  static const std::string kBody = R"({"status":"Healthy!!"})";
  c.Write(200, kBody);
}

}  // namespace pos::handler
