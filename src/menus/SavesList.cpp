/*
 * Builds the menu's list of saved games from the files in the saves folder, and opens or deletes
 * the one that is clicked. GetListSaves reads the files, sorts them and clones the template button
 * once for each, filling the clone's LoadButton before activating it; LoadButton's start then
 * turns those fields into text, picture and click handler. Opening goes on to MainMenuManager,
 * while deletion comes back to SavesList, which removes the files and rebuilds the list. Both
 * kinds of click first ask takesClick, which turns them away for a short time after a deletion.
 */
#include "menus/SavesList.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <pugixml.hpp>

#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/scene/Scene.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "menus/MainMenuManager.h"
#include "persistence/SaveFiles.h"

namespace bw {

BW_REFLECT(LoadButton, Component, field("saveList", &LoadButton::saveList), field("save_name", &LoadButton::save_name),
           field("file_name", &LoadButton::file_name), field("map", &LoadButton::map),
           field("objects", &LoadButton::objects),
           op("DeleteSave", &LoadButton::DeleteSave))

BW_REFLECT(SavesList, Component, field("button", &SavesList::button), field("parentButton", &SavesList::parentButton),
           field("empty_note", &SavesList::empty_note),
           readonly("buttons", &SavesList::entries), readonly("folder", &SavesList::folder),
           op("GetListSaves", &SavesList::GetListSaves), op("DeleteFile", &SavesList::DeleteFile))

namespace fs = std::filesystem;

// ---- LoadButton -------------------------------------------------------------

void LoadButton::start() {
  // The first Text found carries the save's name, so the order of the template's children matters.
  // Others are filled only if named "Details", with the map and count, such as "1 object" or "0
  // objects".
  std::vector<Text*> texts = gameObject().getComponentsInChildren<Text>();
  if (!texts.empty()) texts.front()->text = save_name;
  for (Text* t : texts)
    if (t != texts.front() && t->gameObject().name() == "Details")
      t->text = map + " · " + std::to_string(objects) + (objects == 1 ? " object" : " objects");
  if (GameObject* shown = gameObject().transform().find("Thumbnail"))
    if (RawImage* image = shown->getComponent<RawImage>(); image && picture) {
      image->texture = picture;
      image->color = Color(1, 1, 1, 1);  // the image's own colour is the placeholder's
    }
  if (Button* b = gameObject().getComponent<Button>()) AddListener(*b, file_name);
}

// The handler keeps a Ref and its own copy of the file name rather than a bare pointer, so a click
// arriving after the entry is gone ends in the warning. The map is read from the entry at the time
// of the click.
void LoadButton::AddListener(Button& button, const std::string& file) {
  Ref<LoadButton> self(this);
  button.onClick.addListener([self, file] {
    LoadButton* entry = self.get();
    if (entry && entry->saveList && !entry->saveList->takesClick(file)) return;
    MainMenuManager* menu = MainMenuManager::Instance();
    if (!entry || !menu) {
      Log::warning("saves list: no menu to open \"" + file + "\"");
      return;
    }
    menu->LoadLevelFile(file, entry->map);
  });
}

// The rebuild inside DeleteFile destroys this entry's own object, so nothing of the entry is used
// after the call. DeleteFile takes the name by value, so it does not depend on the entry's field.
void LoadButton::DeleteSave() {
  if (SavesList* list = saveList.get(); list && list->takesClick(file_name)) list->DeleteFile(file_name);
}

// ---- SavesList ----------------------------------------------------------------

void SavesList::start() {
  folder_ = save::savesFolder();
#ifndef __ANDROID__
  save::ensureFolder(folder_);
#endif
  GetListSaves();
}

// Cuts at the first point, so "tower.v2" with the extension becomes "tower"; a name without a
// point comes back whole.
std::string SavesList::ReadStringWithoutPoint(const std::string& str) { return str.substr(0, str.find('.')); }

// A name that starts with a point would give an empty label, so it falls back to cutting only the
// extension. Two files can share a label, which is why entries are opened and deleted by
// file_name.
std::string SavesList::EntryLabel(const std::string& file) {
  std::string label = ReadStringWithoutPoint(file);
  if (label.empty()) label = ReadStringWithoutExtension(file);
  return label;
}

std::string SavesList::ReadStringWithoutExtension(const std::string& file) {
  const size_t n = std::char_traits<char>::length(save::kExtension);
  const bool hasExtension = file.size() >= n && file.compare(file.size() - n, n, save::kExtension) == 0;
  return hasExtension ? file.substr(0, file.size() - n) : file;
}

bool SavesList::takesClick(const std::string& file) const {
  const double now = Engine::current().time().unscaledTime();
  // settles_at_ is the deletion time plus kDoubleClickSeconds; the message subtracts that span
  // again to get the time since the deletion. A deletion at 12.0 s and a refused click at 12.25 s
  // log about 250 ms. Unscaled time keeps the wait the same when the game clock is slowed or
  // stopped.
  if (now >= settles_at_) return true;
  Log::info("saves list: a click on \"" + save::printable(file) + "\" " +
            std::to_string(int((now - (settles_at_ - kDoubleClickSeconds)) * 1000)) +
            " ms after a deletion rebuilt the list is not taken (the second click of a double click)");
  return false;
}

void SavesList::GetListSaves() {
  for (const Ref<Button>& entry : buttons_)
    if (Button* b = entry.get()) scene().destroy(&b->gameObject());
  buttons_.clear();
  // Shown before anything can fail, so each early return below leaves the note up instead of a
  // blank panel.
  if (GameObject* note = empty_note.get()) note->setActive(true);
  // GetListSaves is also a bound operation and may run before start has set the folder.
  if (folder_.empty()) folder_ = save::savesFolder();
  if (!save::ensureFolder(folder_)) return;

  Button* prefab = button.get();
  if (!prefab) {
    Log::warning("saves list: no entry template");
    return;
  }
  struct Found {
    std::string file, map;
    int objects = 0;
    fs::file_time_type modified;
  };
  std::vector<Found> found;
  std::error_code ec;
  // An error in walking the folder ends the loop but keeps what was found so far; it is logged
  // after those entries are built. Errors on a single file go to typeError, so they do not stop
  // the walk.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    // The length test keeps size() - 4 from wrapping around on shorter names.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, save::kExtension) != 0) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    pugi::xml_document doc;
    std::string error;
    if (!save::readSaveFile(it->path().string(), doc, error)) {
      Log::warning("saves list: " + file + " is not readable (" + error + "); not listed");
      continue;
    }
    // The root element's name is the map, and each element directly below it counts as one object;
    // deeper elements are not counted. If the time cannot be read, last_write_time gives the
    // earliest possible value, which sorts the save last.
    Found f{file, doc.document_element().name(), 0, it->last_write_time(typeError)};
    for (pugi::xml_node n : doc.document_element().children()) f.objects += n.type() == pugi::node_element;
    found.push_back(std::move(f));
  }
  // Newest first. Equal times fall back to the file name, because a folder is walked in no
  // particular order and the list could otherwise change between rebuilds.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.file < b.file;
  });
  for (const Found& f : found) {
    GameObject* clone = scene().instantiate(prefab->gameObject(), parentButton.get());
    if (!clone) continue;
    clone->setName(prefab->gameObject().name());
    clone->transform().setLocalScale({1, 1, 1});
    if (LoadButton* entry = clone->getComponent<LoadButton>()) {
      entry->save_name = EntryLabel(f.file);
      entry->file_name = f.file;
      entry->saveList.reset(this);
      entry->map = f.map;
      entry->objects = f.objects;
      // The path is joined without a separator, so folder_ has to end in one.
      const std::string picture = folder_ + ReadStringWithoutExtension(f.file) + save::kPictureExtension;
      std::string error;
      entry->picture = save::readPicture(picture, error);
      // A null picture with an empty error passes without a warning, and the entry keeps its
      // placeholder.
      if (!entry->picture && !error.empty())
        Log::warning("saves list: the thumbnail " + picture + " is not shown (" + error + ")");
    } else {
      Log::warning("saves list: the entry template has no LoadButton");
    }
    clone->setActive(true);  // the template itself waits hidden in the scene
    if (Button* b = clone->getComponent<Button>()) buttons_.emplace_back(b);
  }
  if (ec) Log::error("saves list: cannot read the folder " + folder_ + ": " + ec.message());
  if (GameObject* note = empty_note.get()) note->setActive(buttons_.empty());
}

