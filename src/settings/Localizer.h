#pragma once
// Shows the captions below its object (hidden ones too) in the chosen
// language, and again whenever the language changes. It remembers what each
// caption said in the data; a caption that code has rewritten since is taken
// as it now reads. Captions that code keeps setting (the tool gun's hint, the
// readout) translate themselves.
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace bw {

class Text;

class Localizer : public Component {
  BW_COMPONENT(Localizer)

 public:
  void start() override;
  void lateUpdate() override;

 private:
  void refresh();

  struct Caption {
    Ref<Text> text;
    std::string source;  // as the data (or the code) wrote it
    std::string shown;   // as this last showed it
  };
  std::vector<Caption> captions_;
  int version_ = -1;
};

}  // namespace bw
