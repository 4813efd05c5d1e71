// Catalogue pictures: drawn from the template, cached as PNG by name and a
// hash of the description, reused by later starts.
#include "hud/CataloguePictures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/menus/MenusFixture.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "engine/scene/TemplateStore.h"
#include "TempDir.h"

namespace bw::test {

namespace {
std::string crate(const std::string& name, const std::string& color) {
  return R"({"name": ")" + name + R"(", "tag": "WeldObject", "children": [
    {"name": "Body", "scale": [1, 0.5, 1], "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube", "color": ")" +
         color + R"("}}]}]})";
}
}  // namespace

// Points the cache at a temporary folder through XDG_CACHE_HOME. The folder is emptied first, so
// that a picture left by an earlier run cannot pass for a cached one, and the variable is unset at
// the end so that it does not reach later tests.
class CataloguePicturesTest : public MenusTest {
 protected:
  CataloguePicturesTest() {
    cache_ = testTempDir("pictures");
    std::filesystem::remove_all(cache_);
    ::setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
  }
  ~CataloguePicturesTest() override {
    ::unsetenv("XDG_CACHE_HOME");
    std::filesystem::remove_all(cache_);
  }
  // Returns the store's own template, not a copy, so a test's changes to it count as changes to
  // the description. desc must be one template object with a name, which is used to look it up
  // again.
  GameObject& add(const std::string& desc) {
    TemplateStore& store = engine_.templates();
    EXPECT_TRUE(store.loadJson(json::parse(desc), "test"));
    return *store.find(json::parse(desc)["name"].get<std::string>());
  }
  std::filesystem::path cache_;
};

TEST_F(CataloguePicturesTest, TheHashFollowsTheDescriptionNotTheObjectIds) {
  GameObject& a = add(crate("HashA", "#ff0000"));
  // Loaded under another name so that find returns a separate object, then renamed to match.
  GameObject& b = add(crate("HashA2", "#ff0000"));
  b.setName("HashA");  // same description, other ids
  EXPECT_EQ(CataloguePictures::descriptionHash(a), CataloguePictures::descriptionHash(b));
  b.transform().child(0)->getComponent<MeshRenderer>()->color = Color(0, 1, 0);
  EXPECT_NE(CataloguePictures::descriptionHash(a), CataloguePictures::descriptionHash(b));
  EXPECT_NE(CataloguePictures::cachePath(a, 64), CataloguePictures::cachePath(b, 64));
  // rfind from position 0 returning 0 is a prefix test: the file name begins with the template's
  // name and a dash.
  EXPECT_EQ(CataloguePictures::cachePath(a, 64).rfind(CataloguePictures::cacheFolder() + "/HashA-", 0), 0u);
}

TEST_F(CataloguePicturesTest, AnUnsafeNameStaysInsideTheCacheFolder) {
  GameObject& t = add(crate("Evil", "#ff0000"));
  // Taken as it is, this name would add folders to the path; the picture's parent must still be
  // the cache folder itself.
  t.setName("../../etc/passwd");
  std::filesystem::path p = CataloguePictures::cachePath(t, 64);
  EXPECT_EQ(p.parent_path(), std::filesystem::path(CataloguePictures::cacheFolder()));
}

TEST_F(CataloguePicturesTest, ACachedPictureIsReusedInsteadOfDrawn) {
  GameObject& t = add(crate("CachedCrate", "#ff0000"));
  const int size = 16;
  // A picture of plain blue where the cache expects this template's: what
  // comes back is what the file holds, not a fresh drawing of a red crate.
  std::vector<uint8_t> blue(size * size * 4);
  // Four bytes a pixel: red, green, blue, alpha. The vector starts at zero, so setting the last
  // two to 255 gives opaque blue.
  for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
  std::filesystem::create_directories(CataloguePictures::cacheFolder());
  ASSERT_TRUE(writePng(CataloguePictures::cachePath(t, size), size, size, blue.data()));
  TextureRef tex = CataloguePictures::pictureOf(t, size);
  ASSERT_TRUE(tex);
  ASSERT_EQ(tex->width(), size);
  EXPECT_EQ(tex->pixels(), blue);
  // Asked again in the same run, the same texture is shared.
  EXPECT_EQ(CataloguePictures::pictureOf(t, size), tex);
}

TEST_F(CataloguePicturesTest, AFreshTemplateIsDrawnAndStoredAndABrokenCacheFileIsRedrawn) {
  GameObject& t = add(crate("FreshCrate", "#d04020"));
  const int size = 32;
  const std::string path = CataloguePictures::cachePath(t, size);
  std::filesystem::create_directories(CataloguePictures::cacheFolder());
  { std::ofstream(path) << "not a png"; }
  // The text file sits at the path where the cache expects this picture, so the call finds it,
  // logs it as unreadable and draws anew.
  TextureRef tex = CataloguePictures::pictureOf(t, size);
  ASSERT_TRUE(tex);
  EXPECT_TRUE(log_.contains("is unreadable"));
  ASSERT_FALSE(log_.contains("could not be drawn")) << "no graphics device in this run";
  // The drawing shows the crate in the middle, on the menu's opaque tile.
  const auto& px = tex->pixels();
  // Byte offset of the middle pixel: (16 * 32 + 16) * 4 = 2112. The second sample, at column 4 and
  // row 4, is at (4 * 32 + 4) * 4 = 528, on the tile but outside the crate.
  const size_t mid = (static_cast<size_t>(size / 2) * size + size / 2) * 4;
  EXPECT_GT(px[mid + 3], 200);
  EXPECT_GT(px[mid], px[mid + 2]) << "reddish";
  const size_t inside = (static_cast<size_t>(4) * size + 4) * 4;
  EXPECT_EQ(px[inside + 3], 255) << "the tile is opaque";
  EXPECT_LT(px[inside], px[inside + 2]) << "and bluish grey";
  std::string error;
  // The new drawing must have replaced the broken file pixel for pixel, with no .part file left
  // beside it.
  auto stored = loadTextureFile(path, "reread", &error);
  ASSERT_TRUE(stored) << error;
  EXPECT_EQ(stored->pixels(), px);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// Underscores become single spaces and are dropped at either end, and a capital after a small
// letter starts a new word. ABC stays whole because no small letter precedes its capitals, and
// digits split nothing, as in Pillar 3m. Cyrillic letters pass through unchanged.
TEST(CataloguePictureCaptions, ReadTheTemplateNameAsWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"Block_1x1", "Block 1x1"},   {"OilDrum", "Oil Drum"},     {"TrafficCone", "Traffic Cone"},
      {"Crate_Wood", "Crate Wood"}, {"Tire", "Tire"},            {"Pillar_3m", "Pillar 3m"},
      {"Ball__Big_", "Ball Big"},   {"_Lamp", "Lamp"},           {"ABC", "ABC"},
      {"", ""},                     {"Стул_Большой", "Стул Большой"}};
  for (auto [name, caption] : cases) EXPECT_EQ(CataloguePictures::captionOf(name), caption) << name;
}

TEST_F(CataloguePicturesTest, TheCaptionGoesIntoThePictureButtonsText) {
  build(R"([{"name": "Picture", "children": [{"name": "Caption", "active": false,
              "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
            {"name": "Bare"}])");
  CataloguePictures::setCaption(at("Picture"), "Oil Drum");
  EXPECT_EQ(at("Picture/Caption").getComponent<Text>()->text, "Oil Drum") << "found while still hidden";
  CataloguePictures::setCaption(at("Bare"), "Oil Drum");  // no text: nothing to do, nothing breaks
}

}  // namespace bw::test
