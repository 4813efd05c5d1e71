// Where an installed program finds its assets.
#include "engine/core/AssetDir.h"

#include <gtest/gtest.h>

namespace bw::test {

TEST(AssetDir, AnInstalledProgramLooksInItsPrefixsShareFolder) {
  const struct {
    const char* exe;
    const char* assets;
  } cases[] = {
      {"/usr/lib/brasswick/brasswick", "/usr/share/brasswick/assets"},  // the Debian package
      {"/opt/bw/bin/brasswick", "/opt/bw/share/brasswick/assets"},      // a plain install
      {"/tmp/root/usr/lib/brasswick/brasswick", "/tmp/root/usr/share/brasswick/assets"},  // unpacked anywhere
  };
  for (const auto& c : cases) EXPECT_EQ(installedAssetDir(c.exe), c.assets) << c.exe;
}

TEST(AssetDir, AProgramRunFromItsBuildTreeReadsTheSourceTreesAssets) {
  EXPECT_EQ(defaultAssetDir(), BRASSWICK_ASSET_DIR);
}

}  // namespace bw::test
