#include "persistence/SaveFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include <pugixml.hpp>

#include "engine/log/Log.h"
#include "engine/render/Texture.h"

namespace bw::save {

// May be left unset: savesFolder tests it before the call and treats an unset function like an
// empty path.
std::function<std::string()> externalStoragePath;

std::string savesFolder() {
#ifdef __ANDROID__
  std::string external = externalStoragePath ? externalStoragePath() : std::string();
  if (external.empty()) {
    Log::error("saves: the host reports no external storage directory");
    return {};
  }
  return external + kAndroidSubfolder;
#else
  return kDesktopFolder;
#endif
}

bool ensureFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return true;
  std::filesystem::create_directories(folder, ec);
  // The folder is looked at again after the creation, so success is reported only for a directory
  // that is really there.
  if (ec || !std::filesystem::is_directory(folder)) {
    Log::error("saves: cannot create the folder \"" + folder + "\": " + (ec ? ec.message() : "not a folder"));
    return false;
  }
  return true;
}

// Gives the reason for a refusal, or nullopt for a name that may be used.
std::optional<std::string> refusedName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is \".\" or \"..\"";
  // Counts bytes, not letters: a Cyrillic letter takes two in UTF-8, so such a name reaches the
  // limit with half as many.
  if (name.size() > kMaxNameBytes) return "the name is longer than " + std::to_string(kMaxNameBytes) + " bytes";
  for (char c : name) {
    if (c == '/' || c == '\\') return "the name holds a directory separator";
    // Plain char may be signed; the byte 0xD0 would then be -48 and pass for a control character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "the name holds a control character";
  }
  return std::nullopt;
}

std::string printable(std::string_view name) {
  std::string out;
  // The cut counts bytes of the name. Escaped bytes take four characters, so the result can be up
  // to 1040 long before the dots.
  for (char c : name.substr(0, 260)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static const char* kHex = "0123456789abcdef";
      out += "\\x";
      // High half first: a newline, 0x0a, gives 0 and then 10, and comes out as \x0a.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  if (name.size() > 260) out += "...";
  return out;
}

bool isXmlName(std::string_view name) {
  if (name.empty()) return false;
  // Bytes from 0x80 up are let through undecoded, so names in UTF-8 outside ASCII pass.
  auto nameChar = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || c >= 0x80;
  };
  const auto first = static_cast<unsigned char>(name.front());
  // The first character has stricter rules: "box2" passes, "2box" and "-box" do not.
  if (!nameChar(first) || (first >= '0' && first <= '9') || first == '-' || first == '.') return false;
  for (char c : name)
    if (!nameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace {
bool checkParsed(const pugi::xml_parse_result& parsed, const pugi::xml_document& doc, std::string& error);
}

bool readSaveFile(const std::string& path, pugi::xml_document& doc, std::string& error) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot read it: " + ec.message();
    return false;
  }
  // Tested on the file's size alone, before load_file would bring the whole content into memory.
  if (size > kMaxFileBytes) {
    error = "it is " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileBytes >> 20) +
            " MiB a save may hold";
    return false;
  }
  pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  return checkParsed(parsed, doc, error);
}

bool parseSave(const void* data, size_t size, pugi::xml_document& doc, std::string& error) {
  if (size > kMaxFileBytes) {
    error = "it is more than the " + std::to_string(kMaxFileBytes >> 20) + " MiB a save may hold";
    return false;
  }
  return checkParsed(doc.load_buffer(data, size), doc, error);
}

namespace {
bool checkParsed(const pugi::xml_parse_result& parsed, const pugi::xml_document& doc, std::string& error) {
  if (!parsed) {
    error = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    return false;
  }
  if (!doc.document_element()) {
    error = "no document element";
    return false;
  }
  return true;
}

// Reads errno, so it has to run before any cleanup call, such as close or unlink, can change it.
std::string why(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// A rename reaches the disk only with its folder.
void syncFolder(const std::string& folder) {
  // An empty folder means that the file name stands alone, which is relative to the working
  // directory.
  int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    if (::fsync(dir) != 0) Log::warning("saves: cannot sync the folder " + folder + ": " + std::strerror(errno));
    ::close(dir);
  }
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    // A write may take less than it was given: if 4096 of 10000 bytes go through, the next round
    // starts at byte 4096 with 5904 left.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal interrupted the call before any byte was written, so the same piece is tried
      // again.
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}


// `base` + kTemporaryInfix + six random letters and digits.
std::string temporaryName(const std::string& base) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Seeded per process: two programs draw different names.
  static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
  std::string name = base + kTemporaryInfix;
  for (int i = 0; i < 6; ++i) name += kChars[pick(random)];
  return name;
}

