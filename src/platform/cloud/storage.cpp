#include "platform/cloud/storage.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/base/redact.h"
#include "platform/base/timestamp.h"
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
  if (a.redirected) return what + ": the server answered with a redirect, which is not followed";
  if (a.timedOut) return what + ": no answer within " + std::to_string(totalMs) + " ms";
  return what + ": the server could not be reached (" + a.problem + ")";
}

// The bucket and object for a message, cut short (control characters never get this far).
std::string What(const BucketAddress& root, const std::string& objectPath) {
  return log::Excerpt(Describe(root, objectPath), 400);
}

void CheckLength(const std::string& what, const std::string& address) {
  if (address.size() > kMaxAddressBytes)
    throw std::runtime_error(what + ": its address would be " + std::to_string(address.size()) +
                             " bytes long, more than the " + std::to_string(kMaxAddressBytes) + " allowed");
}

// --- file://
std::string ResolveFile(const BucketAddress& root, const std::string& objectPath) {
  const std::string what = What(root, objectPath);
  std::string relative = JoinObjectPath(root.prefix, objectPath);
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
  std::string address = "file://" + EncodePath(real.string());
  CheckLength(what, address);
  return address;
}

// --- http(s)://
// Ends a look-up by its HEAD's answer: the address on 2xx, cancelled when Shutdown aborted the
// request, else faulted naming the object and what the server said.
void EndByHead(Promise<std::string>& promise, const std::string& what, const std::string& address,
               const detail::HeadAnswer& a, long totalMs) {
  if (a.stopped) promise.Cancel();
  else if (a.reached && a.status >= 200 && a.status < 300) promise.Complete(address);
  else promise.Fault(HeadFailure(what, a, totalMs));
}

void ResolveHttp(const BucketAddress& root, const std::string& objectPath, const StorageOptions& o,
                 const std::atomic<bool>& stop, Promise<std::string> promise) {
  const std::string what = What(root, objectPath);
  std::string url = std::string(root.scheme == Scheme::Https ? "https://" : "http://") + root.userInfo +
                    root.authority + "/" + EncodePath(JoinObjectPath(root.prefix, objectPath));
  CheckLength(what, url);
  detail::HeadRequest request{url, {}, o.connectTimeoutMs, o.totalTimeoutMs, &stop};
  detail::Head(std::move(request), [promise, what, url, total = o.totalTimeoutMs](const detail::HeadAnswer& a) mutable {
    EndByHead(promise, what, url, a, total);
  });
}

// --- s3://
struct Endpoint {
  std::string scheme;
  std::string host;        // as the Host header is sent (and signed)
  std::string pathPrefix;  // the endpoint's path and "/bucket" for path-style addressing, "" for virtual-hosted
};

Endpoint S3Endpoint(const BucketAddress& root, const S3Settings& s) {
  if (s.endpoint.empty())
    return {"https", root.authority + ".s3." + s.region + ".amazonaws.com", ""};
  auto e = ParseServiceEndpoint(s.endpoint);
  if (!e) throw std::runtime_error("AWS_ENDPOINT_URL " + e.Error());  // Problem() has refused it already
  return {e->scheme, e->host, e->path + "/" + EncodeComponent(root.authority)};
}

void ResolveS3(const BucketAddress& root, const std::string& objectPath, const StorageOptions& o,
               const S3Settings& s, const std::atomic<bool>& stop, Promise<std::string> promise) {
  const std::string what = What(root, objectPath);
  if (std::string refusal = detail::SignedRequestsRefusal(); !refusal.empty())
    throw std::runtime_error(what + ": " + refusal);
  if (s.keys.accessKey.empty() || s.keys.secretKey.empty())
    throw std::runtime_error(what + ": no credentials (AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY)");
  if (std::string problem = s.Problem(); !problem.empty()) throw std::runtime_error(what + ": " + problem);
  Endpoint ep = S3Endpoint(root, s);
  std::string path = ep.pathPrefix + "/" + EncodePath(JoinObjectPath(root.prefix, objectPath));
  SigningScope scope{s.region, "s3", UtcTimestamp(Now(o))};
  int lifetime = std::clamp(o.presignedLifetimeSeconds, 1, 7 * 24 * 3600);
  // Made before the HEAD, so that an address too long to play costs no request.
  std::string address = PresignUrl("GET", ep.scheme, ep.host, path, s.keys, scope, lifetime);
  CheckLength(what, address);
  detail::HeadRequest request{ep.scheme + "://" + ep.host + path, SignedHeaders("HEAD", ep.host, path, s.keys, scope),
                              o.connectTimeoutMs, o.totalTimeoutMs, &stop};
  detail::Head(std::move(request),
               [promise, what, address, total = o.totalTimeoutMs](const detail::HeadAnswer& a) mutable {
                 EndByHead(promise, what, address, a, total);
               });
}

