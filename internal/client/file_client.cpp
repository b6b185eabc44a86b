/*
 * Sends bytes to an S3-compatible store as one signed PUT over libcurl and answers with a public
 * link. NewFileClient checks the endpoint and splits it into the base, the Host value and the path
 * prefix that the client keeps. An upload first goes through BuildPut, which fixes the path,
 * headers and signature, and then curl must send exactly those. The response body is used just to
 * word a refusal. Each upload has its own curl handle, so the process-wide curl start-up is the
 * one piece of state shared between clients.
 */
#include "internal/client/file_client.hpp"

#include <boost/url/parse.hpp>
#include <curl/curl.h>

#include <cstdio>
#include <mutex>

#include "internal/util/digest.hpp"
#include "internal/util/strings.hpp"

namespace pos::client {
namespace {

constexpr std::size_t kMaxAnswer = 64 * 1024;  // error documents are small; never hold more

// Curl takes a return value other than the chunk's length as a write error and aborts, so the full
// length is returned even when bytes are dropped. With 65000 bytes held and a chunk of 1000, 536
// are appended and 1000 is returned.
std::size_t KeepAnswer(char* data, std::size_t size, std::size_t n, void* user) {
  auto* out = static_cast<std::string*>(user);
  const std::size_t len = size * n;
  if (out->size() < kMaxAnswer) out->append(data, std::min(len, kMaxAnswer - out->size()));
  return len;
}

// The text of one element of an S3 error document ("" when absent).
std::string XmlElement(std::string_view doc, std::string_view name) {
  // A plain text search for the first exact tag, with no XML parsing: entities stay as they are.
  // In "<Code>NoSuchKey</Code>" the text starts at offset 6. A missing closing tag counts as an
  // absent element.
  const std::string open = util::Cat({"<", name, ">"}), close = util::Cat({"</", name, ">"});
  const auto from = doc.find(open);
  if (from == std::string_view::npos) return {};
  const auto start = from + open.size();
  const auto to = doc.find(close, start);
  if (to == std::string_view::npos) return {};
  return std::string(doc.substr(start, to - start));
}

// Status 403 with code AccessDenied and message "Access Denied" reads "AccessDenied: Access
// Denied, status code: 403". A 502 whose body holds neither element reads "UnexpectedStatus,
// status code: 502".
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

}  // namespace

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

PutObjectRequest S3FileClientImpl::BuildPut(std::string_view name, std::string_view bytes,
                                            std::string_view content_type, Time at) const {
  // One leading slash goes, because the path below adds its own after the bucket. With bucket
  // "shop" and no prefix, "/public/a b.png" is sent as "/shop/public/a%20b.png".
  std::string_view key = name;
  if (key.starts_with('/')) key.remove_prefix(1);
  // Every byte of the key outside the unreserved set travels escaped, so no
  // name can add a query, a fragment or a path step of its own.
  const std::string path = util::Cat(
      {path_prefix_, "/", sigv4::UriEncode(cfg_.GetBucketName(), true), "/", sigv4::UriEncodePath(key)});
  // The same string serves as the x-amz-date header and as the signing time; two separate readings
  // could differ and break the signature.
  const std::string amz_date = sigv4::AmzDate(at);

  PutObjectRequest put;
  put.url = base_ + path;
  auto& r = put.signed_request;
  r.method = "PUT";
  r.path = path;
  r.payload_hash = util::HexLower(util::Sha256(bytes));
  r.headers = {
      {"Host", host_header_},
      {"Content-Type", std::string(content_type)},
      {"x-amz-acl", "public-read"},
      {"x-amz-content-sha256", r.payload_hash},
      {"x-amz-date", amz_date},
  };
  // Signing comes last because it reads the method, path, headers and payload hash from r; a
  // change to any of them afterwards makes the signature invalid.
  put.authorization = sigv4::Authorization(r, {cfg_.GetAccessKeyID(), cfg_.GetAccessKeySecret()},
                                           {std::string(kRegion), "s3"}, amz_date);
  return put;
}

// The put runs to its end even when the caller's request is gone.
Result<std::string> S3FileClientImpl::UploadFile(const appcontext::Context&, std::string_view name,
                                                 std::string_view bytes, std::string_view content_type) const {
  // Tested before signing, since an empty bucket would leave an empty first step in the path.
  if (cfg_.GetBucketName().empty()) return Fail("put object: no bucket configured");
  const PutObjectRequest put = BuildPut(name, bytes, content_type, Now());

  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return Fail("put object: cannot start a transfer");
  std::unique_ptr<curl_slist, CurlFree> headers;
  auto add = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    // The append returns the head of the list, which is the old pointer once the list is not
    // empty. Ownership is therefore released first; a plain reset would free the list that next
    // still points to.
    if (next) {
      (void)headers.release();
      headers.reset(next);
    }
  };
  for (const auto& [k, v] : put.signed_request.headers) add(k + ": " + v);
  add("Authorization: " + put.authorization);
  add("Expect:");  // the body goes at once; nothing unsigned is added by curl but Content-Length

  std::string answer;
  char errbuf[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, put.url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the path goes exactly as signed
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
  // Curl does not copy this buffer, so bytes must stay alive until the transfer returns. The
  // explicit size on the next line lets a body with zero bytes in it go out whole, where curl
  // would otherwise measure it as a C string.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, bytes.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, KeepAnswer);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps curl from using signals for its timeouts, which do not mix well with threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Connecting is limited to 10 seconds, but the transfer as a whole has no limit: a slow upload
  // may go on as long as bytes keep moving.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
  // A store that stops answering must not hold a worker for ever.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // Curl may leave the buffer empty on failure; the general text for the code then stands in.
    std::string why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    return Fail("put object: " + why);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A finished transfer says nothing about the store's verdict: a 403 also arrives with CURLE_OK.
  // Redirects are not followed, so a 301 is a refusal too.
  if (status < 200 || status > 299) return Fail(StoreRefusal(status, answer));
  return GetPublicURL(name);
}

std::shared_ptr<S3FileClientImpl> NewFileClient(const FileConfig& cfg) {
  auto fail = [](std::string_view why) {
    std::fputs(util::Cat({"Failed to create AWS session: ", why, "\n"}).c_str(), stdout);
    std::fflush(stdout);
    return std::shared_ptr<S3FileClientImpl>();
  };
  static std::once_flag once;
  static CURLcode init = CURLE_OK;
  // Runs once per process, and concurrent first callers wait for it. The result is kept, so after
  // a failure later calls report the same error without another try.
  std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init != CURLE_OK) return fail(curl_easy_strerror(init));

  if (cfg.GetEndpoint().empty()) return fail("no endpoint configured");
  auto url = boost::urls::parse_absolute_uri(cfg.GetEndpoint());
  if (!url) return fail("invalid endpoint \"" + cfg.GetEndpoint() + "\": " + url.error().message());
  if ((url->scheme() != "http" && url->scheme() != "https") || url->encoded_host().empty() ||
      url->has_userinfo() || url->has_query() || url->has_fragment()) {
    return fail("invalid endpoint \"" + cfg.GetEndpoint() + "\": want http(s)://host[:port][/path]");
  }
  std::string prefix(url->encoded_path());
  while (prefix.ends_with('/')) prefix.pop_back();
  const std::string host(url->encoded_host_and_port());
  return std::make_shared<S3FileClientImpl>(cfg, util::Cat({url->scheme(), "://", host}), host, prefix);
}

}  // namespace pos::client
