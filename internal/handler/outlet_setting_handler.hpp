#pragma once
// HTTP side of GET and PUT /outlets/printer-setting/:outlet_id. Failures answer
// ErrorResponse bodies with code 0, successes a SuccessResponse.
#include <memory>

#include "internal/router/http_context.hpp"
#include "internal/service/outlet_setting_service.hpp"

namespace pos::handler {

class OutletSettingHandlerImpl {
 public:
  explicit OutletSettingHandlerImpl(std::shared_ptr<const service::OutletSettingService> service)
      : settingService_(std::move(service)) {}

  void GetPrinterSettings(router::Context& c) const;
  void UpdatePrinterSettings(router::Context& c) const;

 private:
  std::shared_ptr<const service::OutletSettingService> settingService_;
};

std::shared_ptr<OutletSettingHandlerImpl> NewOutletSettingHandler(
    std::shared_ptr<const service::OutletSettingService> service);

}  // namespace pos::handler
