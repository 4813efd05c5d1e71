#pragma once
// A CPU-side RGBA8 picture. The renderer uploads it on first use and again
// whenever its version changes; tests and headless runs never need a GPU.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Reflection.h"

namespace bw {

class Texture {
 public:
  Texture(std::string name, int width, int height);
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Rows bottom to top, 4 bytes a pixel.
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  void resize(int width, int height);
  // Call after changing pixels.
  void touch() { ++version_; }
  uint64_t version() const { return version_; }
  bool linearFilter = true;

  // Renderer's cache slot.
  uint32_t gpuHandle = 0;
  uint64_t gpuVersion = 0;

 private:
  std::string name_;
  int width_, height_;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 1;
};

// Textures by name: PNG/JPEG files in assets/textures (loaded on first
// request) and textures the program makes (catalogue pictures, glyph atlas).
class TextureLibrary {
 public:
  static TextureLibrary& instance();
  // Null (logged once) when neither registered nor loadable.
  std::shared_ptr<Texture> get(const std::string& name);
  void add(std::shared_ptr<Texture> texture);
  bool has(const std::string& name) const;
  void setFolder(std::string folder) { folder_ = std::move(folder); }

 private:
  std::string folder_;
  std::vector<std::shared_ptr<Texture>> textures_;
  std::vector<std::string> failed_;
};

// Loads a PNG or JPEG; null (with `error` set) on failure.
std::shared_ptr<Texture> loadTextureFile(const std::string& path, const std::string& name, std::string* error);
bool writePng(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);

// A texture field is written in data files by name.
using TextureRef = std::shared_ptr<Texture>;
template <>
struct FieldCodec<TextureRef> {
  static json write(const TextureRef& t, const WriteContext&) { return t ? json(t->name()) : json(nullptr); }
  static void read(const json& j, TextureRef& t, const ReadContext&) {
    t = j.is_null() ? nullptr : TextureLibrary::instance().get(j.get<std::string>());
  }
};

}  // namespace bw
