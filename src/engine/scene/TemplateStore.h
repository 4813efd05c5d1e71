#pragma once
// Template objects by exact name, loaded once from assets/templates/*.json.
// Templates live in a holder scene of their own and never run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace bw {

class TemplateStore {
 public:
  TemplateStore();
  ~TemplateStore();
  // Reads every template file of `folder`; later files may use earlier ones.
  // Logs and skips broken files. Returns the number of templates loaded.
  int loadFolder(const std::string& folder);
  // Adds one template (and the nested templates of the file) from JSON text.
  bool loadJson(const json& doc, const std::string& where);
  GameObject* find(std::string_view name) const;
  std::vector<std::string> names() const;
  Scene& holder() { return holder_; }
  void clear();

 private:
  Scene holder_;
  std::map<std::string, GameObject*, std::less<>> byName_;
};

}  // namespace bw
