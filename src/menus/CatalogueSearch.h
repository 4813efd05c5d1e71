#pragma once
// The spawn menu's search field and favourites, on the tool menu.
//
// Typing into the search field shows, in a results panel of the catalogue,
// the pictures of every category whose name holds what was typed (any part
// of the template's name or caption, letter case aside; Latin or CJK). An
// empty field gives back the panel shown before. A star on each picture adds
// its template to the Favourites panel, or takes it out; the favourites are
// kept in the preferences, by template name, and come back in the next run.
//
// The copies in the results and Favourites panels spawn as the catalogue's
// own pictures do (GUIManager's listener); their stars act on the same
// template. The catalogue is read on the first frame, once GUIManager has
// built it.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class CategoryChange;
class InputField;
class Rigidbody;

class CatalogueSearch : public Component {
  BW_COMPONENT(CatalogueSearch)

 public:
  // ---- set in the scene ----
  Ref<InputField> search_field;
  Ref<CategoryChange> catalogue;  // the catalogue's panels
  int results_panel = -1;         // index of the results panel in `catalogue`
  Ref<GameObject> results;        // the container of the results' pictures
  Ref<GameObject> favourites;     // the container of the favourites' pictures
  // Pages of the tool menu that are no catalogue (Settings, Keys): the
  // search field is hidden while one of them shows, so it covers nothing.
  std::vector<Ref<GameObject>> hidden_on;

  // The preferences key of the favourites: a JSON array of template names.
  static constexpr const char* kFavouritesKey = "catalogue_favourites";

  void start() override;
  void lateUpdate() override;

  // Bound to the search field's typing: shows the pictures whose name holds
  // `query`; an empty one gives back the panel shown before.
  void Search(std::string query);
  // Adds the template to the favourites, or takes it out.
  void ToggleFavourite(std::string templateName);

  const std::vector<std::string>& favouriteNames() const { return favourites_; }
  // Whether `name` holds `query`, letter case aside (Latin letters folded,
  // other scripts compared as written).
  static bool nameMatches(const std::string& name, const std::string& query);

 private:
  struct Entry {
    std::string templateName;
    std::string caption;
    Ref<Rigidbody> body;      // the entry's rigid body, which the spawn listener takes
    Ref<GameObject> picture;  // the catalogue's own picture
  };
  const Entry* entryNamed(const std::string& templateName) const;
  bool isFavourite(const std::string& templateName) const;
  // Fills `container` with copies of the entries' pictures, in catalogue order.
  void fill(GameObject& container, const std::vector<const Entry*>& entries);
  void hookStar(GameObject& picture, const std::string& templateName);
  void refreshStars();
  void refreshFavourites();
  void loadFavourites();
  void saveFavourites() const;
  int shownPanel() const;

  std::vector<Entry> entries_;
  std::vector<std::string> favourites_;  // template names, in the order they were starred
  std::string query_;
  int panelBeforeSearch_ = -1;
  bool read_ = false;
};

}  // namespace bw
