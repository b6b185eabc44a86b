#pragma once
// The object store: putting bytes under a name as a public-read object, and
// deleting one again. Uploaded files and the daily report PDFs both go through it.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.hpp"
#include "internal/appcontext/context.hpp"
#include "internal/client/sigv4.hpp"
#include "internal/util/error.hpp"

namespace pos::client {

// The settings the client reads: endpoint, static keys, bucket and host URL.
using FileConfig = config::S3Config;

class FileClient {
 public:
  virtual ~FileClient() = default;
  // Puts bytes as one public-read object under name; the object's key is the
  // name without its leading "/". content_type is what the caller claims the
  // bytes are; the store is told as StoredContentFor says. Answers ObjectURL(name).
  // A name whose last segment does not fit (KeySegmentFits) is refused unsent.
  virtual Result<std::string> UploadFile(const appcontext::Context& ctx, std::string_view name,
                                         std::string_view bytes, std::string_view content_type) const = 0;
  // Removes the object under name (a missing one is no failure).
  virtual Status DeleteFile(const appcontext::Context& ctx, std::string_view name) const = 0;
  // Host URL, bucket and name joined as they are.
  virtual std::string GetPublicURL(std::string_view name) const = 0;

  // The URL that serves the object under name: each path segment of the name
  // percent-encoded as on the wire, so no name reaches another object.
  std::string ObjectURL(std::string_view name) const { return GetPublicURL(sigv4::UriEncodePath(name)); }
};

// The most bytes of a key's last segment that the service writes. Stores that
// keep objects as files name each file after that segment plus a suffix of
// their own, and file systems cap a file name at 255 bytes; s3rver's longest
// suffix is "._S3rver_metadata.json" (22 bytes).
inline constexpr std::size_t kMaxKeySegmentBytes = 255 - 22;

// The name's bytes after its last "/" are at most kMaxKeySegmentBytes.
bool KeySegmentFits(std::string_view name);

// What the store is told about an object's bytes.
struct StoredContent {
  std::string content_type;  // one well-formed media type
  std::string disposition;   // "" or "attachment"
};

// The claimed type when it is one well-formed media type that browsers show
// inertly (images but SVG, PDF, audio, video, plain text, CSV, office
// documents, archives); anything else, unknown or malformed included, goes as
// application/octet-stream to be downloaded, so no upload runs script on the
// store's origin.
StoredContent StoredContentFor(std::string_view claimed_type);

inline constexpr std::string_view kRegion = "us-east-1";

// One request as it goes on the wire: the URL and its signed request.
struct ObjectRequest {
  std::string url;
  sigv4::Request signed_request;
  std::string authorization;
};

class S3FileClientImpl final : public FileClient {
 public:
  // base: scheme and authority of the endpoint ("http://127.0.0.1:4569"); host:
  // the Host header value ("127.0.0.1:4569"); path_prefix: the endpoint's own path.
  S3FileClientImpl(FileConfig cfg, std::string base, std::string host_header, std::string path_prefix);

  Result<std::string> UploadFile(const appcontext::Context& ctx, std::string_view name, std::string_view bytes,
                                 std::string_view content_type) const override;
  Status DeleteFile(const appcontext::Context& ctx, std::string_view name) const override;
  // "" for an empty name; else host URL, bucket name and name joined as they are.
  std::string GetPublicURL(std::string_view name) const override;

  // The signed requests at the given time (what UploadFile and DeleteFile send).
  ObjectRequest BuildPut(std::string_view name, std::string_view bytes, std::string_view content_type,
                         Time at) const;
  ObjectRequest BuildDelete(std::string_view name, Time at) const;

 private:
  // The signed request for method on the object under name; headers are the
  // ones besides Host, x-amz-content-sha256 and x-amz-date.
  ObjectRequest build(std::string_view method, std::string_view name, std::string payload_hash,
                      std::vector<std::pair<std::string, std::string>> headers, Time at) const;

  FileConfig cfg_;
  std::string base_;         // "http://127.0.0.1:4569"
  std::string host_header_;  // "127.0.0.1:4569"
  std::string path_prefix_;  // "" or "/prefix", from the endpoint's own path
};

// Builds the client from the settings: path-style addressing (the bucket is the
// first element of the path), region us-east-1 and the static keys. When that is
// impossible it prints "Failed to create AWS session: <why>" on standard output
// and gives no client.
std::shared_ptr<S3FileClientImpl> NewFileClient(const FileConfig& cfg);

}  // namespace pos::client
