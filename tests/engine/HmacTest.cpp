// Signatures of the reward service's requests: HMAC-SHA256 against the published test vectors,
// and the comparison used to check them.
#include <gtest/gtest.h>

#include <set>

#include "engine/Hmac.h"

namespace {

TEST(Hmac, MatchesThePublishedVectors) {
  struct Case {
    std::string key, data, hex;
  } cases[] = {
      // RFC 4231, test cases 1 and 2.
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::HmacSha256Hex(c.key, c.data), c.hex);
  // FIPS 180-2: SHA-256 of "abc".
  EXPECT_EQ(engine::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Hmac, SameSecretComparesWholeTexts) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {{"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false}, {"", "", true}, {"a", "", false}};
  for (const auto& c : cases) EXPECT_EQ(engine::SameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(Hmac, RandomHexIsFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string h = engine::RandomHex(16);
    ASSERT_EQ(h.size(), 32u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(h);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
