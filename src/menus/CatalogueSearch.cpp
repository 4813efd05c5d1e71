/*
 * Searches the spawn catalogue by name and keeps the player's list of favourites. start pairs each
 * template body with the picture GUIManager made for it; searching and favourites then work from
 * that list by copying the matching pictures into their own containers. A search shows the results
 * panel and remembers which one was open, and an emptied query goes back to it. A star click
 * changes the list, saves it to the preferences, rebuilds the favourites and repaints the stars,
 * in that order. Until start has read the catalogue, a query is only stored.
 */
#include "menus/CatalogueSearch.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "hud/CategoryChange.h"
#include "hud/GUIManager.h"
#include "services/ScriptHelper.h"
#include "engine/app/Engine.h"
#include "engine/log/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "hud/CataloguePictures.h"

namespace bw {

BW_REFLECT(CatalogueSearch, Component, field("search_field", &CatalogueSearch::search_field),
           field("catalogue", &CatalogueSearch::catalogue), field("results_panel", &CatalogueSearch::results_panel),
           field("results", &CatalogueSearch::results), field("favourites", &CatalogueSearch::favourites),
           field("hidden_on", &CatalogueSearch::hidden_on), readonly("favourite_names", &CatalogueSearch::favouriteNames), op("Search", &CatalogueSearch::Search),
           op("ToggleFavourite", &CatalogueSearch::ToggleFavourite))

namespace {

// A picture's object is named with this prefix and then its template's name; refreshStars cuts it
// off to learn which template the picture shows.
constexpr const char* kPicturePrefix = "Picture-";
const char* const kStarOn = "\xE2\x98\x85";   // ★
const char* const kStarOff = "\xE2\x98\x86";  // ☆
const Color kStarOnColor{1.0f, 0.8f, 0.2f, 1};
const Color kStarOffColor{0.85f, 0.88f, 0.92f, 0.9f};

// Decodes one UTF-8 code point at `i` (advancing it); a broken byte reads as itself.
char32_t decode(const std::string& s, size_t& i) {
  // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and fail the
  // comparisons below.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  // The lead byte tells how many bytes follow. For C3 A9 that is 1: 0x03 shifted by 6 bits, joined
  // with 0x29, gives 0xE9, the letter é.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra && i + extra >= s.size()) extra = 0;  // cut short: the lead byte alone
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= extra; ++k) {
    // A byte that does not continue the sequence ends it: only the lead byte is used up, so
    // decoding goes on with the byte after it and no character is swallowed.
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += 1 + extra;
  return cp;
}

// Latin capitals to small letters: ASCII, Latin-1 and Latin Extended-A.
char32_t foldLatin(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs capital/small; 0x139-0x148 and 0x179-0x17E have the capital odd.
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These have no small form at the next code point, so they stay as they are.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Ā is 0x100, an even capital, and becomes 0x101; Ĺ is 0x139, in an odd range, and becomes
    // 0x13A. Small letters fail the test and pass through.
    if (oddCapital ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
  }
  return c;
}

// The code points of `s`, Latin letters folded; '_' reads as a space, as
// the captions write it.
std::u32string folded(const std::string& s) {
  // The loop has no step of its own: decode moves `i` on by at least one byte each time, which
  // also ends it on broken text.
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t c = decode(s, i);
    out.push_back(c == U'_' ? U' ' : foldLatin(c));
  }
  return out;
}

Text* starLabel(GameObject& picture) {
  for (GameObject* child : picture.transform().children())
    if (child->name() == "Star") return child->getComponentInChildren<Text>(true);
  return nullptr;
}

Button* starButton(GameObject& picture) {
  for (GameObject* child : picture.transform().children())
    if (child->name() == "Star") return child->getComponent<Button>();
  return nullptr;
}

}  // namespace

// Matches the query anywhere in the name, with both sides folded the same way: "red_b" finds "Red
// Brick". An empty query matches every name.
bool CatalogueSearch::nameMatches(const std::string& name, const std::string& query) {
  const std::u32string q = folded(query);
  if (q.empty()) return true;
  return folded(name).find(q) != std::u32string::npos;
}

