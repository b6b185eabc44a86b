#pragma once
// UUIDs travel as canonical 36-character text.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::util {

using UUID = boost::uuids::uuid;

// Canonical, braced, "urn:uuid:" and 32 bare hex digits are accepted.
std::optional<UUID> ParseUUID(std::string_view text);
UUID ParseUUIDOrNil(std::string_view text);
// Like ParseUUID, with an error text for handlers ("invalid UUID length: 3").
Result<UUID> ParseUUIDStrict(std::string_view text);
std::string ToString(const UUID& id);
UUID NewUUID();  // random, version 4
inline bool IsNil(const UUID& id) { return id.is_nil(); }
inline UUID NilUUID() { return UUID{}; }

}  // namespace pos::util
