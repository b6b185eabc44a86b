// The object-store client: its signatures against independently computed ones
// (the published SigV4 examples and botocore's S3SigV4Auth for our own request
// shape), the request it really puts on the wire, and puts into the S3 server
// that scripts/test starts (which checks no signature itself).
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <unistd.h>

#include <thread>

#include "internal/client/file_client.hpp"
#include "internal/client/sigv4.hpp"
#include "internal/util/digest.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::client {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using sigv4::Request;

Time At(std::string_view rfc3339) { return *ParseRFC3339(rfc3339); }

TEST(SigV4, PublishedS3Examples) {
  const sigv4::Credentials creds{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
  const sigv4::Scope scope{"us-east-1", "s3"};
  struct Case {
    std::string name;
    Request request;
    std::string signature;
  } cases[] = {
      {"GET object with a range",
       {"GET",
        "/test.txt",
        "",
        {{"Host", "examplebucket.s3.amazonaws.com"},
         {"Range", "bytes=0-9"},
         {"x-amz-content-sha256", std::string(sigv4::kEmptyPayloadHash)},
         {"x-amz-date", "20130524T000000Z"}},
        std::string(sigv4::kEmptyPayloadHash)},
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT object with an escaped key",
       {"PUT",
        "/" + sigv4::UriEncodePath("test$file.text"),
        "",
        {{"Host", "examplebucket.s3.amazonaws.com"},
         {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
         {"x-amz-date", "20130524T000000Z"},
         {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
         {"x-amz-content-sha256", util::HexLower(util::Sha256("Welcome to Amazon S3."))}},
        util::HexLower(util::Sha256("Welcome to Amazon S3."))},
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string auth = sigv4::Authorization(c.request, creds, scope, "20130524T000000Z");
    EXPECT_TRUE(auth.ends_with("Signature=" + c.signature)) << auth << "\n" << sigv4::CanonicalRequest(c.request);
    EXPECT_TRUE(auth.starts_with("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "))
        << auth;
  }
}

TEST(SigV4, KeysAreEscapedByteForByte) {
  EXPECT_EQ(sigv4::UriEncodePath("public/a b?c#d%e+f&g=h;i'j\"k\\l.~-_"),
            "public/a%20b%3Fc%23d%25e%2Bf%26g%3Dh%3Bi%27j%22k%5Cl.~-_");
  EXPECT_EQ(sigv4::UriEncodePath("public/caf\xC3\xA9\x01.png"), "public/caf%C3%A9%01.png");
  EXPECT_EQ(sigv4::UriEncode("a/b", true), "a%2Fb");
  EXPECT_EQ(sigv4::AmzDate(At("2024-03-05T01:02:03.987Z")), "20240305T010203Z");
}

FileConfig Config(std::string endpoint, std::string bucket = "pos-assets") {
  FileConfig c;
  c.AccessKeyID = "S3RVER";
  c.AccessKeySecret = "S3RVER";
  c.Endpoint = std::move(endpoint);
  c.BucketName = std::move(bucket);
  c.HostURL = "http://cdn.example.com/";
  return c;
}

// The signature of this exact put, computed with botocore's S3SigV4Auth over the
// same URL, headers and time.
TEST(FileClient, PutIsSignedAsBotocoreSignsIt) {
  auto client = NewFileClient(Config("http://127.0.0.1:4569"));
  ASSERT_TRUE(client);
  const auto put = client->BuildPut("/public/org_my?photo#1%+\xC3\xBC.png", "hello", "image/png",
                                    At("2024-03-05T01:02:03Z"));
  EXPECT_EQ(put.url, "http://127.0.0.1:4569/pos-assets/public/org_my%3Fphoto%231%25%2B%C3%BC.png");
  EXPECT_EQ(put.authorization,
            "AWS4-HMAC-SHA256 Credential=S3RVER/20240305/us-east-1/s3/aws4_request, "
            "SignedHeaders=content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date, "
            "Signature=6d4fd7a42b9b838454446f77a74ead457f24a119ae8629fbb6850fb53948bc24");

  // A type that is put as a download, and the delete that takes an object back.
  const auto html = client->BuildPut("/public/org_my?photo#1%+\xC3\xBC.png", "<script>alert(1)</script>",
                                     "text/html", At("2024-03-05T01:02:03Z"));
  EXPECT_EQ(html.authorization,
            "AWS4-HMAC-SHA256 Credential=S3RVER/20240305/us-east-1/s3/aws4_request, "
            "SignedHeaders=content-disposition;content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date, "
            "Signature=b3c51d39ff3a36a0d2e671ed522a20323abefe26e7d7097b61ea0cc339a3f651");
  const auto del = client->BuildDelete("/public/org_my?photo#1%+\xC3\xBC.png", At("2024-03-05T01:02:03Z"));
  EXPECT_EQ(del.url, put.url);
  EXPECT_EQ(del.authorization,
            "AWS4-HMAC-SHA256 Credential=S3RVER/20240305/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;x-amz-content-sha256;x-amz-date, "
            "Signature=88ffd80543d9e50d0e4e31a93447abdb3ae7895d05562d5372422c35cb3bf97c");
}

// Only types that browsers show inertly keep their type; the rest download.
TEST(FileClient, StoredContentKeepsOnlyInertTypes) {
  const StoredContent download{"application/octet-stream", "attachment"};
  struct Case {
    std::string claimed;
    StoredContent stored;
  } cases[] = {
      {"image/png", {"image/png", ""}},
      {"IMAGE/JPEG", {"IMAGE/JPEG", ""}},
      {"application/pdf", {"application/pdf", ""}},
      {"text/plain; charset=utf-8", {"text/plain; charset=utf-8", ""}},
      {"text/csv;charset=\"utf-8\"", {"text/csv;charset=\"utf-8\"", ""}},
      {"audio/mpeg", {"audio/mpeg", ""}},
      {"video/mp4", {"video/mp4", ""}},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
       {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ""}},
      {"application/zip", {"application/zip", ""}},
      {"text/html", download},
      {"image/svg+xml", download},
      {"text/xml", download},
      {"application/xhtml+xml", download},
      {"application/javascript", download},
      {"text/javascript", download},
      {"application/json", download},
      {"application/octet-stream", download},
      {"", download},
      {"image/png, text/html", download},
      {"image/png\r\nx-amz-acl: private", download},
      {"image/png; a=\"open", download},
      {"image", download},
      {"image/", download},
      {"image/png extra", download},
      {"text/plain;\tcharset=utf-8", download},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed);
    const StoredContent got = StoredContentFor(c.claimed);
    EXPECT_EQ(got.content_type, c.stored.content_type);
    EXPECT_EQ(got.disposition, c.stored.disposition);
  }
}

TEST(FileClient, PublicURLsJoinHostBucketAndName) {
  auto client = NewFileClient(Config("http://127.0.0.1:4569", "media"));
  ASSERT_TRUE(client);
  EXPECT_EQ(client->GetPublicURL(""), "");
  EXPECT_EQ(client->GetPublicURL("/public/x.png"), "http://cdn.example.com/media/public/x.png");
  // Names stay as composed: callers compare them as text.
  EXPECT_EQ(client->GetPublicURL("/public/a?b.png"), "http://cdn.example.com/media/public/a?b.png");
}

TEST(FileClient, UnusableSettingsGiveNoClient) {
  for (const std::string endpoint : {"", "not a url", "ftp://127.0.0.1/", "http://user:pw@127.0.0.1:4569"}) {
    SCOPED_TRACE(endpoint);
    ::testing::internal::CaptureStdout();
    auto client = NewFileClient(Config(endpoint));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(client);
    EXPECT_TRUE(out.starts_with("Failed to create AWS session: ")) << out;
    EXPECT_TRUE(out.ends_with("\n")) << out;
    EXPECT_EQ(out.find("S3RVER"), std::string::npos) << out;
  }
}

// One request read off a loopback socket and answered 200.
class Capture {
 public:
  Capture() : acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this] {
      net::ip::tcp::socket s(ioc_);
      acceptor_.accept(s);
      boost::beast::flat_buffer buf;
      http::request_parser<http::string_body> p;
      p.body_limit(64 * 1024 * 1024);
      http::read(s, buf, p);
      request_ = p.release();
      http::response<http::string_body> res{http::status::ok, 11};
      res.prepare_payload();
      http::write(s, res);
    });
  }
  ~Capture() {
    if (thread_.joinable()) thread_.join();
  }
  unsigned short Port() const { return acceptor_.local_endpoint().port(); }
  const http::request<http::string_body>& Wait() {
    thread_.join();
    return request_;
  }

 private:
  net::io_context ioc_;
  net::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  http::request<http::string_body> request_;
};

