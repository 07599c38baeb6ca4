#pragma once
// The storage client: references into the bucket and their download addresses.
//
//   StorageClient& storage = StorageClient::DefaultInstance();   // the app's one client
//   StorageReference root = storage.GetReferenceFromUrl(storage.BucketRoot());
//   StorageReference video = root.Child("English-Short").Child("steam engine.mp4");
//   video.GetDownloadUrlAsync().ContinueOnMainThread(engine.MainQueue(),
//       [](const PendingResult<std::string>& r) { ... r.Value() is the address to play ... });
//
// Backends by the root address's scheme:
//   file:///FOLDER          a local folder; an object that lies outside it (a symbolic link
//                           pointing out) is refused; the address is file:// + the real path
//   http(s)://HOST/PREFIX   a HEAD request (connect and total timeouts; redirects are not
//                           followed): 2xx resolves to the object's address, any other answer
//                           faults naming the status. In the browser build it is the page's
//                           fetch, which answers on the main thread and never blocks a frame
//   s3://BUCKET/PREFIX      a header-signed HEAD, then a presigned GET with a bounded
//                           lifetime; endpoint, region and keys from AWS_ENDPOINT_URL,
//                           AWS_REGION (or AWS_DEFAULT_REGION, else us-east-1),
//                           AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY and AWS_SESSION_TOKEN;
//                           path-style addressing below the endpoint's own path when one
//                           is given; credentials with control characters are refused.
//                           The browser build refuses it (its keys would be in the page)
// Path segments are percent-encoded once, when the address is made, and sent as they are
// signed. An object path with a "." or ".." segment or a control character, and an address
// longer than kMaxAddressBytes, fault before any request: the server and the player would
// each fetch something else than what was checked. Resolutions run on the client's worker
// pool, never on the caller's thread. Messages of faulted results name the bucket and the
// object only: never keys, signatures or a presigned address.
//
// Shutdown (the app calls it before main returns) aborts the requests in flight (within about
// a second on the desktop, at once in the browser), cancels the look-ups not yet started and
// joins the workers: no thread of the client outlives it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cloud/address.h"
#include "platform/cloud/pending.h"
#include "platform/cloud/sigv4.h"
#include "platform/cloud/worker_pool.h"

namespace vitrine::cloud {

class StorageClient;

// The settings of the S3 backend, as the AWS_* variables give them.
struct S3Settings {
  std::string endpoint;  // "" for the provider's own virtual-hosted addresses
  std::string region = "us-east-1";
  Credentials keys;
  static S3Settings FromEnvironment();
  // Why requests cannot be made with these settings, naming the variable (never its value);
  // "" when they can. Missing keys are not a problem here: they are reported on their own.
  std::string Problem() const;
};

struct StorageOptions {
  int workers = 4;
  long connectTimeoutMs = 3000;
  long totalTimeoutMs = 8000;
  int presignedLifetimeSeconds = 3600;  // clamped to 1 s .. 7 days
  // Seconds since 1970 for signing (tests fix it); the system clock when empty.
  std::function<std::int64_t()> clock;
};

// Resolves one object; a test stands one in for the real backends (StorageClient::SetBackend).
class StorageBackend {
 public:
  virtual ~StorageBackend() = default;
  // Called on the caller's (main) thread; ends `promise` whenever it likes, on any thread.
  virtual void Resolve(const BucketAddress& root, const std::string& objectPath,
                       Promise<std::string> promise) = 0;
};

class StorageReference {
 public:
  StorageReference() = default;
  // A reference below this one: `path`'s segments appended ("a/b" is two steps).
  StorageReference Child(std::string_view path) const;
  // Resolves to the address the object can be downloaded from (see the top of this file).
  PendingResult<std::string> GetDownloadUrlAsync() const;

  bool IsValid() const { return client_ && root_.has_value(); }
  // Why the reference is not valid ("" when it is).
  const std::string& Error() const { return error_; }
  // The object's path below the bucket root's prefix.
  const std::string& Path() const { return path_; }
  // Bucket and object, as a log line may name them.
  std::string Describe() const;

