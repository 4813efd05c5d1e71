// Pictures in and out: rows stay bottom-up through PNG files, the library
// loads by name from its folder and says once what it cannot find.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "engine/render/Texture.h"

namespace bw::test {
namespace {

TEST(Textures, PngRoundTripKeepsBottomUpRows) {
  std::string path = (renderTempDir() / "roundtrip.png").string();
  // 3 x 2: bottom row red, green, blue; top row white, black, half-transparent grey.
  const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                   255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 128};
  ASSERT_TRUE(writePng(path, 3, 2, px.data()));
  std::string error;
  auto tex = loadTextureFile(path, "roundtrip", &error);
  ASSERT_TRUE(tex) << error;
  EXPECT_EQ(tex->name(), "roundtrip");
  EXPECT_EQ(tex->width(), 3);
  EXPECT_EQ(tex->height(), 2);
  EXPECT_EQ(tex->pixels(), px);
}

TEST(Textures, BadFilesAndPicturesAreRefusedWithAReason) {
  LogCapture log;
  std::string dir = renderTempDir().string();
  std::ofstream(dir + "/broken.png") << "not a picture";
  std::string error;
  EXPECT_FALSE(loadTextureFile(dir + "/broken.png", "broken", &error));
  EXPECT_NE(error.find("broken.png"), std::string::npos);
  EXPECT_FALSE(loadTextureFile(dir + "/missing.png", "missing", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(writePng(dir + "/empty.png", 0, 0, nullptr));
  EXPECT_FALSE(writePng(dir + "/no-such-folder/x.png", 1, 1, std::vector<uint8_t>(4, 0).data()));
  EXPECT_GE(log.count("cannot write PNG"), 2);
}

TEST(Textures, LibraryLoadsByNameOnceAndLogsWhatItCannotFindOnce) {
  std::string dir = (renderTempDir() / "textures").string();
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> px(2 * 2 * 4, 200);
  ASSERT_TRUE(writePng(dir + "/grass.png", 2, 2, px.data()));
  std::ofstream(dir + "/rotten.jpg") << "garbage";

  TextureLibrary& lib = TextureLibrary::instance();
  lib.setFolder(dir);
  LogCapture log;
  auto a = lib.get("grass");
  auto b = lib.get("grass.png");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(lib.get("grass"), a);  // loaded once
  EXPECT_FALSE(lib.get("nothing-here"));
  EXPECT_FALSE(lib.get("nothing-here"));
  EXPECT_EQ(log.count("texture 'nothing-here' not found"), 1);
  EXPECT_FALSE(lib.get("rotten"));
  EXPECT_TRUE(log.contains("rotten.jpg"));  // the reason names the unreadable file
  EXPECT_FALSE(lib.get("../textures/grass"));
  EXPECT_FALSE(lib.get(""));

  // Made textures are found by name and replace a failed lookup.
  auto made = std::make_shared<Texture>("nothing-here", 1, 1);
  lib.add(made);
  EXPECT_EQ(lib.get("nothing-here"), made);
  EXPECT_TRUE(lib.has("nothing-here"));

  // Data files name textures; unknown names read as none.
  TextureRef ref;
  FieldCodec<TextureRef>::read(json("grass"), ref, ReadContext{});
  EXPECT_EQ(ref, a);
  EXPECT_EQ(FieldCodec<TextureRef>::write(ref, WriteContext{}), json("grass"));
  lib.setFolder("");
}

}  // namespace
}  // namespace bw::test
