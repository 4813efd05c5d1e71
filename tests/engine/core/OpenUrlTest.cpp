/*
 * Checks that the engine passes a URL on only when its scheme is http or https, with a system that
 * records what it receives standing in for a real browser.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"

namespace bw::test {

namespace {
struct BrowserStandIn : EngineSystem {
  std::vector<std::string> opened;
  bool openUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
};
}  // namespace

TEST_F(CoreTest, OnlyWebAddressesReachTheBrowser) {
  EXPECT_FALSE(engine_.openUrl("https://example.org/a")) << "nothing to open it with yet";
  BrowserStandIn browser;
  engine_.addSystem(&browser);
  EXPECT_TRUE(engine_.openUrl("https://example.org/a"));
  EXPECT_TRUE(engine_.openUrl("http://example.org/b"));
  // "httpsx" begins with "https", so it catches a check that compares only the first letters.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "", "httpsx://x"})
    EXPECT_FALSE(engine_.openUrl(refused)) << refused;
  EXPECT_EQ(browser.opened, (std::vector<std::string>{"https://example.org/a", "http://example.org/b"}));
}

}  // namespace bw::test