void SavesList::DeleteFile(std::string filename) {
  // The name is appended to folder_ as it stands, so one with a separator could reach outside the
  // folder. A refused name still leads to the rebuild below.
  if (filename.find('/') != std::string::npos || filename.find('\\') != std::string::npos || filename == "." ||
      filename == "..") {
    Log::warning("saves list: \"" + save::printable(filename) + "\" is not a file of the saves folder; not deleted");
  } else {
    const std::string stem = ReadStringWithoutExtension(filename);
    // The save, its previous version, its thumbnail and what writes stopped
    // midway may have left of them (older versions wrote FILE.tmp).
    const std::string picture = stem + save::kPictureExtension;
    const std::string backup = filename + save::kBackupSuffix;
    std::vector<std::string> files{filename, backup, filename + ".tmp", picture, picture + ".tmp"};
    std::error_code listError;
    // Names are gathered first and removed afterwards, so the folder does not change while it is
    // being walked. If the walk fails, the five fixed names are still tried.
    for (fs::directory_iterator it(folder_, listError), end; !listError && it != end; it.increment(listError)) {
      const std::string name = it->path().filename().string();
      if (save::isTemporaryOf(filename, name) || save::isTemporaryOf(backup, name) ||
          save::isTemporaryOf(picture, name))
        files.push_back(name);
    }
    for (const std::string& file : files) {
      std::error_code ec;
      const std::string path = folder_ + file;
      // Companion files that do not exist are passed over without an error, and a failed removal
      // does not stop the rest.
      if (fs::is_regular_file(path, ec) && !fs::remove(path, ec))
        Log::error("saves list: cannot delete " + path + ": " + ec.message());
    }
  }
  // Starts the refusal time before the rebuild, when another entry may move under the pointer.
  settles_at_ = Engine::current().time().unscaledTime() + kDoubleClickSeconds;
  GetListSaves();
}

}  // namespace bw
