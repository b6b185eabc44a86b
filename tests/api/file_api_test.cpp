// The file routes over the real service, database and the S3 server that
// scripts/test starts: what lands in the bucket, what the rows hold, and the
// answers of every refusal.
#include <openssl/evp.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <algorithm>
#include <barrier>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "internal/client/file_client.hpp"
#include "internal/client/sigv4.hpp"
#include "internal/util/digest.hpp"
#include "internal/util/strings.hpp"
#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {
namespace {

using namespace std::chrono_literals;

// This is 10485760 bytes, the size that the refusal messages call 10MB. The size test uploads
// exactly this many bytes and then one more.
constexpr std::size_t kTenMiB = 10 * 1024 * 1024;
// Multipart writes this between the parts and WithForm announces it, so the two must use the same
// value. Nothing checks that a part's bytes do not contain it: a test value holding "--" and this
// text after a line break would split its part.
constexpr std::string_view kBoundary = "XyZ-file-boundary";

// A 1x1 PNG.
const std::string& Png() {
  // Built once, on the first call, and handed out by reference afterwards, so the sizes and
  // digests taken from it in different tests agree.
  static const std::string png = [] {
    const unsigned char b[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
        0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is given because the array holds zero bytes. A string made from the pointer alone
    // would end at the first of them.
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
  }();
  return png;
}

// MD5 in lower-case hex. The buffer has room for the longest digest OpenSSL knows; MD5 fills 16
// bytes of it and sets len to 16, so the result has 32 characters. The upload test compares it
// with the store's ETag.
std::string Md5Hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_md5(), nullptr);
  return util::HexLower(std::string_view(reinterpret_cast<const char*>(out), len));
}

// One part of a form, written out by Multipart. An unset file_name and an empty one differ: unset
// leaves the filename parameter out and makes a plain field, while an empty string would still
// write filename="".
struct Part {
  std::string name;
  std::string value;
  std::optional<std::string> file_name;  // a file part when set
  std::string content_type;              // its Content-Type, none when empty
};
Part Field(std::string name, std::string value) { return {std::move(name), std::move(value), std::nullopt, ""}; }
// The part is always named "file", the name the upload route looks for; a form without it is
// answered "http: no such file".
Part File(std::string bytes, std::string file_name, std::string content_type) {
  return {"file", std::move(bytes), std::move(file_name), std::move(content_type)};
}

// Names and values are written as they are, without escaping, so a test decides the exact bytes
// the server's form reader sees. A double quote in a file name would therefore end the parameter
// early. With no parts the result is just the closing boundary line.
std::string Multipart(const std::vector<Part>& parts) {
  std::string body;
  for (const auto& p : parts) {
    body += util::Cat({"--", kBoundary, "\r\nContent-Disposition: form-data; name=\"", p.name, "\""});
    if (p.file_name) body += util::Cat({"; filename=\"", *p.file_name, "\""});
    body += "\r\n";
    if (!p.content_type.empty()) body += util::Cat({"Content-Type: ", p.content_type, "\r\n"});
    body += util::Cat({"\r\n", p.value, "\r\n"});
  }
  return body + util::Cat({"--", kBoundary, "--\r\n"});
}

// The headers come in by value, so adding the Content-Type leaves the caller's own list, often
// auth_, without it for later requests.
Headers WithForm(Headers h) {
  h.emplace_back("Content-Type", util::Cat({"multipart/form-data; boundary=", kBoundary}));
  return h;
}

// The whole body of a refused file request. Tests compare it in full rather than field by field,
// so an extra member in an answer fails them too.
Json Refusal(const std::string& message, const std::string& error) {
  return Json{{"error", error}, {"message", message}, {"success", false}};
}

// Uploads go through the service, while Object, Fetch and StoredKeys ask the store directly, so a
// test can compare what was answered with what is really there. StoredKeys and RecordedKeys both
// return sorted keys without the leading slash; when they are equal, no object lacks a row and no
// row lacks an object.
class FileApiTest : public TwoTenantsTest {
 protected:
  void SetUp() override {
    TwoTenantsTest::SetUp();
    s3_ = TestConfig().S3Config;
  }

  HttpResponse Upload(const std::vector<Part>& parts, const Headers& auth) {
    return Client().Post("/api/v1/files/upload", Multipart(parts), WithForm(auth));
  }
  HttpResponse UploadFile(const std::string& file_name, const std::string& bytes, const Headers& auth,
                          const std::string& file_type = "image", const std::string& content_type = "image/png") {
    return Upload({Field("file_type", file_type), File(bytes, file_name, content_type)}, auth);
  }

  // The object under a stored name, read anonymously from the store by its escaped key.
  HttpResponse Object(std::string_view name) {
    // A stored name starts with "/", so it follows the bucket name without another slash:
    // "/bucket" and "/public/..." make the path. Escaping the name here keeps a "?" or "#" in it
    // part of the key.
    return Store().Get(util::Cat({"/", s3_.BucketName, client::sigv4::UriEncodePath(name)}));
  }
  HttpClient Store() const {
    return HttpClient(static_cast<unsigned short>(std::stoi(s3_.Endpoint.substr(s3_.Endpoint.rfind(':') + 1))));
  }
  // The start of a stored name, leading slash included. With an id of 36 characters it is 8 + 36 +
  // 1 = 45 characters long, and the length tests subtract its size to hit their limits exactly.
  std::string Prefix(const SignedUp& s) const { return "/public/" + s.organization_id + "_"; }

