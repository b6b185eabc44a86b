/*
 * Checks the response types from construction to the bytes a client receives. One table of
 * responses and expected statuses serves twice: directly against StatusFor, and through a running
 * server whose routes send the same responses. Bodies are compared as dumped text, not as parsed
 * JSON, so member order and the difference between null and absent both count. Several body shapes
 * are covered, and they differ in exactly those two points.
 */
#include "internal/contract/response.hpp"

#include <gtest/gtest.h>

#include "internal/constants/error_codes.hpp"
#include "internal/router/engine.hpp"
#include "internal/transformer/response_transformer.hpp"
#include "internal/util/response.hpp"
#include "tests/support/test_server.hpp"

namespace pos::contract {
namespace {

// Names come out in iteration order, so comparing the result checks the order of members as well
// as their presence.
std::vector<std::string> Keys(const Json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

// Entity and cause are fixed fillers, since the status depends on the code alone.
Response Failed(std::string code) { return BuildErrorResponse(code, "X::Y", "boom"); }

struct StatusCase {
  const char* name;
  Response response;
  int status;
};

// The position in this list doubles as the route number in the server tests. Codes the map does
// not know, the empty one included, give 500, and so does a failure with no errors, whether its
// list is empty or unset. In "first error decides" the codes 404 and 303 would give 404 and 400;
// the first one wins.
std::vector<StatusCase> StatusCases() {
  return {
      {"success", BuildSuccessResponse(Json{{"id", 1}}), 200},
      {"success without data", BuildSuccessResponse(Json()), 200},
      {"404", Failed("404"), 404},
      {"303", Failed("303"), 400},
      {"304", Failed("304"), 400},
      {"305", Failed("305"), 400},
      {"310", Failed("310"), 400},
      {"900", Failed("900"), 500},
      {"internal_error", Failed("internal_error"), 500},
      {"invalid_request", Failed("invalid_request"), 500},
      {"PAYMENT_METHOD_NOT_FOUND", Failed("PAYMENT_METHOD_NOT_FOUND"), 500},
      {"empty code", Failed(""), 500},
      {"first error decides", BuildErrorResponse({NewResponseError("404", "a", "b"), NewResponseError("303", "c", "d")}),
       404},
      {"failed without errors", BuildErrorResponse(std::vector<ResponseError>{}), 500},
      {"failed, errors unset", Response(false, Json(), std::nullopt), 500},
  };
}

// The codes are the application's own strings, not HTTP numbers: "303" means status 400 here, not
// a redirect.
TEST(HttpErrorMap, CodesToStatuses) {
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("303"), 400);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("304"), 400);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("305"), 400);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("310"), 400);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("404"), 404);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("900"), 500);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("service_unavailable"), 503);
  // "400" looks like a status but is not a known code, so it falls to 500. The next case shows
  // that blanks are not trimmed.
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus("400"), 500);
  EXPECT_EQ(constants::MapErrorCodeToHttpStatus(" 404"), 500);
}

TEST(Response, StatusFollowsSuccessThenTheFirstErrorCode) {
  for (const auto& c : StatusCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(util::StatusFor(c.response), c.status);
  }
}

// The envelope always writes its three members, so missing data appears as null instead of being
// left out.
TEST(Response, SuccessWithoutDataHasNullDataAndNullErrors) {
  const std::string text = BuildSuccessResponse(Json()).ToJson().dump();
  EXPECT_EQ(text, R"({"success":true,"data":null,"errors":null})");
}

TEST(Response, MembersInOrderSuccessDataErrors) {
  Json j = BuildErrorResponse("310", "OrderHandler::GetOrder", "invalid order id").ToJson();
  EXPECT_EQ(Keys(j), (std::vector<std::string>{"success", "data", "errors"}));
  EXPECT_EQ(j.dump(),
            R"({"success":false,"data":null,"errors":[{"code":"310","entity":"OrderHandler::GetOrder","cause":"invalid order id"}]})");
  // The payload has z before a, and must keep that order; a JSON type that sorts its members would
  // fail here.
  Json s = BuildSuccessResponse(Json{{"z", 1}, {"a", 2}}).ToJson();
  EXPECT_EQ(s.dump(), R"({"success":true,"data":{"z":1,"a":2},"errors":null})");
}

// An empty list is written as null, not as [], so a client sees the same text as for a response
// whose errors were never set.
TEST(Response, NoErrorsIsWrittenAsNull) {
  EXPECT_EQ(BuildErrorResponse(std::vector<ResponseError>{}).ToJson().dump(),
            R"({"success":false,"data":null,"errors":null})");
}

// HasErrors looks at the list and not at the success flag: a failed response with an empty list
// answers false. On a success, where errors are written as null, GetErrors still gives an empty
// list that can be read.
TEST(Response, Readers) {
  Response r = BuildErrorResponse({NewResponseError("404", "E", "C")});
  EXPECT_FALSE(r.GetSuccess());
  EXPECT_TRUE(r.GetData().is_null());
  ASSERT_EQ(r.GetErrors().size(), 1u);
  EXPECT_TRUE(r.HasErrors());
  EXPECT_EQ(r.GetErrors()[0].GetCode(), "404");
  EXPECT_EQ(r.GetErrors()[0].GetEntity(), "E");
  EXPECT_EQ(r.GetErrors()[0].GetCause(), "C");
  Response ok = BuildSuccessResponse(Json("x"));
  EXPECT_TRUE(ok.GetSuccess());
  EXPECT_EQ(ok.GetData(), "x");
  EXPECT_FALSE(ok.HasErrors());
  EXPECT_TRUE(ok.GetErrors().empty());
  EXPECT_FALSE(BuildErrorResponse(std::vector<ResponseError>{}).HasErrors());
}

