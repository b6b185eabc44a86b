/*
 * Stores and deletes objects over HTTP with libcurl, signing each request with Signature Version
 * 4. NewFileClient checks the endpoint once and splits it into the parts the client keeps. An
 * upload or delete then has build turn a name into a URL, headers and an Authorization value, and
 * Send carries exactly that over the wire. The signed path, headers and body hash must match what
 * is sent, so code between signing and sending must not alter them. The client's fields are set in
 * its constructor and only read by its const methods.
 */
#include "internal/client/file_client.hpp"

#include <boost/url/parse.hpp>
#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <optional>

#include "internal/util/digest.hpp"
#include "internal/util/strings.hpp"
#include "internal/util/text.hpp"

namespace pos::client {
namespace {

constexpr std::size_t kMaxAnswer = 64 * 1024;  // error documents are small; never hold more

// The full len is returned even when bytes are dropped, because curl treats a smaller count as a
// write error and aborts the transfer. With 65000 bytes held and 1000 arriving, 536 are kept and
// 1000 is returned.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  const std::size_t len = size * n;
  if (out->size() < kMaxAnswer) out->append(data, std::min(len, kMaxAnswer - out->size()));
  return len;
}

// The text of one element of an S3 error document ("" when absent).
std::string XmlElement(std::string_view doc, std::string_view name) {
  // Matches the bare tag only, so an element with attributes counts as absent. The first
  // occurrence wins and entities are left undecoded.
  const std::string open = util::Cat({"<", name, ">"}), close = util::Cat({"</", name, ">"});
  const auto from = doc.find(open);
  if (from == std::string_view::npos) return {};
  const auto start = from + open.size();
  const auto to = doc.find(close, start);
  if (to == std::string_view::npos) return {};
  return std::string(doc.substr(start, to - start));
}

// A 403 with code AccessDenied and message "Access Denied" reads "AccessDenied: Access Denied,
// status code: 403"; a 502 with no XML reads "UnexpectedStatus, status code: 502".
Error StoreRefusal(long status, std::string_view answer) {
  std::string code = XmlElement(answer, "Code"), message = XmlElement(answer, "Message");
  if (code.empty()) code = "UnexpectedStatus";
  std::string text = code;
  if (!message.empty()) text += ": " + message;
  return Error(text + ", status code: " + std::to_string(status));
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// One signed request with its body (none for a DELETE); a status outside 2xx
// is the store's refusal.
Status Send(const ObjectRequest& req, std::optional<std::string_view> body, std::string_view what) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return Fail(util::Cat({what, ": cannot start a transfer"}));
  std::unique_ptr<curl_slist, CurlFree> headers;
  auto add = [&](const std::string& line) {
    // For a list that is not empty, curl_slist_append returns the same head. Ownership is
    // therefore released before reset; otherwise reset would free the list it had just taken.
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next) {
      (void)headers.release();
      headers.reset(next);
    }
  };
  for (const auto& [k, v] : req.signed_request.headers) add(k + ": " + v);
  add("Authorization: " + req.authorization);
  // A header name with nothing after the colon tells curl to leave that header out.
  add("Expect:");  // the body goes at once; nothing unsigned is added by curl but Content-Length

  std::string answer;
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the path goes exactly as signed
  // Setting POSTFIELDS makes curl prepare a POST; this replaces only the verb, giving PUT with a
  // body and DELETE without one.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.signed_request.method.c_str());
  if (body) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    // The size is given explicitly since the bytes may contain zeros and need no terminator. curl
    // does not copy them, so body must stay valid until the transfer ends.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps curl from using signals for timeouts, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  // A store that stops answering must not hold a worker for ever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Under 1 byte per second for 60 seconds ends the transfer. There is no total time limit, so a
  // large upload may run as long as it keeps moving.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);

  const CURLcode rc = curl_easy_perform(c);
  // Covers transport failures only: an HTTP 404 still gives CURLE_OK, hence the status check
  // below. errbuf is preferred as it is usually more specific than the generic text.
  if (rc != CURLE_OK) {
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return Fail(util::Cat({what, ": ", why}));
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed, so a 3xx also ends up here as a refusal.
  if (status < 200 || status > 299) return Fail(StoreRefusal(status, answer));
  return Ok();
}

// RFC 9110 token characters.
bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Consumes a token at the front of s; false when none is there.
bool TakeToken(std::string_view& s, std::string_view& token) {
  std::size_t n = 0;
  while (n < s.size() && IsTokenChar(s[n])) ++n;
  // On failure s is left untouched, which lets MediaTypeOf try TakeQuoted at the same position.
  if (n == 0) return false;
  token = s.substr(0, n);
  s.remove_prefix(n);
  return true;
}

// Consumes a quoted-string of printable ASCII at the front of s. Tabs are
// left out everywhere: stores need not squeeze them as signing does blanks.
bool TakeQuoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    // Steps onto the escaped character, so an escaped quote does not close the string; a backslash
    // at the very end has nothing to escape and fails.
    if (c == '\\' && ++i == s.size()) return false;
    const auto printable = static_cast<unsigned char>(s[i]);
    if (printable < 0x20 || printable > 0x7e) return false;
  }
  return false;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// "type/subtype" in lower case when s is exactly one media type with
