// Bucket addresses, object paths, percent-encoding and what a message may show.
#include <gtest/gtest.h>

#include "platform/cloud/address.h"

namespace vitrine::cloud {
namespace {

TEST(BucketAddressTest, ParsesEachSchemeAndRefusesTheRest) {
  struct Case {
    const char* address;
    bool ok;
    Scheme scheme;
    const char* authority;
    const char* prefix;
  } cases[] = {
      {"file:///srv/bucket", true, Scheme::File, "/srv/bucket", ""},
      {"file:///srv/my%20bucket/", true, Scheme::File, "/srv/my bucket", ""},
      {"file://localhost/srv/b", true, Scheme::File, "/srv/b", ""},
      {"http://127.0.0.1:8080/videos/", true, Scheme::Http, "127.0.0.1:8080", "videos"},
      {"https://cdn.example.org", true, Scheme::Https, "cdn.example.org", ""},
      {"s3://videos/catalogue/v1", true, Scheme::S3, "videos", "catalogue/v1"},
      {"s3://videos", true, Scheme::S3, "videos", ""},
      {"ftp://host/x", false, {}, "", ""},
      {"/srv/bucket", false, {}, "", ""},
      {"file://relative/path", false, {}, "", ""},
      {"http:///nohost", false, {}, "", ""},
      {"s3://", false, {}, "", ""},
      {"s3://key:secret@videos", false, {}, "", ""},
      {"http://host/x?sig=1", false, {}, "", ""},
      {"http://ho st/x", false, {}, "", ""},
      {"file:///srv/%zz", false, {}, "", ""},
      {"file:///srv/%00x", false, {}, "", ""},
  };
  for (const Case& c : cases) {
    auto a = ParseBucketAddress(c.address);
    const std::string error = a.Error();
    ASSERT_EQ(a.Ok(), c.ok) << c.address << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.address;
      EXPECT_EQ(error.find("secret"), std::string::npos) << c.address;
      continue;
    }
    EXPECT_EQ(a->scheme, c.scheme) << c.address;
    EXPECT_EQ(a->authority, c.authority) << c.address;
    EXPECT_EQ(a->prefix, c.prefix) << c.address;
  }
}

TEST(BucketAddressTest, PathSegmentsAreEncodedExactlyOnce) {
  EXPECT_EQ(EncodePath("English-Short/steam engine.mp4"), "English-Short/steam%20engine.mp4");
  EXPECT_EQ(EncodePath("a+b/c%20d"), "a%2Bb/c%2520d");  // a literal % is data, not an escape
  EXPECT_EQ(EncodePath("Türkçe/saat kulesi.mp4"), "T%C3%BCrk%C3%A7e/saat%20kulesi.mp4");
  EXPECT_EQ(EncodeComponent("a/b"), "a%2Fb");
  EXPECT_EQ(EncodePath("~-._"), "~-._");
  EXPECT_EQ(DecodeComponent(EncodePath("Türkçe/a b+c")), "Türkçe/a b+c");
}

TEST(BucketAddressTest, JoinKeepsNamesAsTheyAreAndDropsEmptySegments) {
  EXPECT_EQ(JoinObjectPath("", "English/.mp4"), "English/.mp4");
  EXPECT_EQ(JoinObjectPath("prefix/", "/English-Short/ Steam.mp4"), "prefix/English-Short/ Steam.mp4");
  EXPECT_EQ(JoinObjectPath("a//b", ""), "a/b");
}

TEST(BucketAddressTest, WhatAMessageShowsHoldsNoCredentialsOrQuery) {
  auto a = ParseBucketAddress("https://user:hunter2@cdn.example.org/v");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->userInfo, "user:hunter2@");
  EXPECT_EQ(Describe(*a, "English/x.mp4"), "https://cdn.example.org/v/English/x.mp4");
}

TEST(BucketAddressTest, ObjectPathsThatServersWouldResolveOtherwiseAreNamedAsProblems) {
  using namespace std::string_literals;
  struct Case {
    std::string path;
    const char* problem;  // "" when the path can be fetched as it is
  } cases[] = {
      {"English/steam engine.mp4", ""},
      {"English/.mp4", ""},
      {"English/...mp4", ""},
      {"..English/a..b/.hidden.mp4", ""},
      {"English/../German/x.mp4", "\"..\" segment"},
      {"../x.mp4", "\"..\" segment"},
      {"English/./x.mp4", "\".\" segment"},
      {"English/.", "\".\" segment"},
      {"English/x\0.txt.mp4"s, "control character"},
      {"English/x\n.mp4", "control character"},
      {"English/x\r.mp4", "control character"},
      {"English/x\t.mp4", "control character"},
      {"English/x\x7f.mp4", "control character"},
  };
  for (const Case& c : cases) {
    std::string problem = ObjectPathProblem(c.path);
    if (*c.problem == 0) EXPECT_EQ(problem, "") << c.path;
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.path << ": " << problem;
  }
}

TEST(ServiceEndpointTest, TheHostIsKeptAsItIsSentAndThePathIsKeptEncodedOnce) {
  struct Case {
    const char* address;
    const char* scheme;  // nullptr: refused
    const char* host;
    const char* path;
  } cases[] = {
      {"http://127.0.0.1:7480", "http", "127.0.0.1:7480", ""},
      {"http://127.0.0.1:80", "http", "127.0.0.1", ""},        // the default port is not sent
      {"http://127.0.0.1:080/", "http", "127.0.0.1", ""},
      {"https://store.example.org:443", "https", "store.example.org", ""},
      {"https://store.example.org:80", "https", "store.example.org:80", ""},
      {"http://[::1]:80", "http", "[::1]", ""},
      {"http://[::1]:9000", "http", "[::1]:9000", ""},
      {"http://[::1]", "http", "[::1]", ""},
      {"http://gw.local/s3/", "http", "gw.local", "/s3"},
      {"http://gw.local/my%20store/v1", "http", "gw.local", "/my%20store/v1"},
      {"http://gw.local/a b", "http", "gw.local", "/a%20b"},
      {"ftp://gw.local", nullptr, "", ""},
      {"gw.local:9000", nullptr, "", ""},
      {"http://", nullptr, "", ""},
      {"http://:9000", nullptr, "", ""},
      {"http://gw.local:", nullptr, "", ""},
      {"http://gw.local:0", nullptr, "", ""},
      {"http://gw.local:65536", nullptr, "", ""},
      {"http://gw.local:99999999999999999999", nullptr, "", ""},
      {"http://gw.local:9x", nullptr, "", ""},
      {"http://key:secret@gw.local", nullptr, "", ""},
      {"http://gw.local/s3?x=1", nullptr, "", ""},
      {"http://gw.local/s3/../other", nullptr, "", ""},
      {"http://gw.local/%2e%2e/other", nullptr, "", ""},
      {"http://gw.local/a%2Fb", nullptr, "", ""},
      {"http://gw.local/%zz", nullptr, "", ""},
      {"http://gw.local\r\nX-Injected: 1", nullptr, "", ""},
      {"http://gw local", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    auto e = ParseServiceEndpoint(c.address);
    const std::string error = e.Error();
    if (!c.scheme) {
      EXPECT_FALSE(e) << c.address;
      EXPECT_FALSE(error.empty()) << c.address;
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(e) << c.address << ": " << error;
    EXPECT_EQ(e->scheme, c.scheme) << c.address;
    EXPECT_EQ(e->host, c.host) << c.address;
    EXPECT_EQ(e->path, c.path) << c.address;
  }
}

}  // namespace
}  // namespace vitrine::cloud
