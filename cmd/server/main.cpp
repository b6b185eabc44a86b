// pos-server: reads infra/<ENV_MODE>.yaml and serves the API until SIGINT/SIGTERM.
#include "config/config.hpp"
#include "internal/app/app.hpp"
#include "internal/logger/logger.hpp"

int main() {
  const auto& cfg = pos::config::LoadConfig();
  if (!cfg) {
    pos::logger::Stderrf(cfg.error().message);
    return 2;
  }
  if (auto refusal = pos::config::ProductionSecretRefusal(pos::config::ModeFromEnv(), *cfg)) {
    pos::logger::Stderrf(*refusal);
    return 2;
  }
  return pos::app::Run(*cfg);
}
