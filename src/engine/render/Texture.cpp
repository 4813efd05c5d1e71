/*
 * Keeps RGBA8 pictures in memory, finds them by name and moves them to and from image files. A
 * lookup tries the registered list, then the names that failed before, and only then the disk,
 * where stb_image decodes the file. Loaded and added textures share one list, so a lookup treats
 * them alike. Image files run top-down and textures bottom-up, so loading and writing both pass
 * through the same row flip. The stb implementations are compiled into this source, with the
 * decoders limited to PNG and JPEG.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

#include "engine/core/AssetDir.h"
#include "engine/core/EngineContext.h"
#include "engine/log/Log.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace bw {

namespace {

int clampSize(int v) { return std::max(0, v); }

// Swaps rows in place from both ends inward, assuming 4 bytes a pixel. With an odd height the
// middle row stays put: for 5 rows, 0 swaps with 4, 1 with 3, and 2 is untouched.
void flipRows(uint8_t* pixels, int width, int height) {
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(stride);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = pixels + static_cast<size_t>(y) * stride;
    uint8_t* b = pixels + static_cast<size_t>(height - 1 - y) * stride;
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

// Worked out at each call, so an engine context that appears later is taken into account.
std::string defaultFolder() {
  if (const EngineContext* e = EngineContext::current(); e && !e->assetDir.empty()) return e->assetDir + "/textures";
  return defaultAssetDir() + "/textures";
}

}  // namespace

// The buffer size relies on width_ and height_ being declared before pixels_, since members are
// initialised in declaration order. Negative sizes become 0 and give an empty buffer.
Texture::Texture(std::string name, int width, int height)
    : name_(std::move(name)), width_(clampSize(width)), height_(clampSize(height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {}

// Old pixels are not kept: the whole picture becomes zero bytes, even if the size is the same.
void Texture::resize(int width, int height) {
  width_ = clampSize(width);
  height_ = clampSize(height);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
  touch();
}

TextureLibrary& TextureLibrary::instance() {
  static TextureLibrary library;
  return library;
}

std::shared_ptr<Texture> TextureLibrary::get(const std::string& name) {
  // An empty name is neither logged nor remembered; the front() test further down also relies on
  // this return.
  if (name.empty()) return nullptr;
  for (const auto& t : textures_)
    if (t->name() == name) return t;
  // Spares a missing texture a new disk search and a new warning at each request.
  if (std::find(failed_.begin(), failed_.end(), name) != failed_.end()) return nullptr;

  const std::string folder = folder_.empty() ? defaultFolder() : folder_;
  // A name may carry its extension or leave it off; it never leaves the folder.
  if (name.find("..") != std::string::npos || name.front() == '/') {
    // Two dots in a row anywhere count, so "a..b" is refused as well.
    Log::warning("texture '" + name + "' refused: names are relative to " + folder);
    failed_.push_back(name);
    return nullptr;
  }
  std::string reason = "no such file";
  // The bare name goes first, so "wood.png" is found as written, while "wood" goes on to wood.png,
  // wood.jpg and wood.jpeg. The first file that decodes wins.
  for (const char* ext : {"", ".png", ".jpg", ".jpeg"}) {
    std::string path = folder + "/" + name + ext;
    std::string error;
    if (auto t = loadTextureFile(path, name, &error)) {
      textures_.push_back(t);
      return t;
    }
    // If wood.png is damaged and wood.jpg is absent, the warning still gives the decoding error,
    // because a later "cannot open" does not replace it.
    if (error.rfind("cannot open", 0) != 0) reason = error;  // the file is there but unreadable
  }
  Log::warning("texture '" + name + "' not found in " + folder + " (" + reason + ")");
  failed_.push_back(name);
  return nullptr;
}

void TextureLibrary::add(std::shared_ptr<Texture> texture) {
  if (!texture) return;
  for (auto& t : textures_)
    if (t->name() == texture->name()) {
      // Replaces the library's pointer only; whoever already holds the old texture keeps the old
      // picture.
      t = std::move(texture);
      return;
    }
  failed_.erase(std::remove(failed_.begin(), failed_.end(), texture->name()), failed_.end());
  textures_.push_back(std::move(texture));
}

bool TextureLibrary::has(const std::string& name) const {
  for (const auto& t : textures_)
    if (t->name() == name) return true;
  return false;
}

std::shared_ptr<Texture> loadTextureFile(const std::string& path, const std::string& name, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb deliver four channels whatever the file holds, which the copy size below
  // depends on.
  uint8_t* data = stbi_load_from_file(f, &w, &h, &channels, 4);
  std::fclose(f);
  if (!data) {
    if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable image");
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(name, w, h);
  std::memcpy(tex->pixels().data(), data, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  flipRows(tex->pixels().data(), w, h);  // files are top-down, textures bottom-up
  tex->touch();
  return tex;
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp) {
  if (width <= 0 || height <= 0 || !rgbaBottomUp) {
    Log::error("cannot write PNG " + path + ": empty picture");
    return false;
  }
  // flipRows works in place, and the caller's pixels are const, so a copy is flipped.
  std::vector<uint8_t> topDown(rgbaBottomUp, rgbaBottomUp + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  flipRows(topDown.data(), width, height);
  if (!stbi_write_png(path.c_str(), width, height, 4, topDown.data(), width * 4)) {
    Log::error("cannot write PNG " + path);
    return false;
  }
  return true;
}

}  // namespace bw
