/*
 * Lets handlers answer through the abstract Transformer, with ResponseTransformer as the
 * implementation that writes the JSON envelopes; neither holds state.
 */
#pragma once
// The bodies of the file handlers: members in alphabetical order.
#include <string_view>

#include "internal/contract/response.hpp"
#include "internal/router/http_context.hpp"
#include "internal/util/error.hpp"

namespace pos::transformer {

class Transformer {
 public:
  virtual ~Transformer() = default;
  virtual void Success(router::Context& c, int status, std::string_view message, const contract::Json& data) const = 0;
  // err is a pointer because it is optional: pass null when message says enough. It is only read
  // during the call.
  virtual void Error(router::Context& c, int status, std::string_view message, const pos::Error* err) const = 0;
};

class ResponseTransformer final : public Transformer {
 public:
  void Success(router::Context& c, int status, std::string_view message, const contract::Json& data) const override;
  void Error(router::Context& c, int status, std::string_view message, const pos::Error* err) const override;
};

}  // namespace pos::transformer