  // The object behind an answered URL as a browser fetches it: the fragment
  // dropped, dot segments resolved, path and query sent as they stand.
  HttpResponse Fetch(const std::string& url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) {
      // This marks the test as failed without leaving it, because a function that returns a value
      // cannot use the fatal assertions. The empty response returned next then fails the caller's
      // own checks as well.
      ADD_FAILURE() << "not a URL: " << url;
      return {};
    }
    // The parse result is a view into the caller's string, and normalizing needs a copy that can
    // be changed.
    boost::urls::url u(*parsed);
    u.normalize_path();
    EXPECT_EQ(util::Cat({u.scheme(), "://", u.encoded_host_and_port()}), s3_.Endpoint) << url;
    // The path ends before any "?" or "#". If the service answered "a#b.png" unescaped, the
    // request would ask for a key ending in "_a" and the test would get the wrong object or none.
    std::string target(u.encoded_path());
    if (u.has_query()) target += util::Cat({"?", u.encoded_query()});
    return Store().Get(target);
  }

  // The keys the bucket holds below a name prefix (without its leading "/").
  std::vector<std::string> StoredKeys(std::string_view prefix) {
    // Keys in the bucket have no leading slash, so the prefix loses its first character. This
    // reads one page of the listing, which for S3 means up to 1000 keys, far more than a test here
    // stores.
    auto list = Store().Get(util::Cat({"/", s3_.BucketName, "?prefix=", client::sigv4::UriEncode(prefix.substr(1), true)}));
    EXPECT_EQ(list.status, 200) << list.body;
    std::vector<std::string> keys;
    // The text between the tags is taken as the XML holds it, with no entities decoded. A key with
    // "&" or "<" would come back in its escaped form and not match its row, so tests that compare
    // the two lists use plain names.
    const std::regex key("<Key>([^<]*)</Key>");
    for (auto it = std::sregex_iterator(list.body.begin(), list.body.end(), key); it != std::sregex_iterator(); ++it) {
      keys.push_back((*it)[1]);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // The keys that the organization's rows name.
  std::vector<std::string> RecordedKeys(const SignedUp& s) {
    // SQL counts characters from 1, so substr(file_name, 2) drops the leading slash to match the
    // keys of StoredKeys. Over no rows string_agg gives NULL, which coalesce turns into an empty
    // string. The names compared this way must not contain the separator "|".
    const std::string list = Scalar("SELECT coalesce(string_agg(substr(file_name, 2), '|' ORDER BY file_name), '') "
                                    "FROM files WHERE organization_id = '" + s.organization_id + "'");
    std::vector<std::string> keys;
    // Without the test for an empty list, an organization with no rows would yield one empty key
    // instead of none. For "a|bc" the loop takes "a" from 0 to 1, then "bc" from 2 to 4, where the
    // failed search is capped at the size; from becomes 5 and ends it.
    for (std::size_t from = 0; !list.empty() && from <= list.size();) {
      const auto to = std::min(list.find('|', from), list.size());
      keys.push_back(list.substr(from, to - from));
      from = to + 1;
    }
    // Sorted again by bytes, as StoredKeys does, since the database may order text by the rules of
    // its collation.
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  config::S3Config s3_;
};

TEST_F(FileApiTest, UploadPutsThePngIntoTheBucketAndRecordsIt) {
  auto res = UploadFile("pixel.png", Png(), auth_);
  ASSERT_EQ(res.status, 201) << res.body;
  const Json body = res.Json();
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"data", "message", "success"}));
  EXPECT_EQ(body["message"], "File uploaded successfully");
  EXPECT_EQ(body["success"], true);
  const Json& f = body["data"];
  // The order of the members is checked along with their names. The list has no "metadata": a file
  // without any is answered without the member.
  EXPECT_EQ(Keys(f), (std::vector<std::string>{"id", "organization_id", "user_id", "file_name", "original_name",
                                               "file_url", "file_size", "mime_type", "file_type", "upload_path",
                                               "is_public", "created_at", "updated_at"}));
  const std::string name = Prefix(mine_) + "pixel.png";
  EXPECT_EQ(f["organization_id"], mine_.organization_id);
  EXPECT_EQ(f["user_id"], mine_.data["admin_user"]["id"]);
  EXPECT_EQ(f["file_name"], name);
  EXPECT_EQ(f["upload_path"], name);
  EXPECT_EQ(f["original_name"], "pixel.png");
  // No slash is added before the name because it brings its own. This plain name needs no
  // escaping, so the URL can be put together from the stored name directly.
  EXPECT_EQ(f["file_url"], s3_.HostURL + s3_.BucketName + name);
  EXPECT_EQ(f["file_size"], Png().size());
  EXPECT_EQ(f["mime_type"], "image/png");
  EXPECT_EQ(f["file_type"], "image");
  EXPECT_EQ(f["is_public"], true);
  EXPECT_EQ(f["created_at"], f["updated_at"]);

  // Anonymously readable at the answered URL, byte for byte.
  const std::string url = f["file_url"];
  // Cutting off the endpoint leaves the path to request, so the public host URL must begin with
  // the endpoint. No authorization is sent with it.
  auto object = Store().Get(url.substr(s3_.Endpoint.size()));
  ASSERT_EQ(object.status, 200);
  EXPECT_EQ(object.body.size(), Png().size());
  EXPECT_EQ(Md5Hex(object.body), Md5Hex(Png()));
  // For an object stored by a simple put, the ETag is its MD5 in hex between double quotes.
  EXPECT_EQ(object.Header("ETag"), "\"" + Md5Hex(Png()) + "\"");
  EXPECT_EQ(object.Header("Content-Type"), "image/png");

  // Joined to text, a boolean prints as "true", whereas a boolean column selected by itself reads
  // as "t". The last value says that the metadata column is NULL, not an empty object.
  EXPECT_EQ(Scalar("SELECT file_name || '|' || file_size || '|' || is_public || '|' || (metadata IS NULL) FROM "
                   "files WHERE id = '" + f["id"].get<std::string>() + "'"),
            name + "|" + std::to_string(Png().size()) + "|true|true");
  // Read back, the row answers as it was answered.
  auto got = Client().Get("/api/v1/files/" + f["id"].get<std::string>(), auth_);
  ASSERT_EQ(got.status, 200) << got.body;
  EXPECT_EQ(got.Json(), (Json{{"data", f}, {"message", "File retrieved successfully"}, {"success", true}}));
}

TEST_F(FileApiTest, SizeLimitIsExactlyTenMiB) {
  // The file itself has exactly the allowed size and the form around it makes the request a little
  // larger, so this also shows that the bound on the whole body leaves room for the boundary lines
  // and the part headers.
  auto res = UploadFile("exact.bin", std::string(kTenMiB, 'a'), auth_, "other", "application/octet-stream");
  ASSERT_EQ(res.status, 201) << res.body.substr(0, 300);
  auto object = Object(res.Json()["data"]["file_name"].get<std::string>());
  EXPECT_EQ(object.status, 200);
  EXPECT_EQ(object.body.size(), kTenMiB);

  // The first case sends 10485761 bytes, one past the limit, and the second a file part that is
  // present but has no content. Both come back as 500 with the service's own reason.
  struct Case {
    std::string name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"one byte more", std::string(kTenMiB + 1, 'a'), "failed to upload file: file size exceeds maximum limit of 10MB"},
      {"empty", "", "failed to upload file: file cannot be empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    res = UploadFile(c.name + ".bin", c.bytes, auth_, "other");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), Refusal("Failed to upload file", c.error));
  }
  // The one row is the file of exactly the limit; the two refusals left none.
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 1);
}

