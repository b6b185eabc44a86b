#include "internal/db/query.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace pos::db {

Param ToParam(double v) { return fmt::format("{}", v); }

Param ToParam(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return v.dump();
}

void Read(const pqxx::field& f, std::string& out) { out = f.is_null() ? std::string() : std::string(f.c_str(), f.size()); }

void Read(const pqxx::field& f, bool& out) {
  out = !f.is_null() && (f.c_str()[0] == 't' || f.c_str()[0] == '1');
}

template <class Int>
static Int ParseInt(const pqxx::field& f) {
  if (f.is_null()) return 0;
  Int v{};
  const char* b = f.c_str();
  auto [p, ec] = std::from_chars(b, b + f.size(), v);
  if (ec != std::errc()) throw std::runtime_error("cannot read integer from \"" + std::string(b) + "\"");
  return v;
}

void Read(const pqxx::field& f, int& out) { out = ParseInt<int>(f); }
void Read(const pqxx::field& f, std::int64_t& out) { out = ParseInt<std::int64_t>(f); }

void Read(const pqxx::field& f, double& out) { out = f.is_null() ? 0.0 : std::strtod(f.c_str(), nullptr); }

void Read(const pqxx::field& f, boost::uuids::uuid& out) {
  out = f.is_null() ? boost::uuids::uuid{} : util::ParseUUIDOrNil(std::string_view(f.c_str(), f.size()));
}

void Read(const pqxx::field& f, Time& out) {
  if (f.is_null()) {
    out = Time{};
    return;
  }
  auto t = ParseDbTimestamp(std::string_view(f.c_str(), f.size()));
  if (!t) throw std::runtime_error(t.error().message());
  out = *t;
}

void Read(const pqxx::field& f, Json& out) {
  if (f.is_null()) {
    out = Json();
    return;
  }
  out = Json::parse(std::string_view(f.c_str(), f.size()));
}

void Read(const pqxx::field& f, JsonMap& out) {
  Read(f, out.value);
  if (out.value.is_null()) out.value = Json::object();
}

}  // namespace pos::db