// well-formed parameters; nullopt otherwise.
std::optional<std::string> MediaTypeOf(std::string_view s) {
  // "Text/Plain; charset=utf-8" gives "text/plain", while "text/plain, text/html" gives nullopt
  // because the comma is neither a blank nor a semicolon.
  SkipBlanks(s);
  std::string_view type, subtype;
  if (!TakeToken(s, type) || s.empty() || s.front() != '/') return std::nullopt;
  s.remove_prefix(1);
  if (!TakeToken(s, subtype)) return std::nullopt;
  for (;;) {
    SkipBlanks(s);
    if (s.empty()) break;
    if (s.front() != ';') return std::nullopt;
    s.remove_prefix(1);
    SkipBlanks(s);
    // A trailing semicolon with no parameter after it is accepted.
    if (s.empty()) break;
    std::string_view name, value;
    if (!TakeToken(s, name) || s.empty() || s.front() != '=') return std::nullopt;
    s.remove_prefix(1);
    if (!TakeToken(s, value) && !TakeQuoted(s)) return std::nullopt;
  }
  return util::ToLowerASCII(util::Cat({type, "/", subtype}));
}

// Expects the lower-case "type/subtype" from MediaTypeOf, as the comparisons are case-sensitive.
// The XML test must come before the family test: "image/svg+xml" would otherwise pass as an image.
bool IsInert(std::string_view media_type) {
  const auto slash = media_type.find('/');
  const std::string_view top = media_type.substr(0, slash), sub = media_type.substr(slash + 1);
  // XML and SVG may carry script, whatever family they claim.
  if (sub == "xml" || sub.ends_with("+xml") || sub.find("svg") != std::string_view::npos) return false;
  if (top == "image" || top == "audio" || top == "video") return true;
  static constexpr std::string_view kExact[] = {
      "application/pdf", "text/plain", "text/csv",
      // office documents
      "application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
      // archives
      "application/zip", "application/x-zip-compressed", "application/gzip", "application/x-gzip",
      "application/x-tar", "application/x-7z-compressed", "application/x-rar-compressed", "application/vnd.rar",
      "application/x-bzip2", "application/x-xz", "application/zstd"};
  for (auto t : kExact) {
    if (media_type == t) return true;
  }
  return media_type.starts_with("application/vnd.openxmlformats-officedocument.") ||
         media_type.starts_with("application/vnd.oasis.opendocument.");
}

}  // namespace

StoredContent StoredContentFor(std::string_view claimed_type) {
  if (auto type = MediaTypeOf(claimed_type); type && IsInert(*type)) {
    // The decision rests on the normalised type, but the claimed text is what gets stored, so
    // parameters such as charset survive.
    return {std::string(util::TrimSpace(claimed_type)), ""};
  }
  return {"application/octet-stream", "attachment"};
}

S3FileClientImpl::S3FileClientImpl(FileConfig cfg, std::string base, std::string host_header,
                                   std::string path_prefix)
    : cfg_(std::move(cfg)),
      base_(std::move(base)),
      host_header_(std::move(host_header)),
      path_prefix_(std::move(path_prefix)) {}

std::string S3FileClientImpl::GetPublicURL(std::string_view name) const {
  if (name.empty()) return {};
  return util::Cat({cfg_.GetHostURL(), cfg_.GetBucketName(), name});
}