// A raw request on its own connection; everything the server sends until it closes.
std::string RawExchange(unsigned short port, const std::string& bytes) {
  namespace net = boost::asio;
  net::io_context ioc;
  boost::beast::tcp_stream s(ioc);
  s.connect({net::ip::make_address("127.0.0.1"), port});
  s.expires_after(10s);
  net::write(s.socket(), net::buffer(bytes));
  std::string out;
  boost::system::error_code ec;
  char buf[4096];
  // Reads until the server closes, which arrives here as an error code and ends the loop. An
  // answer on a connection kept open would leave this waiting, so it suits requests whose answer
  // ends the connection.
  for (;;) {
    const std::size_t n = s.socket().read_some(net::buffer(buf), ec);
    if (ec) break;
    out.append(buf, n);
  }
  return out;
}

// Bodies past the route's bound are refused without being read, with the
// answer of a file over the limit; the guard still runs first.
TEST_F(FileApiTest, OversizedBodiesAreRefusedUnread) {
  // The head stops before the blank line that ends the headers, so each case can add its own
  // headers first.
  const std::string head = util::Cat({"POST /api/v1/files/upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=", kBoundary, "\r\n"});
  // Takes the value of the first header in auth_, which must therefore be the authorization one.
  const std::string auth = "Authorization: " + auth_.front().second + "\r\n";
  const std::string chunk(1024 * 1024, 'z');
  std::string chunked;
  // Chunk sizes are in hex: 100000 is 1048576, the length of the chunk. Eleven of them carry 11
  // MiB, past the limit although no length was declared up front. The zero chunk ends the body
  // properly, so the size is the one reason to refuse it.
  for (int i = 0; i < 11; ++i) chunked += "100000\r\n" + chunk + "\r\n";
  chunked += "0\r\n\r\n";
  // The cases with a Content-Length send no body at all, so an answer can arrive only if the
  // server decides from the headers. The one without a token declares the same 12 MiB as the first
  // but gets 401, which shows the order of the two checks.
  struct Case {
    std::string name;
    std::string request;
    int status;
  } cases[] = {
      {"declared 12 MiB, waiting for 100-continue",
       head + auth + "Content-Length: 12582912\r\nExpect: 100-continue\r\n\r\n", 500},
      {"declared 40 MiB, far past the bound", head + auth + "Content-Length: 41943040\r\n\r\n", 500},
      {"chunked past the bound", head + auth + "Transfer-Encoding: chunked\r\n\r\n" + chunked, 500},
      {"no token", head + "Content-Length: 12582912\r\n\r\n", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = RawExchange(server_->Port(), c.request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << answer.substr(0, 200);
    // Sending "100 Continue" would invite the client to send the body that is about to be refused.
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos);
    // The rest of the body may still be on its way, and the next request could not be told from
    // it, so the connection cannot be used again.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    if (c.status == 500) {
      const std::string json = answer.substr(answer.find("\r\n\r\n") + 4);
      EXPECT_EQ(Json::parse(json),
                Refusal("Failed to upload file", "failed to upload file: file size exceeds maximum limit of 10MB"));
    }
  }
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 0);
}

// Every name is stored under a key below the prefix; the stored name keeps the
// characters as sent (blanks and control characters removed), and the answered
// URL, escaped as the key is on the wire, serves exactly that object.
TEST_F(FileApiTest, AwkwardNamesStayBelowThePrefix) {
  // Organization A's object, which a crafted name of B's once reached.
  auto secret = UploadFile("secret.png", "A's secret", Bearer(Login(other_.admin_email)), "other", "text/plain");
  ASSERT_EQ(secret.status, 201) << secret.body;
  // Decoded and put after B's prefix, this reads "public/B_x/../../public/A_secret.png". The first
  // ".." removes "B_x" and the second "public", which leaves A's key. With each "%" escaped as
  // "%25" the URL has no dot segments to resolve and names an object of B's own.
  const std::string reach = "x%2F..%2F..%2Fpublic%2F" + other_.organization_id + "_secret.png";
  // Each pair tells which characters are kept. "100%41.png" would be fetched as "100A.png" if its
  // "%" were not escaped. "../../etc/passwd" keeps just its last element, and ".." is harmless
  // behind the prefix because "<id>_.." is an ordinary segment.
  struct Case {
    std::string sent;
    std::string stored;  // after the prefix
  } cases[] = {
      {"my photo.png", "myphoto.png"},
      {"what?.png", "what?.png"},
      {"a#b.png", "a#b.png"},
      {"menu #1.png", "menu#1.png"},
      {"100%41.png", "100%41.png"},
      {"100%25.png", "100%25.png"},
      {"50% off+more.png", "50%off+more.png"},
      {reach, reach},
      {"a%2F..%2Fb.png", "a%2F..%2Fb.png"},
      {"../../etc/passwd", "passwd"},
      {"..", ".."},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.png", "caf\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC.png"},
      {"tab\there.png", "tabhere.png"},
      {"semi;colon&amp=x.png", "semi;colon&amp=x.png"},
      {"back\\slash.png", "back\\slash.png"},
  };
  std::map<std::string, std::string> bytes_of;  // file URL -> the bytes put there
  bytes_of[secret.Json()["data"]["file_url"]] = "A's secret";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    const std::string bytes = "bytes of " + c.sent;
    auto res = UploadFile(c.sent, bytes, auth_, "other", "text/plain");
    ASSERT_EQ(res.status, 201) << res.body;
    const Json f = res.Json()["data"];
    const std::string name = Prefix(mine_) + c.stored;
    EXPECT_EQ(f["file_name"], name);
    const std::string url = f["file_url"];
    // The URL escapes the stored name while the row's file_name keeps it as it is, so the two
    // differ for names with reserved characters.
    EXPECT_EQ(url, s3_.HostURL + s3_.BucketName + client::sigv4::UriEncodePath(name));
    bytes_of[url] = bytes;
    auto object = Fetch(url);
    EXPECT_EQ(object.status, 200);
    EXPECT_EQ(object.body, bytes);
  }
  // A name without reserved characters keeps its URL as it always was.
  EXPECT_EQ(secret.Json()["data"]["file_url"], s3_.HostURL + s3_.BucketName + Prefix(other_) + "secret.png");

  // Every record's URL serves its own object and no other.
  const std::string urls = Scalar("SELECT string_agg(file_url, '|') FROM files");
  std::size_t seen = 0;
  // Splits the joined URLs as RecordedKeys does. Moving from on before the checks keeps the rest
  // of the body free to use url, and seen counts the rows.
  for (std::size_t from = 0; from <= urls.size(); ++seen) {
    const auto to = std::min(urls.find('|', from), urls.size());
    const std::string url = urls.substr(from, to - from);
    from = to + 1;
    SCOPED_TRACE(url);
    // Must come before the lookup: operator[] would add an unknown URL with empty bytes and so
    // change the size compared at the end.
    ASSERT_EQ(bytes_of.count(url), 1u);
    EXPECT_EQ(Fetch(url).body, bytes_of[url]);
  }
  // Equal counts mean that no two uploads share a URL. Had two done so, the map would hold fewer
  // entries than there are rows.
  EXPECT_EQ(seen, bytes_of.size());
}

