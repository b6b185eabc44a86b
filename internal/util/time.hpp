#pragma once
// Instants are UTC nanoseconds everywhere inside the server. Text forms:
//  - RFC 3339 for JSON (UTC, or the process's local zone for display),
//  - PostgreSQL `timestamp` text for the database: the column holds the UTC wall
//    clock whatever the session time zone, so reads and writes never depend on it.
#include <chrono>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos {

using Time = std::chrono::sys_time<std::chrono::nanoseconds>;

Time Now();

// "2024-03-04T17:00:00Z"; a non-zero fraction is written with trailing zeros
// trimmed ("...00.123Z", "...00.000000001Z").
std::string FormatRFC3339(Time t);

// The same instant in the process's local zone (TZ, else /etc/localtime), with a
// numeric offset, or "Z" when the offset there is zero. TZ is read on every call.
std::string FormatRFC3339Local(Time t);

// As FormatRFC3339Local, in a named tz database zone ("Asia/Jakarta").
Result<std::string> FormatRFC3339InZone(Time t, std::string_view zone_name);

// The calendar year and month (1 to 12) of the instant in the process's local zone.
struct YearMonth {
  int year = 0;
  int month = 0;
};
YearMonth LocalYearMonth(Time t);

// Name of the zone FormatRFC3339Local writes in ("Etc/UTC" when nothing is set).
std::string LocalZoneName();

// "YYYY-MM-DDTHH:MM:SS[.f{1,9}](Z|+hh:mm|-hh:mm)".
Result<Time> ParseRFC3339(std::string_view text);

// UTC wall clock as "YYYY-MM-DD HH:MM:SS.ffffff" (microseconds, truncated).
std::string FormatDbTimestamp(Time t);

// PostgreSQL output text: "YYYY-MM-DD HH:MM:SS[.f{1,6}]" optionally followed by an
// offset "+07", "+05:30" or "-03:00:00" (timestamptz). Without an offset it is UTC.
Result<Time> ParseDbTimestamp(std::string_view text);

}  // namespace pos