std::string SignedHeadersOf(const http::request<http::string_body>& req) {
  const std::string auth(req["Authorization"]);
  const auto sh = auth.find("SignedHeaders="), sg = auth.find(", Signature=");
  if (sh == std::string::npos || sg == std::string::npos) return {};
  return auth.substr(sh + 14, sg - sh - 14);
}

// The Authorization sent is the one computed again from what was sent: every
// signed header is there once, with the value that was signed.
void ExpectSignedAsSent(const http::request<http::string_body>& req) {
  const std::string signed_headers = SignedHeadersOf(req);
  ASSERT_FALSE(signed_headers.empty()) << req["Authorization"];
  Request wire{std::string(req.method_string()), std::string(req.target()), "", {},
               std::string(req["x-amz-content-sha256"])};
  for (std::size_t from = 0; from <= signed_headers.size();) {
    const auto to = std::min(signed_headers.find(';', from), signed_headers.size());
    const std::string h = signed_headers.substr(from, to - from);
    ASSERT_EQ(req.count(h), 1u) << h;
    wire.headers.emplace_back(h, std::string(req[h]));
    from = to + 1;
  }
  EXPECT_EQ(std::string(req["Authorization"]),
            sigv4::Authorization(wire, {"S3RVER", "S3RVER"}, {"us-east-1", "s3"}, std::string(req["x-amz-date"])));
}