constexpr int kNameAttempts = 16;

// Creates a temporary file beside `target` under a name no one else holds
// (O_EXCL), open for writing; -1 with `error` on failure.
int createTemporary(const std::string& target, std::string& temporary, std::string& error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = temporaryName(target);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = why(("cannot create " + temporary).c_str());
  return -1;
}

// Replaces `backup` with a second name of `target` in one rename, so that
// at every moment a whole backup exists once one existed: the link is made
// under a name of its own, then renamed over the old backup. Where the file
// system has no hard links, a copy takes the link's place.
void keepBackup(const std::string& target, const std::string& backup) {
  std::string linked;
  for (int attempt = 0; attempt < kNameAttempts && linked.empty(); ++attempt) {
    std::string candidate = temporaryName(backup);
    if (::link(target.c_str(), candidate.c_str()) == 0) {
      linked = candidate;
    } else if (errno != EEXIST) {
      std::error_code ec;
      std::filesystem::copy_file(target, candidate, ec);  // fails, not overwrites, when the name is taken
      if (ec) {
        Log::warning("saves: no backup of " + target + ": " + ec.message());
        return;
      }
      linked = candidate;
    }
  }
  if (linked.empty()) {
    Log::warning("saves: no backup of " + target + ": no free temporary name");
    return;
  }
  if (::rename(linked.c_str(), backup.c_str()) != 0) {
    Log::warning("saves: the old backup " + backup + " stays: " + std::strerror(errno));
    ::unlink(linked.c_str());
  } else if (::access(linked.c_str(), F_OK) == 0) {
    // The backup already was this very file (a save whose last rename
    // failed): rename() then leaves both names in place.
    ::unlink(linked.c_str());
  }
}

}  // namespace

bool writeFileDurably(const std::string& folder, const std::string& fileName, const std::string& text,
                      std::string& error) {
  const std::string target = folder + fileName;
  const std::string backup = target + kBackupSuffix;

  // A temporary file of this write's own: two programs saving the same name
  // at once each fill their own, and the last whole one renamed wins.
  std::string temporary;
  int fd = createTemporary(target, temporary, error);
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  if (!ok) error = why("cannot write the file");
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = why("cannot flush the file to disk");
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = why("cannot close the file");
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }

  // The previous version stays as the backup: a second name for the same
  // file, so the save itself is never missing, not even for a moment.
  if (::access(target.c_str(), F_OK) == 0) keepBackup(target, backup);

  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = why(("cannot rename " + temporary + " to " + target).c_str());
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool writePictureDurably(const std::string& folder, const std::string& fileName, const Texture& picture,
                         std::string& error) {
  const std::string target = folder + fileName;
  std::string temporary;
  int made = createTemporary(target, temporary, error);
  if (made < 0) return false;
  ::close(made);
  if (!writePng(temporary, picture.width(), picture.height(), picture.pixels().data())) {
    ::unlink(temporary.c_str());
    error = "cannot write " + temporary;
    return false;
  }
  int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::fsync(fd) == 0;
  if (!flushed) error = why("cannot flush the picture to disk");
  if (fd >= 0) ::close(fd);
  if (!flushed || ::rename(temporary.c_str(), target.c_str()) != 0) {
    if (flushed) error = why(("cannot rename " + temporary + " to " + target).c_str());
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool isTemporaryOf(const std::string& fileName, const std::string& candidate) {
  const std::string prefix = fileName + kTemporaryInfix;
  if (candidate.size() != prefix.size() + 6 || candidate.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < candidate.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
  return true;
}

std::shared_ptr<Texture> readPicture(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  // Leaves error as it was, so a caller that passed in an empty string can tell a file that does
  // not open from a bad picture.
  if (!in) return nullptr;
  // A PNG starts with its signature and then the IHDR chunk: width and
  // height, big-endian, at bytes 16 and 20.
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (in.gcount() < 24 || std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) {
    error = "not a PNG";
    return nullptr;
  }
  auto bigEndian = [&](int at) {
    // The bytes 00 00 01 40 give 256 + 64 = 320. The casts come before the shifts, as a byte of
    // 0x80 or more shifted by 24 would not fit a signed int.
    return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) | head[at + 3];
  };
  const uint32_t width = bigEndian(16), height = bigEndian(20);
  // Judged from the header, so a small file that claims a huge size is turned away before memory
  // is taken for its pixels.
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    error = std::to_string(width) + "x" + std::to_string(height) + " pixels, not within 1.." +
            std::to_string(kMaxPictureSide) + " a side";
    return nullptr;
  }
  in.close();
  return loadTextureFile(path, "save picture:" + path, &error);
}

}  // namespace bw::save