// What the row would not hold is refused before the put, so no object is left
// without its row. (s3rver keeps each key's last element as a file name with a
// suffix of its own, so the names stored here stay below 234 bytes.)
TEST_F(FileApiTest, LengthsTheRowCannotHoldAreRefusedBeforeThePut) {
  // With a prefix of 45 characters this is 191 letters, and 45 + 191 + 4 for ".png" gives 240. The
  // name fits by itself, but a second upload of it needs "_" and 19 digits more, which makes 260
  // and passes the 255 the row can hold.
  const std::string long_name(240 - Prefix(mine_).size() - 4, 'n');  // a final name of 240 characters
  auto res = UploadFile(long_name + ".png", "first", auth_);
  ASSERT_EQ(res.status, 201) << res.body;
  EXPECT_EQ(res.Json()["data"]["file_name"].get<std::string>().size(), 240u);
  const std::string past(256 - Prefix(mine_).size() - 4, 'p');  // 256 characters
  // The cases reach different limits. The 300 blanks count although the key would be just "a.png"
  // after the prefix. "image/" and 95 letters make 101 characters, one too many for the type.
  struct Case {
    std::string name;
    std::string file_name;
    std::string content_type;
    std::string error;
  } cases[] = {
      {"the time suffix passes 255", long_name + ".png", "image/png", "failed to upload file: file name too long"},
      {"one past 255", past + ".png", "image/png", "failed to upload file: file name too long"},
      {"blanks that the key drops", std::string(300, ' ') + "a.png", "image/png",
       "failed to upload file: file name too long"},
      {"an escaped URL past 500", [] {
         // Each of the 60 characters takes three bytes, and each byte three characters once
         // escaped: 60 * 3 * 3 = 540, past 500 before the host is added. The name itself stays
         // short, 45 + 180 + 4 = 229 bytes, so the URL is what refuses it.
         std::string s;
         for (int i = 0; i < 60; ++i) s += "\xE6\x97\xA5";
         return s + ".png";
       }(),
       "image/png", "failed to upload file: file name too long"},
      {"mime type past 100", "typed.png", "image/" + std::string(95, 'x'), "failed to upload file: mime type too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    res = UploadFile(c.file_name, "refused", auth_, "image", c.content_type);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), Refusal("Failed to upload file", c.error));
  }
  // One letter fewer than the refused type gives exactly 100 characters, which is accepted.
  // Together with the first upload this makes the two rows counted next.
  ASSERT_EQ(UploadFile("typed.png", "typed", auth_, "image", "image/" + std::string(94, 'x')).status, 201);
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 2);
  EXPECT_EQ(StoredKeys(Prefix(mine_)), RecordedKeys(mine_));
}

// An insert that fails after the put takes the object back out of the store.
TEST_F(FileApiTest, AFailedInsertLeavesNoObject) {
  // The trigger fires for one original name alone, so the same test can show an ordinary upload
  // going through beside the refused one.
  ExecSql("CREATE OR REPLACE FUNCTION refuse_file_row() RETURNS trigger LANGUAGE plpgsql AS "
          "$$ BEGIN RAISE EXCEPTION 'row refused by the test'; END $$");
  ExecSql("CREATE TRIGGER refuse_file_row BEFORE INSERT ON files FOR EACH ROW "
          "WHEN (NEW.original_name = 'refused.png') EXECUTE FUNCTION refuse_file_row()");
  // A failed ASSERT returns from the test at once. The destructor still runs then, so the trigger
  // does not stay in the database for the tests that follow. The trigger goes first because it
  // depends on the function.
  struct DropTrigger {
    ~DropTrigger() {
      ExecSql("DROP TRIGGER IF EXISTS refuse_file_row ON files");
      ExecSql("DROP FUNCTION IF EXISTS refuse_file_row()");
    }
  } drop;
  ASSERT_EQ(UploadFile("kept.png", Png(), auth_).status, 201);
  auto res = UploadFile("refused.png", Png(), auth_);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.Json()["message"], "Failed to upload file");
  const std::string error = res.Json()["error"];
  // The layers of the service each put their own words before the error. The start is compared
  // exactly, and the database's text is only searched for, as more may surround it.
  EXPECT_TRUE(error.starts_with("failed to upload file: failed to save file metadata: ")) << error;
  EXPECT_NE(error.find("row refused by the test"), std::string::npos) << error;

  EXPECT_EQ(Object(Prefix(mine_) + "refused.png").status, 404);
  // The object of the earlier upload must still be there: taking back the refused one may not
  // touch its neighbours.
  EXPECT_EQ(StoredKeys(Prefix(mine_)), (std::vector<std::string>{Prefix(mine_).substr(1) + "kept.png"}));
  EXPECT_EQ(StoredKeys(Prefix(mine_)), RecordedKeys(mine_));
}