// What goes on the wire is what was signed: the path as escaped, every signed
// header with its signed value, the body whose hash was signed, and no header
// that a store would expect to see signed.
TEST(FileClient, TheWireRequestIsTheSignedOne) {
  Capture cap;
  const std::string port = std::to_string(cap.Port());
  auto client = NewFileClient(Config("http://127.0.0.1:" + port));
  ASSERT_TRUE(client);
  const std::string name = "/public/org_../a b?c#d%e+f\xC3\xA9.pdf";
  const std::string body(2 * 1024 * 1024, 'x');  // past curl's 1 MiB threshold for Expect
  appcontext::Context ctx;
  auto url = client->UploadFile(ctx, name, body, "application/pdf");
  const auto& req = cap.Wait();
  ASSERT_TRUE(url) << url.error().message();
  EXPECT_EQ(*url, "http://cdn.example.com/pos-assets/public/org_../a%20b%3Fc%23d%25e%2Bf%C3%A9.pdf");

  EXPECT_EQ(req.method_string(), "PUT");
  EXPECT_EQ(req.target(), "/pos-assets/public/org_../a%20b%3Fc%23d%25e%2Bf%C3%A9.pdf");
  EXPECT_EQ(req.body(), body);
  EXPECT_EQ(req["x-amz-acl"], "public-read");
  EXPECT_EQ(req["Content-Type"], "application/pdf");
  EXPECT_EQ(req["x-amz-content-sha256"], util::HexLower(util::Sha256(body)));
  EXPECT_EQ(req.count("Expect"), 0u);

  EXPECT_EQ(SignedHeadersOf(req), "content-type;host;x-amz-acl;x-amz-content-sha256;x-amz-date");
  ExpectSignedAsSent(req);
}

