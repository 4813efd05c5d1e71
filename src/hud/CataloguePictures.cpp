/*
 * Produces template pictures by trying the cheapest source first: the texture library in memory,
 * then a PNG on disk, then the renderer. The template is written out as JSON and hashed, and the
 * hash, the size and the style number all go into the file name, so a change to one of them leads
 * to a new path instead of a stale picture. That file name is also the library key, which keeps
 * both levels in step. A fresh drawing is laid over a tile before it is stored.
 */
#include "hud/CataloguePictures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/platform/ObjectPicture.h"
#include "engine/ui/Text.h"

namespace bw::CataloguePictures {

namespace {

// Bumped whenever the look of the pictures changes, so that older cached
// pictures are not taken for current ones.
constexpr int kPictureStyle = 2;

// Calls itself for each child, so a change deep in the tree alters the hash of the root.
// Components and children are kept as arrays, so their order counts too.
json describe(const GameObject& obj) {
  WriteContext ctx;
  ctx.forDump = true;
  // Ids differ between runs; names do not.
  ctx.objectRef = [](const GameObject* o) { return o ? json(o->name()) : json(nullptr); };
  const Transform& t = obj.transform();
  json d = {{"name", obj.name()},
            {"tag", obj.tag()},
            {"layer", obj.layer()},
            {"active", obj.activeSelf()},
            {"p", {t.localPosition().x, t.localPosition().y, t.localPosition().z}},
            {"r", {t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w}},
            {"s", {t.localScale().x, t.localScale().y, t.localScale().z}}};
  json comps = json::array();
  for (const auto& c : obj.components()) {
    json fields = json::object();
    c->type().forEachField([&](const FieldInfo& f) {
      // Read-only fields are left out, so a value that merely reports state does not force a new
      // picture.
      if (!f.readonly) fields[f.name] = f.write(*c, ctx);
    });
    comps.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  d["components"] = comps;
  json children = json::array();
  for (const GameObject* child : t.children()) children.push_back(describe(*child));
  d["children"] = children;
  return d;
}

std::string safeFileName(const std::string& name) {
  std::string out;
  for (unsigned char ch : name) {
    // Bytes from 0x80 up pass, which keeps UTF-8 names whole. "A/B" and "A_B" both come out as
    // "A_B"; the hash in the path, taken over the raw name, tells them apart.
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '_' || ch >= 0x80;
    out += ok ? static_cast<char>(ch) : '_';
  }
  return out.empty() ? std::string("_") : out;
}

// A swatch in the colour of the template's first mesh, so that the menu
// still shows something where no picture can be drawn.
TextureRef swatch(const GameObject& tmpl, const std::string& name, int size) {
  // Light grey remains when the template has no mesh at all.
  Color c = Color::rgb8(180, 180, 180);
  if (auto* mr = tmpl.getComponentInChildren<MeshRenderer>(true)) c = mr->color;
  auto tex = std::make_shared<Texture>(name, size, size);
  auto& px = tex->pixels();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool border = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
      float k = border ? 0.6f : 1.0f;
      // Rows follow one another with four bytes a pixel; the cast comes first so that the product
      // is worked out in size_t.
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(clamp01(c.r * k) * 255);
      p[1] = static_cast<uint8_t>(clamp01(c.g * k) * 255);
      p[2] = static_cast<uint8_t>(clamp01(c.b * k) * 255);
      p[3] = 255;
    }
  tex->touch();
  return tex;
}

// Lays the drawing over the menu's tile: a soft vertical gradient with a thin
// light rim, so each picture reads as a button of the grid.
void putOnTile(Texture& tex) {
  const int w = tex.width(), h = tex.height();
  auto& px = tex.pixels();
  const Color bottom = Color::rgb8(44, 51, 62), top = Color::rgb8(74, 84, 100), rim = Color::rgb8(120, 132, 150);
  for (int y = 0; y < h; ++y) {
    // The test on h keeps a picture one row high from dividing by zero.
    Color back = Color::lerp(bottom, top, h > 1 ? float(y) / float(h - 1) : 0.0f);
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const Color tile = edge ? rim : back;
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      // Read before p[3] is overwritten below. The drawing is blended by its own alpha: a red of
      // 200 at alpha 51 (0.2) over the rim's 120 gives 40 + 96 = 136.
      const float a = p[3] / 255.0f;
      for (int c = 0; c < 3; ++c) {
        const float under = c == 0 ? tile.r : c == 1 ? tile.g : tile.b;
        p[c] = static_cast<uint8_t>(std::lround(p[c] * a + under * 255.0f * (1 - a)));
      }
      p[3] = 255;
    }
  }
}

}  // namespace

