/*
 * Checks the rule language that describes valid records, from single rules up to whole request
 * structs. The table tests send one value through a one-field Rules object and compare the tag of
 * the failing rule, which shows how the same rule reads text, numbers, optionals and vectors
 * differently. Another test makes sure that malformed rule text throws while the rules are being
 * built, before a record is checked. The FieldValidator tests then run complete structs and follow
 * the resulting error into util::formatValidationError, so the tags and parameters produced here
 * must stay in step with that formatter.
 */
#include "internal/validator/field_validator.hpp"

#include <gtest/gtest.h>

#include <boost/uuid/string_generator.hpp>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "internal/util/validation.hpp"

namespace pos::validator {
namespace {

using boost::uuids::uuid;

// A fixed id that is not nil, because a nil uuid in a plain field counts as empty and would fail
// "required".
const uuid kSomeId = boost::uuids::string_generator()("6f1c2a7e-3b4d-4c5e-8f90-a1b2c3d4e5f6");

// Holds one member for each value type the rules are tried on. The initializers give the numbers,
// the bool and the uuid a defined zero value, so a probe can be built and copied before a row sets
// its one member.
struct Probe {
  std::string s;
  int i = 0;
  std::int64_t l = 0;
  double d = 0;
  bool b = false;
  uuid u{};
  std::optional<std::string> os;
  std::optional<int> oi;
  std::optional<double> od;
  std::optional<bool> ob;
  std::optional<uuid> ou;
  std::vector<std::string> vs;
  std::vector<uuid> vu;
  std::vector<int> vi;
};

template <class F>
struct Case {
  const char* rules;
  // Has the exact type of the member. In a table for an optional string, "" therefore becomes a
  // held empty string, while std::nullopt means no value.
  F value;
  const char* want;  // failing tag, "" when the value passes
};

// Runs each row through a one-field Rules object.
template <class F>
void RunTable(F Probe::*member, std::initializer_list<Case<F>> cases) {
  for (const auto& c : cases) {
    Probe p;
    p.*member = c.value;
    // The rule text is parsed in this call, so a row with malformed rules throws here and never
    // reaches Check.
    const auto rules = Rules<Probe>("Probe").Field("X", member, c.rules);
    const auto failures = rules.Check(p);
    // A field reports its first failing rule and then stops, so one field gives zero or one
    // failure.
    ASSERT_LE(failures.size(), 1u);
    EXPECT_EQ(failures.empty() ? "" : failures[0].tag, c.want)
        << "rules \"" << c.rules << "\" value " << ::testing::PrintToString(c.value);
  }
}

// For text, min, max, len, gt, gte, lt and lte compare the number of characters, but eq and ne
// compare the text itself. That is why "gte=3" passes on "abc" and "eq=3" fails. A comma separates
// rules, so a comma inside a parameter is written 0x2C. Without omitempty an empty string still
// goes through the later rules, and "min=3" rejects it.
TEST(Rules, StringFields) {
  RunTable<std::string>(&Probe::s, {
      {"required", "", "required"},
      {"required", "x", ""},
      {"omitempty,min=3", "", ""},
      {"min=3", "", "min"},
      {"min=3", "ab", "min"},
      {"min=3", "h\xc3\xa9llo", ""},                  // "héllo": 5 characters, 6 bytes
      {"max=5", "h\xc3\xa9llo", ""},
      {"max=4", "h\xc3\xa9llo", "max"},
      {"len=2", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", ""},  // two emoji
      {"gt=2", "abc", ""},
      {"gt=3", "abc", "gt"},
      {"gte=3", "abc", ""},
      {"lt=3", "abc", "lt"},
      {"lte=3", "abc", ""},
      {"eq=abc", "abc", ""},                          // strings compare as text
      {"eq=3", "abc", "eq"},
      {"ne=abc", "abc", "ne"},
      {"eq=a0x2Cb", "a,b", ""},                       // escaped comma
      {"oneof=cash card qris", "card", ""},
      {"oneof=cash card qris", "Card", "oneof"},
      {"oneof=cash card qris", "car", "oneof"},
      {"oneof='dine in' takeaway", "dine in", ""},
      {"oneof='dine in' takeaway", "dine", "oneof"},
      {"email", "a.b+c@example.co.id", ""},
      {"email", "a@b", "email"},
      {"required,email", "", "required"},
      {"omitempty,email", "", ""},
      {"uuid", "6f1c2a7e-3b4d-4c5e-8f90-a1b2c3d4e5f6", ""},
      {"uuid", "6F1C2A7E-3B4D-4C5E-8F90-A1B2C3D4E5F6", ""},
      {"uuid", "6f1c2a7e3b4d4c5e8f90a1b2c3d4e5f6", "uuid"},
      {"uuid", "{6f1c2a7e-3b4d-4c5e-8f90-a1b2c3d4e5f6}", "uuid"},
      {"uuid", "6f1c2a7e-3b4d-4c5e-8f90-a1b2c3d4e5fg", "uuid"},
      {"numeric", "42", ""},
      {"numeric", "-1.25", ""},
      {"numeric", "+3", ""},
      {"numeric", "1.", "numeric"},
      {"numeric", ".5", "numeric"},
      {"numeric", "1e3", "numeric"},
      {"numeric", "", "numeric"},
      {"url", "https://example.com/menu?item=1#top", ""},
      {"url", "http://localhost:8080", ""},
      {"url", "HTTPS://EXAMPLE.COM", ""},
      {"url", "ftp://example.com/file", "url"},
      {"url", "example.com", "url"},
      {"url", "/relative/path", "url"},
      {"url", "https:///path", "url"},
      {"url", "http://exa mple.com", "url"},
      {"required,min=2,max=3", "abcd", "max"},        // first failing rule only
  });
}

// Zero is the empty value of a plain number: "required" rejects 0 but accepts -3, and omitempty
// skips the remaining rules on 0. Here len means equal to the value, and oneof compares parsed
// numbers, so "01" matches 1.
TEST(Rules, NumberFields) {
  RunTable<int>(&Probe::i, {
      {"required", 0, "required"},
      {"required", -3, ""},
      {"omitempty,min=1", 0, ""},
      {"min=1", 0, "min"},
      {"required,min=1,max=20", 20, ""},
      {"required,min=1,max=20", 25, "max"},
      {"gt=0", 0, "gt"},
      {"gte=0", 0, ""},
      {"lt=0", -1, ""},
      {"lte=-1", 0, "lte"},
      {"eq=5", 5, ""},
      {"ne=5", 5, "ne"},
      {"len=3", 3, ""},
      {"oneof=1 2 3", 2, ""},
      {"oneof=1 2 3", 4, "oneof"},
      {"oneof=-1 01", 1, ""},                           // numerically, not as text
      {"numeric", 7, ""},
  });
  // Both limits lie outside the 32-bit range, so these rows would go wrong if the parameter or the
  // value were narrowed to int on the way.
  RunTable<std::int64_t>(&Probe::l, {
      {"max=1000000000000", 1'000'000'000'001, "max"},
      {"min=-9000000000", -9'000'000'000, ""},
  });
  RunTable<double>(&Probe::d, {
      {"required", 0.0, "required"},
      {"required", 0.01, ""},
      {"min=0.5", 0.4, "min"},
      {"max=99.99", 100.0, "max"},
      {"gt=0", 0.01, ""},
      {"oneof=0.5 1.5", 1.5, ""},
      {"oneof=0.5 1.5", 1.0, "oneof"},
      {"omitempty,gt=1", 0.0, ""},
  });
}

// False and the nil uuid are the empty values of their types. "required" on a plain bool therefore
// accepts nothing but true, and "omitempty,eq=true" passes on false although "eq=true" alone
// fails.
TEST(Rules, BoolAndUuidFields) {
  RunTable<bool>(&Probe::b, {
      {"required", false, "required"},
      {"required", true, ""},
      {"eq=true", false, "eq"},
      {"ne=true", false, ""},
      {"omitempty,eq=true", false, ""},
  });
  RunTable<uuid>(&Probe::u, {
      {"required", uuid{}, "required"},
      {"required", kSomeId, ""},
      {"omitempty,uuid", uuid{}, ""},
      {"required,uuid", kSomeId, ""},
  });
}

// For an optional, emptiness means that no value is held; the value itself does not matter. A held
// "", 0, false or nil uuid satisfies "required", unlike the same value in a plain field. When
// nothing is held and omitempty is absent, the first rule fails, as "min=3" does on std::nullopt.
TEST(Rules, OptionalFields) {
  RunTable<std::optional<std::string>>(&Probe::os, {
      {"required", std::nullopt, "required"},
      {"required", "", ""},                  // held, even if empty
      {"omitempty,min=3", std::nullopt, ""},
      {"omitempty,min=3", "", "min"},        // later rules see the held value
      {"omitempty,min=3", "ab", "min"},
      {"omitempty,min=3", "abc", ""},
      {"min=3", std::nullopt, "min"},        // nothing to check against
      {"required,email", "x", "email"},
      {"omitempty,oneof=a b", "b", ""},
  });
  // A held 0 is not skipped by omitempty, so "min=1" rejects it. The plain int table expects the
  // same rules to pass on 0.
  RunTable<std::optional<int>>(&Probe::oi, {
      {"required", std::nullopt, "required"},
      {"required,min=0", 0, ""},
      {"omitempty,min=1", 0, "min"},
      {"omitempty,min=1", std::nullopt, ""},
  });
  RunTable<std::optional<double>>(&Probe::od, {
      {"omitempty,gte=0", -0.5, "gte"},
      {"omitempty,gte=0", std::nullopt, ""},
  });
  RunTable<std::optional<bool>>(&Probe::ob, {
      {"required", false, ""},
      {"required", std::nullopt, "required"},
  });
  RunTable<std::optional<uuid>>(&Probe::ou, {
      {"omitempty,uuid", std::nullopt, ""},
      {"required", uuid{}, ""},
      {"required", std::nullopt, "required"},
  });
}

// Size rules, and eq as well, look at the element count and not at the contents. A vector holding
// one empty string passes "required", and "eq=1" passes on {"a"} because it has one element.
TEST(Rules, VectorFieldsUseTheLength) {
  RunTable<std::vector<std::string>>(&Probe::vs, {
      {"required", {}, "required"},
      {"required", {""}, ""},
      {"min=1", {}, "min"},
      {"omitempty,min=2", {}, ""},
      {"omitempty,min=2", {"a"}, "min"},
      {"max=2", {"a", "b", "c"}, "max"},
      {"len=2", {"a", "b"}, ""},
      {"eq=1", {"a"}, ""},
  });
  RunTable<std::vector<uuid>>(&Probe::vu, {
      {"required,max=1", {kSomeId, kSomeId}, "max"},
      {"required", {kSomeId}, ""},
  });
  // The element 5 plays no part: the length is 1, which is not greater than 1, so gt fails.
  RunTable<std::vector<int>>(&Probe::vi, {
      {"required,gt=1", {5}, "gt"},
      {"lte=3", {1, 2, 3}, ""},
  });
}

// Whether a parameter is valid depends on the type of the field: "min=1.5" is refused on an int,
// while the double table uses "min=0.5". Throwing at build time means a typing mistake shows up as
// soon as the rules are created, whatever data arrives later.
TEST(Rules, BadRuleTextThrowsWhenBuilt) {
  struct BadCase {
    const char* what;
    std::function<void(Rules<Probe>&)> build;
  };
  const BadCase cases[] = {
      {"unknown rule", [](auto& r) { r.Field("X", &Probe::s, "requird"); }},
      {"alternatives", [](auto& r) { r.Field("X", &Probe::s, "email|url"); }},
      {"no rules", [](auto& r) { r.Field("X", &Probe::s, ""); }},
      {"empty rule", [](auto& r) { r.Field("X", &Probe::s, "required,,max=3"); }},
      {"missing parameter", [](auto& r) { r.Field("X", &Probe::s, "min"); }},
      {"empty parameter", [](auto& r) { r.Field("X", &Probe::s, "oneof="); }},
      {"parameter on a plain rule", [](auto& r) { r.Field("X", &Probe::s, "required=true"); }},
      {"length not a number", [](auto& r) { r.Field("X", &Probe::s, "max=abc"); }},
      {"negative length", [](auto& r) { r.Field("X", &Probe::s, "min=-1"); }},
      {"trailing blank", [](auto& r) { r.Field("X", &Probe::s, "max=10 "); }},
      {"fraction on an int", [](auto& r) { r.Field("X", &Probe::i, "min=1.5"); }},
      {"word on an int oneof", [](auto& r) { r.Field("X", &Probe::i, "oneof=1 two"); }},
      {"word on a double", [](auto& r) { r.Field("X", &Probe::d, "max=big"); }},
      {"unterminated quote", [](auto& r) { r.Field("X", &Probe::s, "oneof='dine in"); }},
      {"email on an int", [](auto& r) { r.Field("X", &Probe::i, "email"); }},
      {"min on a bool", [](auto& r) { r.Field("X", &Probe::b, "min=1"); }},
      {"oneof on a bool", [](auto& r) { r.Field("X", &Probe::b, "oneof=true false"); }},
      {"eq=yes on a bool", [](auto& r) { r.Field("X", &Probe::b, "eq=yes"); }},
      {"url on a uuid", [](auto& r) { r.Field("X", &Probe::u, "url"); }},
      {"min on a uuid", [](auto& r) { r.Field("X", &Probe::ou, "omitempty,min=1"); }},
      {"oneof on a vector", [](auto& r) { r.Field("X", &Probe::vs, "oneof=a b"); }},
  };
  for (const auto& c : cases) {
    // Each case gets its own object, so a call that throws halfway cannot influence the next one.
    Rules<Probe> rules("Probe");
    EXPECT_THROW(c.build(rules), std::logic_error) << c.what;
  }
  // The exact text matters here, so the exception is caught by hand. The message must quote just
  // the offending rule, "max=abc", and leave out the valid "required" before it, and it must name
  // the record and the field.
  try {
    Rules<Probe>("CreateTableRequest").Field("TableName", &Probe::s, "required,max=abc");
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(),
                 "invalid rule \"max=abc\" on CreateTableRequest.TableName: parameter must be a non-negative integer");
  }
}

// The test tables fill this struct by position, so reordering its members would change or break
// those rows.
struct CreateTableRequest {
  std::string table_name;
  int capacity = 0;
  std::string status;
  std::optional<std::string> notes;
};

// The static local is built once, on the first call, and later calls return a reference to the
// same object. The order of the Field calls is the order in which failures are reported. The names
// given as text, such as "TableName", are the ones that appear in messages, not the member names.
const Rules<CreateTableRequest>& CreateTableRules() {
  static const auto rules =
      Rules<CreateTableRequest>("CreateTableRequest")
          .Field("TableName", &CreateTableRequest::table_name, "required,max=100")
          .Field("Capacity", &CreateTableRequest::capacity, "required,min=1,max=20")
          .Field("Status", &CreateTableRequest::status,
                 "omitempty,oneof=available occupied reserved cleaning maintenance")
          .Field("Notes", &CreateTableRequest::notes, "omitempty,max=5");
  return rules;
}

// With a plain int, a capacity of 0 cannot be told apart from one that was left out, and the
// update rules treat the two alike.
struct UpdateTableRequest {
  std::string status;
  int capacity = 0;
};

// In the first record the empty name fails "required" and 25 exceeds the maximum of 20, while the
// empty status and missing notes are skipped. In the second, capacity 0 stops at "required" and so
// is not reported again for "min=1", "broken" is not in the list, and "too long" has 8 characters
// where 5 are allowed.
TEST(FieldValidator, ReportsEachFailingFieldInDeclarationOrder) {
  struct StructCase {
    CreateTableRequest req;
    std::vector<FieldError> want_fields;
    // The raw message has one line per failing field, with a line break between entries and none
    // after the last.
    const char* want_text;
    const char* want_formatted;
  };
  const StructCase cases[] = {
      {{"", 25, "", std::nullopt},
       {{"TableName", "required", ""}, {"Capacity", "max", "20"}},
       "Key: 'CreateTableRequest.TableName' Error:Field validation for 'TableName' failed on the 'required' tag\n"
       "Key: 'CreateTableRequest.Capacity' Error:Field validation for 'Capacity' failed on the 'max' tag",
       "TableName is required; Capacity must be at most 20"},
      {{"T1", 0, "broken", "too long"},
       {{"Capacity", "required", ""},
        {"Status", "oneof", "available occupied reserved cleaning maintenance"},
        {"Notes", "max", "5"}},
       "Key: 'CreateTableRequest.Capacity' Error:Field validation for 'Capacity' failed on the 'required' tag\n"
       "Key: 'CreateTableRequest.Status' Error:Field validation for 'Status' failed on the 'oneof' tag\n"
       "Key: 'CreateTableRequest.Notes' Error:Field validation for 'Notes' failed on the 'max' tag",
       "Capacity is required; Status must be one of: available occupied reserved cleaning maintenance; "
       "Notes must be at most 5"},
  };
  const FieldValidator v;
  for (const auto& c : cases) {
    const Status st = v.Struct(c.req, CreateTableRules());
    // The error is read after this check because it exists only when validation failed.
    ASSERT_FALSE(st.has_value());
    const Error& err = st.error();
    EXPECT_EQ(err.kind(), ErrorKind::Validation);
    EXPECT_EQ(err.message(), c.want_text);
    // Equal sizes must hold before the loop, which indexes both lists with the same k.
    ASSERT_EQ(err.field_errors().size(), c.want_fields.size());
    for (std::size_t k = 0; k < c.want_fields.size(); ++k) {
      EXPECT_EQ(err.field_errors()[k].field, c.want_fields[k].field);
      EXPECT_EQ(err.field_errors()[k].tag, c.want_fields[k].tag);
      EXPECT_EQ(err.field_errors()[k].param, c.want_fields[k].param);
    }
    // Passing the real error to the formatter shows that the two modules agree on tag names and on
    // the parameter text, including the blank-separated oneof list.
    EXPECT_EQ(util::formatValidationError(err).message(), c.want_formatted);
  }
}

// Capacity uses the same limits as the create rules but starts with omitempty instead of
// "required", so 0 passes here and fails there.
TEST(FieldValidator, OmitemptySkipsZeroCapacity) {
  static const auto rules =
      Rules<UpdateTableRequest>("UpdateTableRequest")
          .Field("Status", &UpdateTableRequest::status,
                 "omitempty,oneof=available occupied reserved cleaning maintenance")
          .Field("Capacity", &UpdateTableRequest::capacity, "omitempty,min=1,max=20");
  const FieldValidator v;

  // Capacity 0 is "not given", so only Status is reported.
  const Status st = v.Struct(UpdateTableRequest{"closed", 0}, rules);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(),
            "Key: 'UpdateTableRequest.Status' Error:Field validation for 'Status' failed on the 'oneof' tag");
  EXPECT_EQ(util::formatValidationError(st.error()).message(),
            "Status must be one of: available occupied reserved cleaning maintenance");

  // Capacity 21 is present and above 20, so both fields are reported. Status comes first because
  // it is declared first in these rules, the reverse of the create rules.
  const Status both = v.Struct(UpdateTableRequest{"closed", 21}, rules);
  ASSERT_FALSE(both.has_value());
  EXPECT_EQ(util::formatValidationError(both.error()).message(),
            "Status must be one of: available occupied reserved cleaning maintenance; Capacity must be at most 20");

  // With both fields empty each rule list is skipped, so an update that changes nothing is valid.
  EXPECT_TRUE(v.Struct(UpdateTableRequest{"", 0}, rules).has_value());
  EXPECT_TRUE(v.Struct(UpdateTableRequest{"cleaning", 4}, rules).has_value());
}

TEST(FieldValidator, ValidRecordPasses) {
  const FieldValidator v;
  EXPECT_TRUE(v.Struct(CreateTableRequest{"Meja 1", 4, "available", "VIP"}, CreateTableRules()).has_value());
  // A name of exactly 100 characters and a capacity of exactly 20 show that the upper limits are
  // inclusive.
  EXPECT_TRUE(v.Struct(CreateTableRequest{std::string(100, 'x'), 20, "", std::nullopt}, CreateTableRules()).has_value());
}

}  // namespace
}  // namespace pos::validator