ObjectRequest S3FileClientImpl::build(std::string_view method, std::string_view name, std::string payload_hash,
                                      std::vector<std::pair<std::string, std::string>> headers, Time at) const {
  std::string_view key = name;
  // Drops one slash only, since the path below adds its own: "/public/a b.png" in bucket "b"
  // becomes "/b/public/a%20b.png" after the prefix.
  if (key.starts_with('/')) key.remove_prefix(1);
  // Every byte of the key outside the unreserved set travels escaped, so no
  // name can add a query, a fragment or a path step of its own.
  const std::string path = util::Cat(
      {path_prefix_, "/", sigv4::UriEncode(cfg_.GetBucketName(), true), "/", sigv4::UriEncodePath(key)});
  // One timestamp serves both the x-amz-date header and the signature, which must agree.
  const std::string amz_date = sigv4::AmzDate(at);

  ObjectRequest out;
  out.url = base_ + path;
  auto& r = out.signed_request;
  r.method = std::string(method);
  r.path = path;
  r.payload_hash = std::move(payload_hash);
  r.headers.emplace_back("Host", host_header_);
  for (auto& h : headers) r.headers.push_back(std::move(h));
  r.headers.emplace_back("x-amz-content-sha256", r.payload_hash);
  r.headers.emplace_back("x-amz-date", amz_date);
  // Comes last because it signs the headers gathered in r; one added later would not be covered.
  out.authorization = sigv4::Authorization(r, {cfg_.GetAccessKeyID(), cfg_.GetAccessKeySecret()},
                                           {std::string(kRegion), "s3"}, amz_date);
  return out;
}

ObjectRequest S3FileClientImpl::BuildPut(std::string_view name, std::string_view bytes,
                                         std::string_view content_type, Time at) const {
  StoredContent stored = StoredContentFor(content_type);
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", std::move(stored.content_type)}};
  if (!stored.disposition.empty()) headers.emplace_back("Content-Disposition", std::move(stored.disposition));
  headers.emplace_back("x-amz-acl", "public-read");
  // The hash covers the whole body, but the request does not carry the body, so the caller must
  // hand Send these same bytes.
  return build("PUT", name, util::HexLower(util::Sha256(bytes)), std::move(headers), at);
}

ObjectRequest S3FileClientImpl::BuildDelete(std::string_view name, Time at) const {
  return build("DELETE", name, std::string(sigv4::kEmptyPayloadHash), {}, at);
}

bool KeySegmentFits(std::string_view name) {
  const auto slash = name.rfind('/');
  // Counts raw bytes, before percent-encoding. "a/b.png" has 7 bytes with the slash at 1, leaving
  // 5; a name ending in a slash leaves 0 and fits.
  const std::size_t segment = slash == std::string_view::npos ? name.size() : name.size() - slash - 1;
  return segment <= kMaxKeySegmentBytes;
}

// The put runs to its end even when the caller's request is gone.
Result<std::string> S3FileClientImpl::UploadFile(const appcontext::Context&, std::string_view name,
                                                 std::string_view bytes, std::string_view content_type) const {
  // An empty bucket would put "//" before the key and address something else.
  if (cfg_.GetBucketName().empty()) return Fail("put object: no bucket configured");
  if (!KeySegmentFits(name)) return Fail("put object: the name's last segment is too long for the store");
  if (auto st = Send(BuildPut(name, bytes, content_type, Now()), bytes, "put object"); !st) return Fail(st.error());
  return ObjectURL(name);
}

Status S3FileClientImpl::DeleteFile(const appcontext::Context&, std::string_view name) const {
  if (cfg_.GetBucketName().empty()) return Fail("delete object: no bucket configured");
  return Send(BuildDelete(name, Now()), std::nullopt, "delete object");
}

std::shared_ptr<S3FileClientImpl> NewFileClient(const FileConfig& cfg) {
  auto fail = [](std::string_view why) {
    std::fputs(util::Cat({"Failed to create AWS session: ", why, "\n"}).c_str(), stdout);
    std::fflush(stdout);
    return std::shared_ptr<S3FileClientImpl>();
  };
  static std::once_flag once;
  static CURLcode init = CURLE_OK;
  // Runs once per process, and its result is kept: after a failed start, later calls fail the same
  // way.
  std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init != CURLE_OK) return fail(curl_easy_strerror(init));

  if (cfg.GetEndpoint().empty()) return fail("no endpoint configured");
  auto url = boost::urls::parse_absolute_uri(cfg.GetEndpoint());
  if (!url) return fail("invalid endpoint \"" + cfg.GetEndpoint() + "\": " + url.error().message());
  // Only scheme, host, port and path are carried into requests, so other parts are refused rather
  // than silently dropped.
  if ((url->scheme() != "http" && url->scheme() != "https") || url->encoded_host().empty() ||
      url->has_userinfo() || url->has_query() || url->has_fragment()) {
    return fail("invalid endpoint \"" + cfg.GetEndpoint() + "\": want http(s)://host[:port][/path]");
  }
  // build adds its own slash after the prefix, so "/store/" becomes "/store" and a lone "/"
  // becomes empty.
  std::string prefix(url->encoded_path());
  while (prefix.ends_with('/')) prefix.pop_back();
  const std::string host(url->encoded_host_and_port());
  return std::make_shared<S3FileClientImpl>(cfg, util::Cat({url->scheme(), "://", host}), host, prefix);
}

}  // namespace pos::client
