#include "platform/cloud/storage.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/cloud/http.h"
#include "platform/log/log.h"

namespace vitrine::cloud {
namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::int64_t Now(const StorageOptions& o) {
  if (o.clock) return o.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What a failed HEAD says, naming the object only.
std::string HeadFailure(const std::string& what, const detail::HeadAnswer& a, long totalMs) {
  if (a.reached) {
    switch (a.status) {
      case 403: return what + ": access refused (HTTP 403)";
      case 404: return what + ": no such object (HTTP 404)";
      default: return what + ": the server answered HTTP " + std::to_string(a.status);
    }
  }
  if (a.timedOut) return what + ": no answer within " + std::to_string(totalMs) + " ms";
  return what + ": the server could not be reached (" + a.problem + ")";
}

// --- file://
std::string ResolveFile(const BucketAddress& root, const std::string& objectPath) {
  const std::string what = Describe(root, objectPath);
  std::string relative = JoinObjectPath(root.prefix, objectPath);
  for (const std::string& segment : SplitPath(relative))
    if (segment == "..") throw std::runtime_error(what + ": the object path leaves the bucket folder");
  std::error_code ec;
  fs::path folder = fs::canonical(root.authority, ec);
  if (ec) throw std::runtime_error(what + ": the bucket folder cannot be read (" + ec.message() + ")");
  fs::path target = fs::path(root.authority) / relative;
  fs::path real = fs::canonical(target, ec);
  if (ec) throw std::runtime_error(what + ": no such object");
  // Component-wise containment: /bucket-other is not inside /bucket.
  auto [f, r] = std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
  if (f != folder.end()) throw std::runtime_error(what + ": the object lies outside the bucket folder (a symbolic link)");
  if (!fs::is_regular_file(real, ec)) throw std::runtime_error(what + ": not a regular file");
  if (::access(real.c_str(), R_OK) != 0) throw std::runtime_error(what + ": the object cannot be read");
  return "file://" + EncodePath(real.string());
}

// --- http(s)://
std::string ResolveHttp(const BucketAddress& root, const std::string& objectPath, const StorageOptions& o) {
  const std::string what = Describe(root, objectPath);
  std::string url = std::string(root.scheme == Scheme::Https ? "https://" : "http://") + root.userInfo +
                    root.authority + "/" + EncodePath(JoinObjectPath(root.prefix, objectPath));
  detail::HeadAnswer a = detail::Head(url, {}, o.connectTimeoutMs, o.totalTimeoutMs);
  if (a.reached && a.status >= 200 && a.status < 300) return url;
  throw std::runtime_error(HeadFailure(what, a, o.totalTimeoutMs));
}

// --- s3://
struct Endpoint {
  std::string scheme;
  std::string host;
  std::string pathPrefix;  // "/bucket" for path-style addressing, "" for virtual-hosted
};

Endpoint S3Endpoint(const BucketAddress& root, const S3Settings& s) {
  if (s.endpoint.empty())
    return {"https", root.authority + ".s3." + s.region + ".amazonaws.com", ""};
  std::string e = s.endpoint;
  std::string scheme = "https";
  if (auto p = e.find("://"); p != std::string::npos) {
    scheme = e.substr(0, p);
    e = e.substr(p + 3);
  }
  e = e.substr(0, e.find('/'));
  return {scheme, e, "/" + EncodeComponent(root.authority)};
}

std::string ResolveS3(const BucketAddress& root, const std::string& objectPath, const StorageOptions& o,
                      const S3Settings& s) {
  const std::string what = Describe(root, objectPath);
  if (s.keys.accessKey.empty() || s.keys.secretKey.empty())
    throw std::runtime_error(what + ": no credentials (AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY)");
  if (!s.endpoint.empty() && s.endpoint.rfind("http://", 0) != 0 && s.endpoint.rfind("https://", 0) != 0)
    throw std::runtime_error(what + ": AWS_ENDPOINT_URL is not an http:// or https:// address");
  Endpoint ep = S3Endpoint(root, s);
  std::string path = ep.pathPrefix + "/" + EncodePath(JoinObjectPath(root.prefix, objectPath));
  SigningScope scope{s.region, "s3", AmzTimestamp(Now(o))};
  auto headers = SignedHeaders("HEAD", ep.host, path, s.keys, scope);
  detail::HeadAnswer a = detail::Head(ep.scheme + "://" + ep.host + path, headers, o.connectTimeoutMs, o.totalTimeoutMs);
  if (!(a.reached && a.status >= 200 && a.status < 300)) throw std::runtime_error(HeadFailure(what, a, o.totalTimeoutMs));
  int lifetime = std::clamp(o.presignedLifetimeSeconds, 1, 7 * 24 * 3600);
  return PresignUrl("GET", ep.scheme, ep.host, path, s.keys, scope, lifetime);
}

// The real backends, on the worker pool.
class RealBackend : public StorageBackend {
 public:
  RealBackend(WorkerPool& pool, const StorageOptions& options) : pool_(pool), options_(options) {}
  void Resolve(const BucketAddress& root, const std::string& objectPath, Promise<std::string> promise) override {
    S3Settings s3 = root.scheme == Scheme::S3 ? S3Settings::FromEnvironment() : S3Settings{};
    StorageOptions options = options_;
    pool_.Run([root, objectPath, promise, options, s3]() mutable {
      try {
        switch (root.scheme) {
          case Scheme::File: promise.Complete(ResolveFile(root, objectPath)); break;
          case Scheme::Http:
          case Scheme::Https: promise.Complete(ResolveHttp(root, objectPath, options)); break;
          case Scheme::S3: promise.Complete(ResolveS3(root, objectPath, options, s3)); break;
        }
      } catch (const std::exception& e) {
        promise.Fault(e.what());
      }
    });
  }

 private:
  WorkerPool& pool_;
  StorageOptions options_;
};

}  // namespace

S3Settings S3Settings::FromEnvironment() {
  S3Settings s;
  s.endpoint = Env("AWS_ENDPOINT_URL");
  std::string region = Env("AWS_REGION");
  if (region.empty()) region = Env("AWS_DEFAULT_REGION");
  if (!region.empty()) s.region = region;
  s.keys.accessKey = Env("AWS_ACCESS_KEY_ID");
  s.keys.secretKey = Env("AWS_SECRET_ACCESS_KEY");
  s.keys.sessionToken = Env("AWS_SESSION_TOKEN");
  return s;
}

// --- references
StorageReference StorageReference::Child(std::string_view path) const {
  StorageReference child = *this;
  child.path_ = JoinObjectPath(path_, path);
  return child;
}

PendingResult<std::string> StorageReference::GetDownloadUrlAsync() const {
  if (!client_) return FromError<std::string>("storage: the reference belongs to no storage client");
  return client_->GetDownloadUrl(*this);
}

std::string StorageReference::Describe() const {
  return root_ ? cloud::Describe(*root_, path_) : std::string("(no bucket)");
}

// --- the client
StorageClient::StorageClient(StorageOptions options)
    : options_(std::move(options)), pool_(std::make_unique<WorkerPool>(options_.workers)) {
  real_ = std::make_shared<RealBackend>(*pool_, options_);
}

StorageClient::~StorageClient() { pool_.reset(); }

StorageClient& StorageClient::DefaultInstance() {
  // Never destroyed: its workers may be inside a look-up when the process exits, and joining
  // them from a static destructor would hold the exit up for a whole timeout.
  static StorageClient* client = new StorageClient();
  return *client;
}

StorageReference StorageClient::GetReferenceFromUrl(std::string_view address) {
  StorageReference r;
  r.client_ = this;
  std::string why;
  r.root_ = ParseBucketAddress(address, &why);
  if (!r.root_) r.error_ = "storage: the bucket address " + log::Quote(RedactAddress(address)) + " " + why;
  return r;
}

PendingResult<std::string> StorageClient::GetDownloadUrl(const StorageReference& reference) {
  if (!reference.root_) return FromError<std::string>(reference.error_);
  ++resolutions_;
  log::Info("storage: looking up " + log::Quote(cloud::Describe(*reference.root_, reference.path_), 400));
  Promise<std::string> promise;
  PendingResult<std::string> result = promise.Result();
  (override_ ? override_ : real_)->Resolve(*reference.root_, reference.path_, std::move(promise));
  return result;
}

// --- dependencies
std::int32_t CheckDependencies(const std::string& bucketRoot) {
  std::string why;
  auto root = ParseBucketAddress(bucketRoot, &why);
  if (!root) return bucketRoot.find("://") == std::string::npos || why.find("scheme") == std::string::npos
                        ? kDependencyBadAddress
                        : kDependencyUnsupportedScheme;
  if (root->scheme == Scheme::File) {
    std::error_code ec;
    if (!fs::is_directory(root->authority, ec)) return kDependencyFolderMissing;
    if (::access(root->authority.c_str(), R_OK | X_OK) != 0) return kDependencyFolderUnreadable;
    return kDependencyAvailable;
  }
  S3Settings s3 = root->scheme == Scheme::S3 ? S3Settings::FromEnvironment() : S3Settings{};
  bool secure = root->scheme == Scheme::Https ||
                (root->scheme == Scheme::S3 && s3.endpoint.rfind("http://", 0) != 0);
  if (!detail::HttpSupports(secure ? "https" : "http")) return kDependencyHttpMissing;
  if (secure) {
    std::string ca = detail::DefaultCaLocation();
    std::error_code ec;
    if (ca.empty() || !fs::exists(ca, ec) || ::access(ca.c_str(), R_OK) != 0) return kDependencyCertificatesMissing;
  }
  if (root->scheme == Scheme::S3 && (s3.keys.accessKey.empty() || s3.keys.secretKey.empty())) return kDependencyOther;
  return kDependencyAvailable;
}

PendingResult<std::int32_t> CheckAndFixDependenciesAsync() {
  Promise<std::int32_t> promise;
  std::string root = StorageClient::DefaultInstance().BucketRoot();
  // A thread of its own that ends with the check: it runs once, at start, and must not keep
  // a look-up waiting behind it on the pool.
  std::thread([promise, root]() mutable { promise.Complete(CheckDependencies(root)); }).detach();
  return promise.Result();
}

}  // namespace vitrine::cloud