TEST(FileClient, TheWireDeleteIsTheSignedOne) {
  Capture cap;
  auto client = NewFileClient(Config("http://127.0.0.1:" + std::to_string(cap.Port())));
  ASSERT_TRUE(client);
  appcontext::Context ctx;
  auto st = client->DeleteFile(ctx, "/public/org_a b#1.png");
  const auto& req = cap.Wait();
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(req.method_string(), "DELETE");
  EXPECT_EQ(req.target(), "/pos-assets/public/org_a%20b%231.png");
  EXPECT_EQ(req.body(), "");
  EXPECT_EQ(req["x-amz-content-sha256"], sigv4::kEmptyPayloadHash);
  EXPECT_EQ(SignedHeadersOf(req), "host;x-amz-content-sha256;x-amz-date");
  ExpectSignedAsSent(req);
}

// Against the S3 server of scripts/test: the object lands under the key and
// reads back anonymously; a missing bucket is the store's refusal.
TEST(FileClient, PutsIntoTheStore) {
  auto cfg = Config(testing::RequireEnv("POS_TEST_S3_ENDPOINT"), testing::RequireEnv("POS_TEST_S3_BUCKET"));
  auto client = NewFileClient(cfg);
  ASSERT_TRUE(client);
  appcontext::Context ctx;
  const std::string bytes = "%PDF-1.4 report";
  auto url = client->UploadFile(ctx, "/reports/org/outlet/2024-03-05 daily#1.pdf", bytes, "application/pdf");
  ASSERT_TRUE(url) << url.error().message();

  const auto port = static_cast<unsigned short>(std::stoi(cfg.Endpoint.substr(cfg.Endpoint.rfind(':') + 1)));
  testing::HttpClient anon(port);
  auto got = anon.Get("/" + cfg.BucketName + "/reports/org/outlet/2024-03-05%20daily%231.pdf");
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, bytes);
  EXPECT_EQ(got.Header("Content-Type"), "application/pdf");

  auto missing = NewFileClient(Config(cfg.Endpoint, "no-such-bucket"));
  auto refused = missing->UploadFile(ctx, "/public/x.png", "x", "image/png");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("NoSuchBucket: ")) << refused.error().message();
  EXPECT_TRUE(refused.error().message().ends_with(", status code: 404")) << refused.error().message();

  auto down = NewFileClient(Config("http://127.0.0.1:" + std::to_string(testing::FreePort())));
  auto failed = down->UploadFile(ctx, "/public/x.png", "x", "image/png");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("put object: ")) << failed.error().message();
}

// A delete takes the object back from the store; deleting it again is no failure.
TEST(FileClient, DeletesFromTheStore) {
  auto cfg = Config(testing::RequireEnv("POS_TEST_S3_ENDPOINT"), testing::RequireEnv("POS_TEST_S3_BUCKET"));
  auto client = NewFileClient(cfg);
  ASSERT_TRUE(client);
  appcontext::Context ctx;
  const std::string name = "/public/delete-me " + std::to_string(::getpid()) + "#1.png";
  ASSERT_TRUE(client->UploadFile(ctx, name, "bytes", "image/png"));
  const auto port = static_cast<unsigned short>(std::stoi(cfg.Endpoint.substr(cfg.Endpoint.rfind(':') + 1)));
  testing::HttpClient anon(port);
  const std::string path = "/" + cfg.BucketName + sigv4::UriEncodePath(name);
  ASSERT_EQ(anon.Get(path).status, 200);

  auto st = client->DeleteFile(ctx, name);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(anon.Get(path).status, 404);
  EXPECT_TRUE(client->DeleteFile(ctx, name));

  auto down = NewFileClient(Config("http://127.0.0.1:" + std::to_string(testing::FreePort())));
  auto failed = down->DeleteFile(ctx, name);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message().starts_with("delete object: ")) << failed.error().message();
}

}  // namespace
}  // namespace pos::client
