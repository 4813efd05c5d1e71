#pragma once
// The saves folder and the file operations of saving: where saves live on
// this platform, which save names are refused, and writing a save so that a
// crash at any moment leaves either the old file or the new one.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
}

namespace bw {
class Texture;
}

namespace bw::save {

// Desktop saves live here, relative to the working folder.
inline constexpr const char* kDesktopFolder = "Assets/SavePc/";
// On Android: the external storage directory + this.
inline constexpr const char* kAndroidSubfolder = "/Brasswick/Saves/";
// The extension of save files; the saves list shows only these.
inline constexpr const char* kExtension = ".xml";
// The previous version of a save, kept beside it (not listed).
inline constexpr const char* kBackupSuffix = ".bak";
inline constexpr size_t kMaxNameBytes = 200;
// A write in progress: FILE + this + six random letters and digits, beside
// FILE (a program killed midway leaves it behind; it is never listed).
inline constexpr const char* kTemporaryInfix = ".tmp-";
// Whether `candidate` is a temporary file name of a write of `fileName`.
bool isTemporaryOf(const std::string& fileName, const std::string& candidate);
// The largest save file read at all: ten times a build of 10,000 objects
// with attachments. Larger files are refused unread.
inline constexpr uintmax_t kMaxFileBytes = uintmax_t(64) << 20;
// The most objects and attachments a load builds (the elements of the first
// two levels under the document element); a file with more loads nothing.
// 100,000 bodies take some seconds to build and make every physics step slow.
inline constexpr size_t kMaxLoadedElements = 100000;

// The Android host's external storage path ("getPath" of
// "getExternalStorageDirectory"); set by the Android host. Empty: unknown.
extern std::function<std::string()> externalStoragePath;

// The saves folder, ending in "/": on Android the host's external storage
// path + kAndroidSubfolder (empty, logged, when the host cannot say); on any
// other platform kDesktopFolder.
std::string savesFolder();
// Creates `folder` with its parents when missing; false (logged) on failure.
bool ensureFolder(const std::string& folder);

// Why a save name is refused, or nullopt when it is fine: empty, "." or
// "..", a slash or a backslash, a control character (NUL included), or
// longer than kMaxNameBytes.
std::optional<std::string> refusedName(std::string_view name);
// The name with control characters shown as \xNN, for log lines.
std::string printable(std::string_view name);

// A valid XML element name (letters, digits, '_', '-', '.', ':' and any
// non-ASCII byte, not starting with a digit, '-' or '.').
bool isXmlName(std::string_view name);

// Reads the save file at `path` into `doc` (UTF-8 with or without a
// byte-order mark, or UTF-16 with one, converted). False, with `error` saying
// why, when it is missing, larger than kMaxFileBytes, not well-formed or has
// no document element.
bool readSaveFile(const std::string& path, pugi::xml_document& doc, std::string& error);
// The same for a save file's bytes.
bool parseSave(const void* data, size_t size, pugi::xml_document& doc, std::string& error);

// Writes `text` as `folder` + `fileName`: into a temporary file of this
// write's own in the same folder (`fileName` + kTemporaryInfix + six random
// characters, created exclusively), flushed to disk, renamed over the old
// file, then the folder synced; the old version, if any, is kept as
// `fileName` + kBackupSuffix, replaced by a rename so that a whole backup is
// always there once one was. Two programs saving the same name at once
// leave the whole file of the last rename. On failure the old file is
// untouched, `error` says why and false returns.
bool writeFileDurably(const std::string& folder, const std::string& fileName, const std::string& text,
                      std::string& error);

// The extension of a save's thumbnail, beside its ".xml".
inline constexpr const char* kPictureExtension = ".png";
// Thumbnails are drawn at this size; larger pictures are not shown.
inline constexpr int kPictureWidth = 256;
inline constexpr int kPictureHeight = 144;
inline constexpr int kMaxPictureSide = 1024;

// Writes `picture` as a PNG named `folder` + `fileName` the same way as a
// save (temporary file, flushed, renamed, folder synced), without a backup.
bool writePictureDurably(const std::string& folder, const std::string& fileName, const Texture& picture,
                         std::string& error);
// The thumbnail at `path`, or null when it is missing, unreadable or larger
// than kMaxPictureSide a side (read from its header, before decoding);
// `error` says why unless it is missing.
std::shared_ptr<Texture> readPicture(const std::string& path, std::string& error);

}  // namespace bw::save