 private:
  friend class StorageClient;
  StorageClient* client_ = nullptr;
  std::optional<BucketAddress> root_;
  std::string path_;
  std::string error_;
};

class StorageClient {
 public:
  explicit StorageClient(StorageOptions options = {});
  ~StorageClient();
  StorageClient(const StorageClient&) = delete;
  StorageClient& operator=(const StorageClient&) = delete;

  // The process's client; its bucket root is the app's setting (--bucket, VITRINE_BUCKET).
  static StorageClient& DefaultInstance();
  // Shuts the app's one client down when it was made (a run that looked nothing up has none,
  // and making one only to stop it costs its worker threads at every exit).
  static void ShutdownDefaultInstance();

  void SetBucketRoot(std::string address) { bucketRoot_ = std::move(address); }
  const std::string& BucketRoot() const { return bucketRoot_; }

  // A reference to the root address; one that does not parse is not valid, and resolving it
  // faults with Error().
  StorageReference GetReferenceFromUrl(std::string_view address);

  PendingResult<std::string> GetDownloadUrl(const StorageReference& reference);

  // Seconds since 1970 by the client's clock (the options' clock, else the system's).
  std::int64_t Now() const;
  void SetClock(std::function<std::int64_t()> clock) { options_.clock = std::move(clock); }
  // How long an address resolved for `reference` stays valid, in seconds: the presigned
  // lifetime for s3://; nullopt (no limit) for file:// and http(s)://.
  std::optional<std::int64_t> AddressLifetime(const StorageReference& reference) const;
  // When a cache should resolve such an address again, given the client's time at which it was
  // asked for: a margin before it stops being valid (nullopt: never).
  std::optional<std::int64_t> RefreshTime(const StorageReference& reference, std::int64_t askedAt) const;

  // See the top of this file. Look-ups asked for afterwards are cancelled.
  void Shutdown();

  // Replaces the real backends (tests); nullptr puts them back.
  void SetBackend(std::shared_ptr<StorageBackend> backend) { override_ = std::move(backend); }
  const StorageOptions& Options() const { return options_; }
  // The resolutions started so far (a cache hit starts none).
  std::uint64_t ResolutionCount() const { return resolutions_; }

  WorkerPool& Pool() { return *pool_; }

 private:
  StorageOptions options_;
  std::string bucketRoot_;
  std::shared_ptr<StorageBackend> override_;
  std::shared_ptr<StorageBackend> real_;
  std::uint64_t resolutions_ = 0;
  // Set by Shutdown; in-flight requests poll it.
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<WorkerPool> pool_;  // last: joined first, while the rest still stands
};

// --- the dependency check
// 0 when the services can be used; else why not.
enum DependencyStatus : std::int32_t {
  kDependencyAvailable = 0,
  kDependencyBadAddress = 1,        // the bucket setting is not an address
  kDependencyUnsupportedScheme = 2, // it names a scheme no backend serves
  kDependencyFolderMissing = 3,     // file://: the folder does not exist
  kDependencyFolderUnreadable = 4,  // file://: the folder cannot be read
  kDependencyHttpMissing = 5,       // http(s)://, s3://: the HTTP stack cannot serve the scheme
  kDependencyCertificatesMissing = 6,  // https and s3 without an endpoint: no CA certificates
  kDependencyOther = 7,             // s3://: no credentials; anything else
};

// The checks for `bucketRoot`, at once, on the caller's thread.
std::int32_t CheckDependencies(const std::string& bucketRoot);
// The same on the default client's pool, for its bucket root. libcurl, when the root needs it,
// is loaded and set up on the calling thread first.
PendingResult<std::int32_t> CheckAndFixDependenciesAsync();
// Why `bucketRoot` cannot serve, in words, for a non-zero `status` of the check ("" for 0):
// "it names a scheme that is not supported (...)", "the folder does not exist", ...
// Never a secret: it names variables, not their values.
std::string DependencyProblem(std::int32_t status, const std::string& bucketRoot);

}  // namespace vitrine::cloud