std::string captionOf(const std::string& templateName) {
  std::string out;
  auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (size_t i = 0; i < templateName.size(); ++i) {
    const char ch = templateName[i];
    if (ch == '_') {
      // A leading underscore adds nothing and a double one adds a single space.
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Only a capital right after a lower-case letter starts a new word, so runs of capitals stay
    // together: "BigTNTBox" reads "Big TNTBox".
    if (upper(ch) && i > 0 && lower(templateName[i - 1]) && !out.empty() && out.back() != ' ') out += ' ';
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void setCaption(GameObject& button, const std::string& caption) {
  if (Text* text = button.getComponentInChildren<Text>(true)) text->text = caption;
}

std::string cacheFolder() {
  // A variable that is set but empty counts as unset. With neither variable the folder is relative
  // to the working directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/brasswick/pictures";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/brasswick/pictures";
  return "brasswick-pictures";
}

uint64_t descriptionHash(const GameObject& tmpl) {
  std::string text = describe(tmpl).dump();
  uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

std::string cachePath(const GameObject& tmpl, int size) {
  // Sixteen hex digits and the terminating zero; the zero padding gives every hash the same width.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(descriptionHash(tmpl)));
  return cacheFolder() + "/" + safeFileName(tmpl.name()) + "-" + hex + "-" + std::to_string(size) + "-v" +
         std::to_string(kPictureStyle) + ".png";
}

TextureRef pictureOf(const GameObject& tmpl, int size) {
  // The hash is taken anew on each call, so a template changed during a run misses its old library
  // entry and is drawn again.
  const std::string path = cachePath(tmpl, size);
  // Within one run the same picture is shared by every scene that shows it.
  const std::string name = "picture:" + std::filesystem::path(path).filename().string();
  TextureLibrary& library = TextureLibrary::instance();
  if (library.has(name)) return library.get(name);

  // With an error code the file checks do not throw; a check that fails counts as no file, and the
  // picture is drawn.
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::string error;
    // A file that loads with other dimensions is refused as well and falls through to a new
    // drawing.
    if (auto tex = loadTextureFile(path, name, &error); tex && tex->width() == size && tex->height() == size) {
      library.add(tex);
      return tex;
    }
    Log::warning("picture cache: " + path + " is unreadable (" + error + "); drawing it again");
  }

  auto tex = std::make_shared<Texture>(name, size, size);
  if (!renderObjectPicture(tmpl, size, *tex)) {
    Log::warning("picture of \"" + tmpl.name() + "\" could not be drawn; showing its colour");
    auto stand = swatch(tmpl, name, size);
    // Kept under the picture's own name, so later calls in this run get the swatch without trying
    // to draw again; with no file written, the next run does try.
    library.add(stand);
    return stand;
  }
  putOnTile(*tex);
  tex->touch();
  library.add(tex);
  // The result is not tested here: without the folder the write below fails and is logged, and the
  // caller still gets the picture.
  std::filesystem::create_directories(cacheFolder(), ec);
  // Written under a temporary name and moved, so that a run stopped midway
  // never leaves half a picture in the cache.
  const std::string partial = path + ".part";
  if (writePng(partial, size, size, tex->pixels().data())) {
    // Both names are in the same folder, so the move stays within one directory and replaces a
    // file already there.
    std::filesystem::rename(partial, path, ec);
    if (ec) Log::warning("picture cache: cannot store " + path + ": " + ec.message());
  } else {
    Log::warning("picture cache: cannot write " + partial);
  }
  return tex;
}

}  // namespace bw::CataloguePictures