// The saved favourites are loaded first, then the entries, and only then is anything drawn, since
// drawing needs both. A missing GUIManager leaves read_ false, so later searches do nothing.
void CatalogueSearch::start() {
  loadFavourites();
  ScriptHelper* services = ScriptHelper::Instance();
  GUIManager* gui = services ? services->gui_manager.get() : nullptr;
  if (!gui) {
    Log::warning("CatalogueSearch on \"" + gameObject().path() + "\": no GUIManager in the scene; no catalogue to search");
    return;
  }
  // GUIManager made one picture, in order, for each entry with a template.
  for (const Category& cat : gui->category)
    for (const Child_Category& sub : cat.child_category) {
      // Counts pictures, not entries: an entry without a body has no picture and must not move it
      // on. With bodies in entries 0 and 2 only, entry 2 takes picture 1.
      size_t k = 0;
      for (const MyObject& entry : sub.objects_test) {
        Rigidbody* body = entry.obj.get();
        if (!body) continue;
        if (k >= sub.image.size()) break;
        GameObject* picture = sub.image[k++].get();
        if (!picture) continue;
        // The body may sit on a child of the template, so the name comes from the root object.
        const std::string name = body->gameObject().transform().root()->name();
        entries_.push_back({name, CataloguePictures::captionOf(name), Ref<Rigidbody>(body), Ref<GameObject>(picture)});
        hookStar(*picture, name);
      }
    }
  // Set before the refresh and the search below, which both return at once while it is false.
  read_ = true;
  refreshFavourites();
  refreshStars();
  if (!query_.empty()) Search(query_);
}

// The pointer leads into entries_, so it holds only as long as that vector does not grow; it is
// filled in start.
const CatalogueSearch::Entry* CatalogueSearch::entryNamed(const std::string& templateName) const {
  for (const Entry& e : entries_)
    if (e.templateName == templateName) return &e;
  return nullptr;
}

bool CatalogueSearch::isFavourite(const std::string& templateName) const {
  return std::find(favourites_.begin(), favourites_.end(), templateName) != favourites_.end();
}

// The results panel is passed over, because the answer is used as the panel to go back to after a
// search. It is -1 when no other panel is open.
int CatalogueSearch::shownPanel() const {
  const CategoryChange* panels = catalogue.get();
  if (!panels) return -1;
  for (size_t i = 0; i < panels->category.size(); ++i)
    if (const GameObject* p = panels->category[i].get(); p && p->activeSelf() && static_cast<int>(i) != results_panel)
      return static_cast<int>(i);
  return -1;
}

void CatalogueSearch::lateUpdate() {
  InputField* field = search_field.get();
  if (!field) return;
  bool hide = false;
  for (const Ref<GameObject>& page : hidden_on)
    if (const GameObject* p = page.get(); p && p->activeSelf()) hide = true;
  // The two being equal means the field is in the wrong state, so setActive is called only when
  // something changes.
  if (field->gameObject().activeSelf() == hide) field->gameObject().setActive(!hide);
}

void CatalogueSearch::Search(std::string query) {
  query_ = std::move(query);
  if (!read_) return;  // the first frame searches for what was typed before it
  CategoryChange* panels = catalogue.get();
  GameObject* container = results.get();
  if (!panels || !container || results_panel < 0 || results_panel >= static_cast<int>(panels->category.size())) {
    Log::warning("CatalogueSearch on \"" + gameObject().path() + "\": no results panel to show; search ignored");
    return;
  }
  const bool showing = panels->category[static_cast<size_t>(results_panel)] &&
                       panels->category[static_cast<size_t>(results_panel)]->activeSelf();
  // Only a query without characters clears the search; a lone space or underscore is still looked
  // for.
  if (folded(query_).empty()) {
    for (GameObject* child : container->transform().children()) scene().destroy(child);
    // Goes back to the panel open before the search, or to the first one if none was noted. If the
    // results are not showing, the current panel is left alone.
    if (showing) panels->ChangeCategory(panelBeforeSearch_ >= 0 ? panelBeforeSearch_ : 0);
    return;
  }
  // Noted only when the results open. Further typing finds them already showing and must not
  // overwrite the panel to go back to.
  if (!showing) panelBeforeSearch_ = shownPanel();
  std::vector<const Entry*> found;
  for (const Entry& e : entries_) {
    // A template listed under several categories is shown once, by its first entry.
    const bool already = std::any_of(found.begin(), found.end(),
                                     [&e](const Entry* f) { return f->templateName == e.templateName; });
    if (!already && (nameMatches(e.templateName, query_) || nameMatches(e.caption, query_))) found.push_back(&e);
  }
  fill(*container, found);
  panels->ChangeCategory(results_panel);
}

