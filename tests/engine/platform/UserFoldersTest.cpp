// The pictures folder the desktop names.
#include "engine/platform/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "TempDir.h"

namespace bw::test {

// The home folder is passed in, so these cases do not depend on the environment. A value must
// start with $HOME or be absolute, and the key must match in full: XDG_PICTURES_DIRX does not
// count as XDG_PICTURES_DIR.
TEST(UserFolders, TheDesktopsFolderNamesAreReadAsXdgUserDirsWritesThem) {
  const struct {
    const char* text;
    const char* folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},  // the last one wins
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/ann"},
      {"XDG_PICTURES_DIR=\"pics\"\n", ""},              // relative: not a folder the desktop writes
      {"XDG_PICTURES_DIR=\"$OTHER/pics\"\n", ""},       // no other variables
      {"XDG_PICTURES_DIRX=\"$HOME/x\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(userDirFrom(c.text, "XDG_PICTURES_DIR", "/home/ann"), c.folder) << c.text;
}

TEST(UserFolders, PicturesComeFromTheEnvironmentThenTheDesktopsFileThenHome) {
  const auto dir = testTempDir("user-folders");
  std::filesystem::create_directories(dir / "config");
  const std::string home = (dir / "home").string();
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  unsetenv("XDG_PICTURES_DIR");
  // No user-dirs.dirs has been written yet, so the answer falls back to Pictures under home.
  EXPECT_EQ(userPicturesFolder(), home + "/Pictures");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next call reads it.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
  EXPECT_EQ(userPicturesFolder(), home + "/Fotos");
  setenv("XDG_PICTURES_DIR", "/srv/shots", 1);
  EXPECT_EQ(userPicturesFolder(), "/srv/shots");
  // Cleared first, since the variable would otherwise still answer and hide the missing home.
  unsetenv("XDG_PICTURES_DIR");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(userPicturesFolder(), "") << "no home: nowhere to put pictures";
}

}  // namespace bw::test