// The parts are joined without escaping. A cause with a colon of its own passes through unchanged,
// so the first text splits at ": " into four pieces, not three. Empty parts keep their separators.
TEST(ResponseError, TextFormIsCodeEntityCause) {
  EXPECT_EQ(NewResponseError("404", "UserHandler::GetUser", "user not found: record not found").Error(),
            "404: UserHandler::GetUser: user not found: record not found");
  EXPECT_EQ(NewResponseError("", "", "").Error(), ": : ");
}

// An empty object and null both count as no details. When present, details goes between message
// and code, not at the end.
TEST(ErrorResponse, DetailsLeftOutWhenEmpty) {
  ErrorResponse e{"Unauthorized", "Invalid token", Json::object(), 401};
  EXPECT_EQ(e.ToJson().dump(), R"({"error":"Unauthorized","message":"Invalid token","code":401})");
  e.details = Json();
  EXPECT_EQ(e.ToJson().dump(), R"({"error":"Unauthorized","message":"Invalid token","code":401})");
  e.details = Json{{"field", "email"}};
  EXPECT_EQ(e.ToJson().dump(),
            R"({"error":"Unauthorized","message":"Invalid token","details":{"field":"email"},"code":401})");
}

// Here null data drops the member altogether, unlike in the envelope, which writes "data":null.
TEST(SuccessResponse, DataLeftOutWhenEmpty) {
  EXPECT_EQ((SuccessResponse{"done", Json()}).ToJson().dump(), R"({"message":"done"})");
  EXPECT_EQ((SuccessResponse{"done", Json{{"id", 1}}}).ToJson().dump(), R"({"message":"done","data":{"id":1}})");
}

// The two paging types hold the same four numbers in different orders: total_count comes first in
// PaginationResponse but third in Pagination. Both are filled by position, so values given in the
// other type's order would compile and land in the wrong members. In the first case, 25 entries at
// 10 a page make 3 pages.
TEST(Paging, MemberOrder) {
  EXPECT_EQ((PaginationResponse{25, 2, 10, 3}).ToJson().dump(),
            R"({"total_count":25,"page":2,"limit":10,"total_pages":3})");
  PaginatedResponse p;
  p.data = Json::array({Json{{"id", 1}}});
  p.pagination = Pagination{1, 10, 1, 1};
  EXPECT_EQ(p.ToJson().dump(),
            R"({"data":[{"id":1}],"pagination":{"page":1,"limit":10,"total_count":1,"total_pages":1}})");
}

// Through a real server: HandleResponse writes the chosen status and the body.
class Served : public ::testing::Test {
 protected:
  // All routes are added before the server is created with the engine.
  void SetUp() override {
    auto engine = std::make_shared<router::Engine>();
    cases_ = StatusCases();
    for (size_t i = 0; i < cases_.size(); ++i) {
      // Each handler captures its own copy of the response, so it does not depend on cases_ while
      // the server runs.
      engine->AddRoute("GET", "/envelope/" + std::to_string(i),
                       {[r = cases_[i].response](router::Context& c) { util::HandleResponse(c, r, "Test::Envelope"); }},
                       router::Execution::Inline);
    }
    engine->AddRoute("GET", "/transformer/success",
                     {[](router::Context& c) {
                       transformer::ResponseTransformer().Success(c, 201, "File uploaded",
                                                                  Json{{"url", "http://x/y"}});
                     }},
                     router::Execution::Inline);
    engine->AddRoute("GET", "/transformer/error",
                     {[](router::Context& c) {
                       // err lives only until the handler returns, and the transformer gets just
                       // its address, so the body has to be built within the call.
                       const Error err("file too large");
                       transformer::ResponseTransformer().Error(c, 400, "Upload failed", &err);
                     }},
                     router::Execution::Inline);
    engine->AddRoute("GET", "/transformer/error-none",
                     {[](router::Context& c) {
                       // A null pointer means there is no underlying error to show; the body then
                       // has no "error" member.
                       transformer::ResponseTransformer().Error(c, 422, "No file", nullptr);
                     }},
                     router::Execution::Inline);
    server_ = std::make_unique<testing::TestServer>(engine);
  }
  // Kept after SetUp so that the test can match route number i with the case it was made from.
  std::vector<StatusCase> cases_;
  std::unique_ptr<testing::TestServer> server_;
};

TEST_F(Served, HandleResponseWritesStatusAndEnvelope) {
  auto client = server_->Client();
  for (size_t i = 0; i < cases_.size(); ++i) {
    SCOPED_TRACE(cases_[i].name);
    auto res = client.Get("/envelope/" + std::to_string(i));
    EXPECT_EQ(res.status, cases_[i].status);
    // The expected body comes from the same ToJson, so this checks that the server delivers it
    // unchanged; the wording itself is pinned by the tests above.
    EXPECT_EQ(res.body, cases_[i].response.ToJson().dump());
  }
}

// These bodies end with success, where the envelope begins with it. The statuses 201, 400 and 422
// are passed by the handlers themselves and not derived from an error code.
TEST_F(Served, TransformerBodiesHaveAlphabeticalMembers) {
  auto client = server_->Client();
  auto ok = client.Get("/transformer/success");
  EXPECT_EQ(ok.status, 201);
  EXPECT_EQ(ok.body, R"({"data":{"url":"http://x/y"},"message":"File uploaded","success":true})");
  auto err = client.Get("/transformer/error");
  EXPECT_EQ(err.status, 400);
  EXPECT_EQ(err.body, R"({"error":"file too large","message":"Upload failed","success":false})");
  auto none = client.Get("/transformer/error-none");
  EXPECT_EQ(none.status, 422);
  EXPECT_EQ(none.body, R"({"message":"No file","success":false})");
}

}  // namespace
}  // namespace pos::contract