// The name is taken by value: the refresh below may destroy the very picture whose click listener
// supplied it.
void CatalogueSearch::ToggleFavourite(std::string templateName) {
  if (templateName.empty()) return;
  auto it = std::find(favourites_.begin(), favourites_.end(), templateName);
  if (it != favourites_.end())
    favourites_.erase(it);
  else
    favourites_.push_back(templateName);
  saveFavourites();
  refreshFavourites();
  // Comes after refreshFavourites, because the copies made there need their stars painted too.
  refreshStars();
}

// Replaces the container's content with fresh copies of the pictures, in the order given. Entries
// whose picture or body has gone are left out, and without a GUIManager none is shown.
void CatalogueSearch::fill(GameObject& container, const std::vector<const Entry*>& entries) {
  for (GameObject* child : container.transform().children()) scene().destroy(child);
  ScriptHelper* services = ScriptHelper::Instance();
  GUIManager* gui = services ? services->gui_manager.get() : nullptr;
  for (const Entry* e : entries) {
    GameObject* picture = e->picture.get();
    Rigidbody* body = e->body.get();
    if (!picture || !body || !gui) continue;
    GameObject* copy = scene().instantiate(*picture, &container);
    // The copy must carry the original's name, since refreshStars reads the template's name from
    // it.
    copy->setName(picture->name());
    copy->transform().setLocalScale({1, 1, 1});
    if (!copy->activeSelf()) copy->setActive(true);
    if (auto* button = copy->getComponent<Button>()) gui->AddListener(*button, *body);
    hookStar(*copy, e->templateName);
  }
}

void CatalogueSearch::hookStar(GameObject& picture, const std::string& templateName) {
  Button* star = starButton(picture);
  if (!star) return;
  // The listener holds a reference instead of `this`, so a click after this component has gone
  // does nothing.
  Ref<Component> self(this);
  star->onClick.addListener([self, templateName] {
    if (auto* search = static_cast<CatalogueSearch*>(self.get())) search->ToggleFavourite(templateName);
  });
}

void CatalogueSearch::refreshStars() {
  const auto paint = [this](GameObject& picture) {
    Text* label = starLabel(picture);
    if (!label) return;
    std::string name = picture.name();
    // Searching backwards from position 0 only tests the start of the name: "Picture-Crate"
    // becomes "Crate".
    if (name.rfind(kPicturePrefix, 0) == 0) name = name.substr(std::char_traits<char>::length(kPicturePrefix));
    const bool on = isFavourite(name);
    label->text = on ? kStarOn : kStarOff;
    label->color = on ? kStarOnColor : kStarOffColor;
  };
  for (const Entry& e : entries_)
    if (GameObject* p = e.picture.get()) paint(*p);
  // Besides the catalogue's own pictures, the copies in both containers are painted. Those that
  // fill has just marked for destruction may still be listed as children and are skipped.
  for (const Ref<GameObject>& container : {results, favourites})
    if (GameObject* c = container.get())
      for (GameObject* p : c->transform().children())
        if (!p->isDestroying()) paint(*p);
}

void CatalogueSearch::refreshFavourites() {
  GameObject* container = favourites.get();
  if (!container || !read_) return;
  std::vector<const Entry*> shown;
  for (const std::string& name : favourites_)
    if (const Entry* e = entryNamed(name)) shown.push_back(e);  // a name this map lacks stays kept, unshown
  fill(*container, shown);
}

void CatalogueSearch::loadFavourites() {
  favourites_.clear();
  const std::string text = Engine::current().prefs().getString(kFavouritesKey);
  if (text.empty()) return;
  // Told not to throw: unreadable text gives a value that is no array and so ends in the warning
  // below.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_array()) {
    Log::warning(std::string("preferences: \"") + kFavouritesKey + "\" is not a list of names; no favourites shown");
    return;
  }
  // Entries that are not strings and repeated names are dropped; the rest keep their saved order.
  for (const auto& name : doc)
    if (name.is_string() && !isFavourite(name.get<std::string>())) favourites_.push_back(name.get<std::string>());
}

// Writes the whole list as a JSON array such as ["Crate","Wheel"], including names with no entry
// here, so they are not lost.
void CatalogueSearch::saveFavourites() const {
  Engine::current().prefs().setString(kFavouritesKey, nlohmann::json(favourites_).dump());
}

}  // namespace bw