// Part headers carrying a control character are refused by the form reader:
// nothing of them reaches the store's request, and nothing is put.
TEST_F(FileApiTest, ControlCharactersInPartHeadersAreRefused) {
  // The form is written by hand because Multipart cannot produce broken headers. This part ends
  // just after the boundary line that opens the file part; a case adds its header lines, each
  // ended by CR LF, and the tail starts with the blank line that closes them.
  const std::string head = util::Cat({"--", kBoundary, "\r\nContent-Disposition: form-data; name=\"file_type\"\r\n\r\nimage\r\n--",
                                      kBoundary, "\r\n"});
  const std::string tail = util::Cat({"\r\n", Png(), "\r\n--", kBoundary, "--\r\n"});
  const std::string disposition = "Content-Disposition: form-data; name=\"file\"; filename=\"";
  // The name with a NUL is built with its length, 7, since the literal would otherwise end after
  // "a". In the two filename* cases the request holds just printable text such as "%00"; the
  // control character appears on decoding, so a check of the raw header alone would let it pass.
  struct Case {
    std::string name;
    std::string headers;
  } cases[] = {
      {"bare LF in Content-Type",
       disposition + "a.png\"\r\nContent-Type: image/png\nx-amz-acl: private\nX-Injected: yes\r\n"},
      {"bare CR in Content-Type", disposition + "a.png\"\r\nContent-Type: image/png\rX-Injected: yes\r\n"},
      {"LF in the file name", disposition + "a\nb.png\"\r\nContent-Type: image/png\r\n"},
      {"NUL in the file name", disposition + std::string("a\0b.png", 7) + "\"\r\nContent-Type: image/png\r\n"},
      {"tab in a header name", disposition + "a.png\"\r\nContent\tType: image/png\r\n"},
      {"NUL decoded from filename*", disposition + "a.png\"; filename*=UTF-8''nul%00x.png\r\nContent-Type: image/png\r\n"},
      {"CR LF decoded from filename*",
       disposition + "a.png\"; filename*=UTF-8''a%0D%0AX-Injected:%20yes.png\r\nContent-Type: image/png\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Client().Post("/api/v1/files/upload", head + c.headers + tail, WithForm(auth_));
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.Json(), Refusal("File is required", "malformed MIME header"));
  }
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 0);
  EXPECT_EQ(StoredKeys(Prefix(mine_)), std::vector<std::string>{});
}

// Names and types go to text columns: text that is not UTF-8 (raw or once
// percent-decoded) is refused as the reader refuses a malformed header, before
// the database refused it with its own text.
TEST_F(FileApiTest, TextThatIsNotUtf8IsRefused) {
  const std::string png = Png();
  const std::string file_type = util::Cat({"--", kBoundary, "\r\nContent-Disposition: form-data; name=\"file_type\"\r\n\r\nimage\r\n"});
  // The parameters are put in as given, so a case can use filename or filename*. The file's bytes
  // are a valid image throughout, which leaves the tested text as the one thing wrong with the
  // form.
  auto with_disposition = [&](const std::string& params, const std::string& type) {
    return util::Cat({file_type, "--", kBoundary, "\r\nContent-Disposition: form-data; name=\"file\"", params,
                      "\r\nContent-Type: ", type, "\r\n\r\n", png, "\r\n--", kBoundary, "--\r\n"});
  };
  // A lone 0xE9 is a letter in Latin-1 but in UTF-8 starts a sequence that never comes. The
  // surrogate has the right shape for three bytes, yet UTF-8 forbids that range, so counting
  // continuation bytes would not be enough. Text in a field's value gets an error of its own, as
  // no header is at fault.
  struct Case {
    std::string name;
    std::string body;
    std::string error;
  } cases[] = {
      {"raw file name", with_disposition("; filename=\"caf\xe9.png\"", "image/png"), "malformed MIME header"},
      {"decoded file name", with_disposition("; filename*=UTF-8''%ff.png", "image/png"), "malformed MIME header"},
      {"surrogate in the file name", with_disposition("; filename=\"\xed\xa0\x80.png\"", "image/png"),
       "malformed MIME header"},
      {"content type", with_disposition("; filename=\"a.png\"", "image/\xff"), "malformed MIME header"},
      {"file_type value", Multipart({Field("file_type", "imag\xe9"), File(png, "a.png", "image/png")}),
       "multipart: field value is not valid UTF-8 text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Client().Post("/api/v1/files/upload", c.body, WithForm(auth_));
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.Json(), Refusal("File is required", c.error));
  }
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 0);
  EXPECT_EQ(StoredKeys(Prefix(mine_)), std::vector<std::string>{});
  // UTF-8 names, raw or encoded, are kept.
  auto ok = Client().Post("/api/v1/files/upload", with_disposition("; filename*=UTF-8''caf%C3%A9.png", "image/png"),
                          WithForm(auth_));
  ASSERT_EQ(ok.status, 201) << ok.body;
  EXPECT_EQ(ok.Json()["data"]["original_name"], "caf\xc3\xa9.png");
}

// Types a browser would run or render as a page are stored as downloads; the
// row keeps the type the part gave.
TEST_F(FileApiTest, ScriptCapableTypesAreStoredAsDownloads) {
  // The type "image/png, text/html" begins like an accepted one, so comparing just the start would
  // let it through. An empty claim makes Multipart leave the part's Content-Type out. A parameter
  // such as the charset does not turn plain text into a download.
  struct Case {
    std::string file_name;
    std::string claimed;
    std::string stored_type;
    std::string disposition;
  } cases[] = {
      {"page.html", "text/html", "application/octet-stream", "attachment"},
      {"logo.svg", "image/svg+xml", "application/octet-stream", "attachment"},
      {"app.js", "application/javascript", "application/octet-stream", "attachment"},
      {"odd.bin", "image/png, text/html", "application/octet-stream", "attachment"},
      {"untyped", "", "application/octet-stream", "attachment"},
      {"pixel.png", "image/png", "image/png", ""},
      {"notes.txt", "text/plain; charset=utf-8", "text/plain; charset=utf-8", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed);
    // The same script is sent under each type, "image/png" included. What decides between download
    // and display is therefore the claimed type, not the content or the file's extension.
    const std::string bytes = "<script>alert(document.domain)</script>";
    auto res = UploadFile(c.file_name, bytes, auth_, "image", c.claimed);
    ASSERT_EQ(res.status, 201) << res.body;
    const Json f = res.Json()["data"];
    // The row and the answer keep the claim even where the store was given
    // "application/octet-stream", so the two types can differ for one file.
    EXPECT_EQ(f["mime_type"], c.claimed.empty() ? "application/octet-stream" : c.claimed);
    auto object = Fetch(f["file_url"]);
    EXPECT_EQ(object.status, 200);
    EXPECT_EQ(object.body, bytes);
    EXPECT_EQ(object.Header("Content-Type"), c.stored_type);
    EXPECT_EQ(object.Header("Content-Disposition"), c.disposition);
  }
}

