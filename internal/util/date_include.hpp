#pragma once
// The one way to include Howard Hinnant's date/tz headers in this code base.
//
// Defaults match the date::date-tz CMake target (OS tz database, C locale), so a
// translation unit compiled outside CMake sees the same library layout.
#ifndef USE_OS_TZDB
#define USE_OS_TZDB 1
#endif
#ifndef ONLY_C_LOCALE
#define ONLY_C_LOCALE 1
#endif
#ifndef HAS_STRING_VIEW
#define HAS_STRING_VIEW 1
#endif

// g++ 12 reports a false -Wmaybe-uninitialized inside date::from_stream at -O2
// once date::parse is inlined; it is reported after inlining, so -isystem cannot hide it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <date/date.h>
#include <date/tz.h>
#pragma GCC diagnostic pop
