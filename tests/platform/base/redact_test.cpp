// What a message may show of an address: never a user part, a query or a fragment.
#include "platform/base/redact.h"

#include <gtest/gtest.h>

namespace vitrine {
namespace {

TEST(RedactAddressTest, KeepsSchemeHostAndPathOnly) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://127.0.0.1:9/b/x.mp4?X-Amz-Signature=abc&X-Amz-Credential=AKID", "http://127.0.0.1:9/b/x.mp4"},
      {"https://u:p@host/x#frag", "https://host/x"},
      {"https://u:p@host", "https://host"},
      {"https://a@b@host/p@q", "https://host/p@q"},  // the last '@' of the authority; the path keeps its own
      {"s3://bucket/prefix", "s3://bucket/prefix"},
      {"no scheme?q=1", "no scheme"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactAddress(c.url), c.shown) << c.url;
}

TEST(RedactAddressTest, CutsEveryAddressInALineAndSaysWhereAQueryWent) {
  EXPECT_EQ(RedactAddresses("Opening failed: http://u:p@127.0.0.1:9/a%20b.mp4?X-Amz-Signature=abc: refused"),
            "Opening failed: http://127.0.0.1:9/a%20b.mp4?... refused");
  EXPECT_EQ(RedactAddresses("'https://h/x#t' and file:///tmp/y.mp4"), "'https://h/x?...' and file:///tmp/y.mp4");
  EXPECT_EQ(RedactAddresses("no address here"), "no address here");
  EXPECT_EQ(RedactAddresses("a://u@h/1?s b://v@h/2"), "a://h/1?... b://h/2");
}

}  // namespace
}  // namespace vitrine