// The real backends, on the worker pool.
class RealBackend : public StorageBackend {
 public:
  RealBackend(WorkerPool& pool, const StorageOptions& options, std::shared_ptr<std::atomic<bool>> stop)
      : pool_(pool), options_(options), stop_(std::move(stop)) {}
  void Resolve(const BucketAddress& root, const std::string& objectPath, Promise<std::string> promise) override {
    S3Settings s3 = root.scheme == Scheme::S3 ? S3Settings::FromEnvironment() : S3Settings{};
    // libcurl's global set-up, on this (the main) thread, before a worker can race it.
    if (root.scheme != Scheme::File) detail::LoadHttpLibrary();
    StorageOptions options = options_;  // the client's, as they are now (a test may change its clock)
    // A job the pool drops at shutdown takes the last copy of the promise: the look-up is cancelled.
    pool_.Run([root, objectPath, promise, options, s3, stop = stop_]() mutable {
      if (stop->load()) {
        promise.Cancel();
        return;
      }
      // The HTTP backends end the promise from the request's answer: here, or later on the
      // main thread where the request does not block (the browser's fetch).
      try {
        switch (root.scheme) {
          case Scheme::File: promise.Complete(ResolveFile(root, objectPath)); break;
          case Scheme::Http:
          case Scheme::Https: ResolveHttp(root, objectPath, options, *stop, promise); break;
          case Scheme::S3: ResolveS3(root, objectPath, options, s3, *stop, promise); break;
        }
      } catch (const std::exception& e) {
        promise.Fault(e.what());
      }
    });
  }

