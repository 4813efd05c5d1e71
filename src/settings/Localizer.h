#pragma once
// Shows the captions below its object (hidden ones too) in the chosen
// language, and again whenever the language changes. It remembers what each
// caption said in the data; a caption that code has rewritten since is taken
// as it now reads and shown translated (the key hints of another body), and
// captions that code makes later (the catalogue's pictures) join within a
// few frames. What the player types into a field is left as typed.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace bw {

class Text;

class Localizer : public Component {
  BW_COMPONENT(Localizer)

 public:
  // Below these the texts are the player's own (the saves' names): never translated.
  std::vector<Ref<GameObject>> players_own;

  void start() override;
  void lateUpdate() override;

 private:
  void refresh();
  void gather();

  static constexpr int kGatherEveryFrames = 15;
  int framesSinceGather_ = 0;

  struct Caption {
    Ref<Text> text;
    std::string source;  // as the data (or the code) wrote it
    std::string shown;   // as this last showed it
  };
  std::vector<Caption> captions_;
  int version_ = -1;
};

}  // namespace bw