TEST_F(FileApiTest, ASecondUploadOfTheSameNameGetsATimeSuffix) {
  auto first = UploadFile("my photo.png", "one", auth_);
  auto second = UploadFile("my photo.png", "two", auth_);
  auto bare = UploadFile("README", "three", auth_, "document", "");
  auto bare_again = UploadFile("README", "four", auth_, "document", "");
  ASSERT_EQ(first.status, 201);
  ASSERT_EQ(second.status, 201);
  ASSERT_EQ(bare_again.status, 201);
  EXPECT_EQ(first.Json()["data"]["file_name"], Prefix(mine_) + "myphoto.png");
  const std::string again = second.Json()["data"]["file_name"];
  // The suffix is an underscore and 19 digits, put before the extension so that the name keeps its
  // type. "README" has no extension and gets it at the end.
  EXPECT_TRUE(std::regex_match(again, std::regex("/public/" + mine_.organization_id + "_myphoto_[0-9]{19}\\.png")))
      << again;
  const std::string readme = bare_again.Json()["data"]["file_name"];
  EXPECT_TRUE(std::regex_match(readme, std::regex("/public/" + mine_.organization_id + "_README_[0-9]{19}"))) << readme;
  EXPECT_EQ(bare_again.Json()["data"]["mime_type"], "application/octet-stream");
  // The first object still holds its own bytes, so the second upload did not overwrite it.
  EXPECT_EQ(Object(Prefix(mine_) + "myphoto.png").body, "one");
  EXPECT_EQ(Object(again).body, "two");
}

// Uploads of one name that meet, on two instances over one database: each
// claims a final name of its own before its put, so every upload keeps its
// own object and row.
TEST_F(FileApiTest, SameNameUploadsAtOnceKeepEveryFile) {
  auto second = TestServer::ForApp(TestConfig());
  constexpr int kUploads = 8;
  // Sized before the threads start, so each writes an element of its own without a lock. The
  // answers are read after the joins.
  std::vector<HttpResponse> answers(kUploads);
  std::barrier start(kUploads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUploads; ++i) {
    threads.emplace_back([&, i] {
      HttpClient client(i % 2 == 0 ? server_->Port() : second->Port());
      // The health request goes out before the barrier, so that the uploads start together once
      // both servers have shown that they answer.
      const bool connected = client.Get("/health").status == 200;
      start.arrive_and_wait();
      // The failure is acted on after the barrier, not before: a thread that left without arriving
      // would keep the others waiting for good. Its answer stays empty and fails the status check
      // below.
      if (!connected) return;
      answers[i] = client.Post("/api/v1/files/upload",
                               Multipart({Field("file_type", "document"),
                                          File("bytes of upload " + std::to_string(i), "race.txt", "text/plain")}),
                               WithForm(auth_));
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> names, urls;
  for (int i = 0; i < kUploads; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(answers[i].status, 201) << answers[i].body;
    const Json f = answers[i].Json()["data"];
    names.insert(f["file_name"].get<std::string>());
    urls.insert(f["file_url"].get<std::string>());
    EXPECT_EQ(Fetch(f["file_url"]).body, "bytes of upload " + std::to_string(i));
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kUploads));
  EXPECT_EQ(urls.size(), static_cast<std::size_t>(kUploads));
  // Exactly one upload gets the plain name, and the other seven must have been given different
  // ones.
  EXPECT_EQ(names.count(Prefix(mine_) + "race.txt"), 1u);
  EXPECT_EQ(Count("SELECT count(DISTINCT file_name) FROM files"), kUploads);
  EXPECT_EQ(StoredKeys(Prefix(mine_)), RecordedKeys(mine_));
}

// A store that keeps objects as files names each after the key's last segment
// plus a suffix of its own: longer segments are refused before the put, and
// the store goes on serving.
TEST_F(FileApiTest, KeySegmentsStayWithinWhatTheStoreCanName) {
  // The part of the prefix after "/public/" belongs to the key's last segment, so it uses up some
  // of the limit. What is left is the room for the file name with its extension.
  const std::size_t fits = client::kMaxKeySegmentBytes - (Prefix(mine_).size() - std::string("/public/").size());
  const std::string longest(fits - 4, 'k');  // with ".txt" the segment is exactly the limit
  auto res = UploadFile(longest + ".txt", "the longest", auth_, "document", "text/plain");
  ASSERT_EQ(res.status, 201) << res.body;
  EXPECT_EQ(Fetch(res.Json()["data"]["file_url"]).body, "the longest");

  const Json too_long = Refusal("Failed to upload file", "failed to upload file: file name too long");
  // The first name is one byte too long. The next two are 210 bytes each, which with the 45 of the
  // prefix makes exactly 255: the row could hold them, so it is the segment limit that refuses
  // them. The last fitted before, but its name is now taken and the suffix adds 20 bytes.
  for (const std::string& name : {std::string(fits - 3, 'k') + ".txt", std::string(210, 'n'),
                                  std::string(206, 'n') + ".png", longest + ".txt" /* its time suffix passes */}) {
    SCOPED_TRACE(name.size());
    res = UploadFile(name, "refused", auth_, "document", "text/plain");
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), too_long);
  }
  res = UploadFile("after.txt", "served", auth_, "document", "text/plain");
  ASSERT_EQ(res.status, 201) << res.body;
  EXPECT_EQ(Fetch(res.Json()["data"]["file_url"]).body, "served");
  EXPECT_EQ(StoredKeys(Prefix(mine_)), RecordedKeys(mine_));
}