 private:
  WorkerPool& pool_;
  const StorageOptions& options_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

bool HasControl(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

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

std::string S3Settings::Problem() const {
  // Each of these goes into a header or the address of every request.
  for (const auto& [name, value] : {std::pair<const char*, const std::string*>{"AWS_ACCESS_KEY_ID", &keys.accessKey},
                                    {"AWS_SECRET_ACCESS_KEY", &keys.secretKey},
                                    {"AWS_SESSION_TOKEN", &keys.sessionToken}})
    if (HasControl(*value)) return std::string(name) + " holds a control character";
  for (unsigned char c : region)
    if (!(std::isalnum(c) || c == '-'))
      return "AWS_REGION (or AWS_DEFAULT_REGION) holds a character other than letters, digits and '-'";
  if (!endpoint.empty()) {
    if (auto e = ParseServiceEndpoint(endpoint); !e) return "AWS_ENDPOINT_URL " + e.Error();
  }
  return "";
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
namespace {
std::atomic<StorageClient*> defaultInstance{nullptr};  // once DefaultInstance made it
}  // namespace

StorageClient::StorageClient(StorageOptions options)
    : options_(std::move(options)), pool_(std::make_unique<WorkerPool>(options_.workers)) {
  real_ = std::make_shared<RealBackend>(*pool_, options_, stop_);
}

StorageClient::~StorageClient() { Shutdown(); }

void StorageClient::Shutdown() {
  stop_->store(true);
  detail::AbortHeads(stop_.get());
  pool_->Stop();
}

StorageClient& StorageClient::DefaultInstance() {
  // Never destroyed by a static destructor: the app shuts it down (Shutdown) before main
  // returns, and its object must stay for whatever still reaches it after that.
  static StorageClient* client = [] {
    auto* made = new StorageClient();
    defaultInstance.store(made);
    return made;
  }();
  return *client;
}

void StorageClient::ShutdownDefaultInstance() {
  if (StorageClient* client = defaultInstance.load()) client->Shutdown();
}

std::int64_t StorageClient::Now() const { return cloud::Now(options_); }

std::optional<std::int64_t> StorageClient::AddressLifetime(const StorageReference& reference) const {
  if (!reference.root_ || reference.root_->scheme != Scheme::S3) return std::nullopt;
  return std::clamp(options_.presignedLifetimeSeconds, 1, 7 * 24 * 3600);
}

std::optional<std::int64_t> StorageClient::RefreshTime(const StorageReference& reference, std::int64_t askedAt) const {
  std::optional<std::int64_t> lifetime = AddressLifetime(reference);
  if (!lifetime) return std::nullopt;
  // A fifth of the lifetime, at most five minutes: room for the look-up, the player's start
  // and a clock a little apart from the store's.
  return askedAt + *lifetime - std::min<std::int64_t>(*lifetime / 5, 300);
}

StorageReference StorageClient::GetReferenceFromUrl(std::string_view address) {
  StorageReference r;
  r.client_ = this;
  auto root = ParseBucketAddress(address);
  if (root) r.root_ = std::move(*root);
  else r.error_ = "storage: the bucket address " + log::Quote(RedactAddress(address)) + " " + root.Error();
  return r;
}

PendingResult<std::string> StorageClient::GetDownloadUrl(const StorageReference& reference) {
  if (!reference.root_) return FromError<std::string>(reference.error_);
  if (std::string problem = ObjectPathProblem(JoinObjectPath(reference.root_->prefix, reference.path_));
      !problem.empty())
    return FromError<std::string>("storage: " + log::Quote(Describe(*reference.root_, reference.path_), 400) + ": " +
                                  problem);
  if (stop_->load()) {
    Promise<std::string> cancelled;
    cancelled.Cancel();
    return cancelled.Result();
  }
  ++resolutions_;
  log::Info("storage: looking up " + log::Quote(cloud::Describe(*reference.root_, reference.path_), 400));
  Promise<std::string> promise;
  PendingResult<std::string> result = promise.Result();
  (override_ ? override_ : real_)->Resolve(*reference.root_, reference.path_, std::move(promise));
  return result;
}

// --- dependencies
std::int32_t CheckDependencies(const std::string& bucketRoot) {
  auto root = ParseBucketAddress(bucketRoot);
  if (!root) return bucketRoot.find("://") == std::string::npos || root.Error().find("scheme") == std::string::npos
                        ? kDependencyBadAddress
                        : kDependencyUnsupportedScheme;
  if (root->scheme == Scheme::File) {
    std::error_code ec;
    if (!fs::is_directory(root->authority, ec)) return kDependencyFolderMissing;
    if (::access(root->authority.c_str(), R_OK | X_OK) != 0) return kDependencyFolderUnreadable;
    return kDependencyAvailable;
  }
  if (root->scheme == Scheme::S3 && !detail::SignedRequestsRefusal().empty()) return kDependencyOther;
  S3Settings s3 = root->scheme == Scheme::S3 ? S3Settings::FromEnvironment() : S3Settings{};
  if (root->scheme == Scheme::S3 && !s3.Problem().empty()) return kDependencyOther;
  bool secure = root->scheme == Scheme::Https ||
                (root->scheme == Scheme::S3 && s3.endpoint.rfind("http://", 0) != 0);
  if (!detail::HttpSupports(secure ? "https" : "http")) return kDependencyHttpMissing;
  if (secure && !detail::HasCertificates()) return kDependencyCertificatesMissing;
  if (root->scheme == Scheme::S3 && (s3.keys.accessKey.empty() || s3.keys.secretKey.empty())) return kDependencyOther;
  return kDependencyAvailable;
}

PendingResult<std::int32_t> CheckAndFixDependenciesAsync() {
  Promise<std::int32_t> promise;
  StorageClient& client = StorageClient::DefaultInstance();
  std::string root = client.BucketRoot();
  // libcurl's global set-up is not safe beside another thread's use of its TLS library: it
  // runs here, on the calling (main) thread, and the check on the pool only reads from it.
  if (auto address = ParseBucketAddress(root); address && address->scheme != Scheme::File)
    detail::LoadHttpLibrary();
  // On the pool, so the app's exit joins it (Shutdown); a check the pool drops is cancelled.
  client.Pool().Run([promise, root]() mutable { promise.Complete(CheckDependencies(root)); });
  return promise.Result();
}

std::string DependencyProblem(std::int32_t status, const std::string& bucketRoot) {
  auto root = ParseBucketAddress(bucketRoot);
  switch (status) {
    case kDependencyAvailable: return "";
    case kDependencyBadAddress:
    case kDependencyUnsupportedScheme: return root ? "it is not an address the client can use" : "it " + root.Error();
    case kDependencyFolderMissing: return "the folder does not exist";
    case kDependencyFolderUnreadable: return "the folder cannot be read";
    case kDependencyHttpMissing: return detail::HttpMissingReason();
    case kDependencyCertificatesMissing: return "no CA certificates were found for https";
    default: break;
  }
  if (root && root->scheme == Scheme::S3) {
    if (std::string refusal = detail::SignedRequestsRefusal(); !refusal.empty()) return refusal;
    S3Settings s3 = S3Settings::FromEnvironment();
    if (std::string problem = s3.Problem(); !problem.empty()) return problem;
    if (s3.keys.accessKey.empty() || s3.keys.secretKey.empty())
      return "no credentials (AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY are not both set)";
  }
  return "the cloud services cannot be used (status " + std::to_string(status) + ")";
}

}  // namespace vitrine::cloud
