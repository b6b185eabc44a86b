#pragma once
// The object store: one operation, putting bytes under a name as a public-read
// object. Uploaded files and the daily report PDFs both go through it.
#include <memory>
#include <string>
#include <string_view>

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
  // Puts bytes as one public-read object with the given content type under
  // name; the object's key is the name without its leading "/". Answers the
  // public URL of the name.
  virtual Result<std::string> UploadFile(const appcontext::Context& ctx, std::string_view name,
                                         std::string_view bytes, std::string_view content_type) const = 0;
  virtual std::string GetPublicURL(std::string_view name) const = 0;
};

inline constexpr std::string_view kRegion = "us-east-1";

// One PUT as it goes on the wire: the URL, its signed request and the body.
struct PutObjectRequest {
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
  // "" for an empty name; else host URL, bucket name and name joined as they are.
  std::string GetPublicURL(std::string_view name) const override;

  // The signed request for a put at the given time (what UploadFile sends).
  PutObjectRequest BuildPut(std::string_view name, std::string_view bytes, std::string_view content_type,
                            Time at) const;

 private:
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