TEST_F(FileApiTest, UploadRefusals) {
  const std::string png = Png();
  // Faults of the form are answered 400, while a file type the service does not accept comes back
  // as 500. An empty file_type counts as a missing one, and the accepted names are case-sensitive,
  // as "IMAGE" shows.
  struct Case {
    std::string name;
    std::string body;
    Headers headers;
    int status;
    Json answer;
  } cases[] = {
      {"no file part", Multipart({Field("file_type", "image")}), WithForm(auth_), 400,
       Refusal("File is required", "http: no such file")},
      {"not a form", "{}", auth_, 400, Refusal("File is required", "request Content-Type isn't multipart/form-data")},
      {"no file_type", Multipart({File(png, "a.png", "image/png")}), WithForm(auth_), 400,
       Refusal("Validation failed",
               "Key: 'UploadFileRequest.FileType' Error:Field validation for 'FileType' failed on the 'required' tag")},
      {"empty file_type", Multipart({Field("file_type", ""), File(png, "a.png", "image/png")}), WithForm(auth_), 400,
       Refusal("Validation failed",
               "Key: 'UploadFileRequest.FileType' Error:Field validation for 'FileType' failed on the 'required' tag")},
      {"pdf", Multipart({Field("file_type", "pdf"), File(png, "a.png", "image/png")}), WithForm(auth_), 500,
       Refusal("Failed to upload file", "failed to upload file: invalid file type: pdf")},
      {"IMAGE", Multipart({Field("file_type", "IMAGE"), File(png, "a.png", "image/png")}), WithForm(auth_), 500,
       Refusal("Failed to upload file", "failed to upload file: invalid file type: IMAGE")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = Client().Post("/api/v1/files/upload", c.body, c.headers);
    EXPECT_EQ(res.status, c.status) << res.body;
    EXPECT_EQ(res.Json(), c.answer);
  }
  // Counted before the cashier is tried, so it speaks for the refused forms above.
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 0);

  // Cashiers and waiters may not upload.
  SeedUser(mine_.organization_id, "cashier", "cashier@example.com");
  EXPECT_EQ(UploadFile("a.png", png, Bearer(Login("cashier@example.com"))).status, 403);
}

TEST_F(FileApiTest, IsPublicFalseIsStoredAsTrue) {
  // The field has no effect whatever it says. Even "yes" does not get the upload refused. Each
  // value goes into the file name too, so no upload needs a time suffix.
  for (const std::string v : {"false", "0", "yes", "true"}) {
    SCOPED_TRACE(v);
    auto res = Upload({Field("file_type", "image"), Field("is_public", v), File(Png(), "p" + v + ".png", "image/png")}, auth_);
    ASSERT_EQ(res.status, 201) << res.body;
    EXPECT_EQ(res.Json()["data"]["is_public"], true);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM files WHERE is_public"), 4);
}

TEST_F(FileApiTest, ReadsAndUpdatesStayInTheCallersOrganization) {
  auto theirs = UploadFile("theirs.png", Png(), Bearer(Login(other_.admin_email)));
  ASSERT_EQ(theirs.status, 201);
  const std::string foreign = theirs.Json()["data"]["id"];
  const std::string missing = "8a5e2c1d-0f3b-4c6a-9e7d-112233445566";
  // Another organization's file and an id that does not exist get the same answer, so a caller
  // cannot learn from it which ids are in use elsewhere.
  for (const auto& id : {foreign, missing}) {
    SCOPED_TRACE(id);
    auto res = Client().Get("/api/v1/files/" + id, auth_);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(), Refusal("Failed to get file", "failed to get file: failed to get file: record not found"));
    res = PutJson("/api/v1/files/" + id, Json{{"is_public", false}}, auth_);
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json(),
              Refusal("Failed to update file", "failed to update file: failed to get file: record not found"));
  }
  // The refused update must not have reached the other organization's row, which still has the
  // value it was uploaded with.
  EXPECT_EQ(Scalar("SELECT is_public FROM files WHERE id = '" + foreign + "'"), "t");

  // This parses as a UUID and is refused later with a message of its own, whereas "42" fails in
  // parsing and gets 400 with the parser's text.
  const std::string nil = "00000000-0000-0000-0000-000000000000";
  EXPECT_EQ(Client().Get("/api/v1/files/" + nil, auth_).Json(), Refusal("Failed to get file", "invalid file ID"));
  EXPECT_EQ(PutJson("/api/v1/files/" + nil, Json::object(), auth_).Json(),
            Refusal("Failed to update file", "invalid file ID"));
  auto bad = Client().Get("/api/v1/files/42", auth_);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.Json(), Refusal("Invalid file ID", "invalid UUID length: 2"));
  bad = PutJson("/api/v1/files/42", Json::object(), auth_);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.Json(), Refusal("Invalid file ID", "invalid UUID length: 2"));
}

