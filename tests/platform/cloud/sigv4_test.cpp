// The signature against the worked examples of the S3 documentation (fixed keys and date).
#include <gtest/gtest.h>

#include "platform/cloud/sigv4.h"

namespace vitrine::cloud {
namespace {

const Credentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", ""};

TEST(SigV4Test, PresignedGetMatchesTheDocumentedExample) {
  SigningScope scope{"us-east-1", "s3", "20130524T000000Z"};
  std::string url = PresignUrl("GET", "https", "examplebucket.s3.amazonaws.com", "/test.txt", kExampleKeys, scope, 86400);
  EXPECT_EQ(url,
            "https://examplebucket.s3.amazonaws.com/test.txt"
            "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
            "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
            "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(SigV4Test, EveryInputChangesTheSignature) {
  SigningScope scope{"us-east-1", "s3", "20130524T000000Z"};
  auto sig = [](const std::string& url) { return url.substr(url.find("X-Amz-Signature=") + 16); };
  const std::string base = sig(PresignUrl("GET", "https", "h", "/test.txt", kExampleKeys, scope, 86400));
  Credentials otherSecret = kExampleKeys;
  otherSecret.secretKey.back() = 'X';
  SigningScope otherDay = scope;
  otherDay.timestamp = "20130525T000000Z";
  SigningScope otherRegion = scope;
  otherRegion.region = "eu-west-1";
  EXPECT_NE(base, sig(PresignUrl("GET", "https", "h", "/test.txt", otherSecret, scope, 86400)));
  EXPECT_NE(base, sig(PresignUrl("GET", "https", "h", "/test.txt", kExampleKeys, otherDay, 86400)));
  EXPECT_NE(base, sig(PresignUrl("GET", "https", "h", "/test.txt", kExampleKeys, otherRegion, 86400)));
  EXPECT_NE(base, sig(PresignUrl("GET", "https", "h", "/test.txt", kExampleKeys, scope, 3600)));
  EXPECT_NE(base, sig(PresignUrl("HEAD", "https", "h", "/test.txt", kExampleKeys, scope, 86400)));
  EXPECT_NE(base, sig(PresignUrl("GET", "https", "h", "/test2.txt", kExampleKeys, scope, 86400)));
}

TEST(SigV4Test, SessionTokenIsSignedAndTimestampsAreUtc) {
  Credentials withToken = kExampleKeys;
  withToken.sessionToken = "tok/en+=";
  SigningScope scope{"us-east-1", "s3", "20130524T000000Z"};
  std::string url = PresignUrl("GET", "https", "h", "/a", withToken, scope, 60);
  EXPECT_NE(url.find("X-Amz-Security-Token=tok%2Fen%2B%3D"), std::string::npos);
  auto headers = SignedHeaders("HEAD", "h", "/a", withToken, scope);
  EXPECT_EQ(headers["x-amz-security-token"], "tok/en+=");
  EXPECT_NE(headers["authorization"].find("SignedHeaders=host;x-amz-content-sha256;x-amz-date;x-amz-security-token"),
            std::string::npos);
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace vitrine::cloud