TEST_F(FileApiTest, UpdateChangesOnlyWhatItIsGiven) {
  auto up = UploadFile("doc.png", Png(), auth_);
  ASSERT_EQ(up.status, 201);
  const Json original = up.Json()["data"];
  const std::string path = "/api/v1/files/" + original["id"].get<std::string>();

  auto res = PutJson(path, Json::object(), auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  Json expect = original;
  // The time of the change cannot be known beforehand, so it is copied from the answer to compare
  // the rest in full. The check after that makes sure it really moved.
  expect["updated_at"] = res.Json()["data"]["updated_at"];
  EXPECT_EQ(res.Json(), (Json{{"data", expect}, {"message", "File updated successfully"}, {"success", true}}));
  EXPECT_NE(expect["updated_at"], original["updated_at"]);

  res = PutJson(path, Json{{"is_public", false}, {"metadata", {{"zeta", 1}, {"alpha", {{"b", true}, {"a", nullptr}}}}}},
                auth_);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.Json()["data"]["is_public"], false);
  // The members were sent as "zeta" before "alpha" and "b" before "a". They come back in sorted
  // order at both levels, and the null inside is kept.
  EXPECT_EQ(res.Json()["data"]["metadata"].dump(), R"({"alpha":{"a":null,"b":true},"zeta":1})");
  // Counting from 0, the member sits between "is_public" at 10 and the two times, which move back
  // by one when it is there.
  EXPECT_EQ(Keys(res.Json()["data"])[11], "metadata");

  // Null members change nothing; an empty object empties the metadata.
  res = PutJson(path, Json{{"is_public", nullptr}, {"metadata", nullptr}}, auth_);
  EXPECT_EQ(res.Json()["data"]["is_public"], false);
  EXPECT_EQ(res.Json()["data"]["metadata"]["zeta"], 1);
  res = PutJson(path, Json{{"metadata", Json::object()}}, auth_);
  // An emptied metadata is left out of the answer just as one never set, but the row tells them
  // apart: it holds "{}", where a fresh upload has NULL.
  EXPECT_FALSE(res.Json()["data"].contains("metadata"));
  EXPECT_EQ(Scalar("SELECT metadata::text FROM files WHERE id = '" + original["id"].get<std::string>() + "'"), "{}");

  // Columns the update does not name are not written, whatever the row held
  // when it was read.
  ExecSql("UPDATE files SET mime_type = 'changed/elsewhere'");
  res = PutJson(path, Json{{"is_public", true}}, auth_);
  // The SQL above changed the type behind the service's back. The answer must show that value, so
  // it cannot come from a copy kept since the upload.
  EXPECT_EQ(res.Json()["data"]["mime_type"], "changed/elsewhere");

  struct Case {
    std::string body;
    std::string error;
  } refusals[] = {
      {R"({"metadata":"x"})", "json: cannot unmarshal string into field UpdateFileRequest.metadata of type object"},
      {R"({"metadata":[1]})", "json: cannot unmarshal array into field UpdateFileRequest.metadata of type object"},
      {R"({"is_public":"no"})", "json: cannot unmarshal string into field UpdateFileRequest.is_public of type bool"},
      {"", "EOF"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.body);
    // The bodies go out as written, since the last one is empty and no JSON value would produce
    // it.
    res = Client().Put(path, c.body, auth_);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(res.Json(), Refusal("Invalid request body", c.error));
  }
}

TEST_F(FileApiTest, ListsOfTheOrganizationAndOfTheCaller) {
  // Without files the list is an empty array, not null, and there is still one page, although the
  // count and the limit are both 0.
  const Json empty{{"files", Json::array()}, {"total_count", 0}, {"page", 1}, {"limit", 0}, {"total_pages", 1}};
  for (const std::string list : {"organization", "user"}) {
    auto res = Client().Get("/api/v1/files/" + list, auth_);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(res.Json(), (Json{{"data", empty}, {"message", "Files retrieved successfully"}, {"success", true}}));
  }

  SeedUser(mine_.organization_id, "manager", "manager@example.com");
  const Headers manager = Bearer(Login("manager@example.com"));
  ASSERT_EQ(UploadFile("a.png", Png(), auth_).status, 201);
  ASSERT_EQ(UploadFile("b.png", Png(), manager).status, 201);
  ASSERT_EQ(UploadFile("c.png", Png(), Bearer(Login(other_.admin_email))).status, 201);

  // Returns the original names sorted, so the tests do not depend on the order of the list. It
  // also checks that all files come on one page: the limit equals the number of files listed.
  auto names = [&](const std::string& list, const Headers& who) {
    auto res = Client().Get("/api/v1/files/" + list, who);
    EXPECT_EQ(res.status, 200) << res.body;
    const Json d = res.Json()["data"];
    std::vector<std::string> out;
    for (const auto& f : d["files"]) out.push_back(f["original_name"]);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(d["total_count"], out.size());
    EXPECT_EQ(d["limit"], out.size());
    EXPECT_EQ(d["page"], 1);
    EXPECT_EQ(d["total_pages"], 1);
    return out;
  };
  // The manager sees the administrator's file in the organization's list but not in the own one.
  // The file of the other organization, "c.png", is in neither.
  EXPECT_EQ(names("organization", manager), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(names("user", manager), (std::vector<std::string>{"b.png"}));
  EXPECT_EQ(names("user", auth_), (std::vector<std::string>{"a.png"}));
}

// A store that is down, or a client that could not be made: the upload fails at
// the put and leaves no row.
TEST(FileApiStore, UploadsFailAtThePutWithoutAStore) {
  // This test has no fixture to prepare the database, and the count at its end covers the whole
  // table.
  TruncateAll();
  // The first case points at a port taken from FreePort, so the put has no store to connect to. In
  // the second the empty endpoint stops the client from being made at all. The message tells the
  // two apart.
  struct Case {
    std::string name;
    std::string endpoint;
    std::string error_start;
  } cases[] = {
      {"down", "http://127.0.0.1:" + std::to_string(FreePort()),
       "failed to upload file: failed to upload file to storage: put object: "},
      {"none", "", "failed to upload file: failed to upload file to storage: no object store client"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cfg = TestConfig();
    cfg.S3Config.Endpoint = c.endpoint;
    ::testing::internal::CaptureStdout();
    auto srv = TestServer::ForApp(cfg);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Both sides are booleans, so this checks two things: the message appears for the empty
    // endpoint and is absent for the other. In either case the server starts and serves the
    // requests that follow.
    EXPECT_EQ(out.find("Failed to create AWS session:") != std::string::npos, c.endpoint.empty()) << out;
    auto client = srv->Client();
    // The database is emptied once, before the loop, so each case signs up under a name of its
    // own. Otherwise the second would meet the first one's organization and e-mail.
    auto signup = client.Post("/api/v1/organizations", SignUpBody("store-" + c.name).dump());
    ASSERT_EQ(signup.status, 200) << signup.body;
    auto login = client.Post("/api/v1/auth/login",
                             Json{{"email", "admin-store-" + c.name + "@example.com"}, {"password", kPassword}}.dump());
    const Headers auth = Bearer(login.Json()["data"]["token"]);
    auto res = client.Post("/api/v1/files/upload", Multipart({Field("file_type", "image"), File("x", "x.png", "image/png")}),
                           WithForm(auth));
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.Json()["message"], "Failed to upload file");
    EXPECT_TRUE(res.Json()["error"].get<std::string>().starts_with(c.error_start)) << res.body;
  }
  EXPECT_EQ(Count("SELECT count(*) FROM files"), 0);
}

}  // namespace
}  // namespace pos::testing::api
