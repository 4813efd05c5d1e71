// The parameter panel's paint and material choice: the labels and the
// swatch follow it, it is kept in the preferences, and a later panel (the
// next map) takes it back.
#include "ContraptionsFixture.h"
#include "engine/app/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "objects/Surface.h"

namespace bw::test {
namespace {

class PaintAndMaterialChoiceTest : public ContraptionsTest {
 protected:
  // A second panel, as the next map's: it reads the kept choice on its first frame.
  Parameter& nextPanel() {
    GameObject* o = scene().createObject("NextServices");
    Parameter* p = o->addComponent<Parameter>();
    steps(1);
    return *p;
  }
};

TEST_F(PaintAndMaterialChoiceTest, TheChoiceShowsAndIsKeptForTheNextPanel) {
  Scene& s = scene();
  Text* colourName = s.createObject("ColourName")->addComponent<Text>();
  Image* swatch = s.createObject("Swatch")->addComponent<Image>();
  Text* materialName = s.createObject("MaterialName")->addComponent<Text>();
  parameter_->paintSettings.colour_text.reset(colourName);
  parameter_->paintSettings.swatch.reset(swatch);
  parameter_->materialSettings.material_text.reset(materialName);

  struct Case {
    int colour, material;
    const char *colourText, *materialText;
  };
  for (Case c : {Case{8, 3, "Blue", "Ice"}, Case{0, 4, "White", "Bouncy"}, Case{11, 0, "Brown", "Wood"}}) {
    SCOPED_TRACE(c.colourText);
    parameter_->SetPaintColour(c.colour);
    parameter_->SetSurfaceMaterial(c.material);
    EXPECT_EQ(colourName->text, c.colourText);
    EXPECT_EQ(materialName->text, c.materialText);
    const Color want = Surfaces::palette()[c.colour].color;
    EXPECT_EQ(swatch->color.r, want.r);
    EXPECT_EQ(swatch->color.b, want.b);
    Parameter& next = nextPanel();
    EXPECT_EQ(next.paintSettings.colour, c.colour);
    EXPECT_EQ(next.materialSettings.material, c.material);
  }
}

TEST_F(PaintAndMaterialChoiceTest, AChoiceOutsideThePaletteOrTheTableIsRefusedAlsoWhenKept) {
  parameter_->SetPaintColour(2);
  parameter_->SetSurfaceMaterial(1);
  log_.clear();
  parameter_->SetPaintColour(-1);
  parameter_->SetSurfaceMaterial(5);
  EXPECT_EQ(parameter_->paintSettings.colour, 2);
  EXPECT_EQ(parameter_->materialSettings.material, 1);
  EXPECT_TRUE(log_.contains("paint colour -1 is not one of the palette's 12; it stays Grey"));
  EXPECT_TRUE(log_.contains("material 5 is not one of the 5 materials; it stays Metal"));

  // Kept values edited by hand: refused with the same lines; the new panel keeps its defaults.
  Prefs& prefs = Engine::current().prefs();
  prefs.setInt(Parameter::kKeptPaintColour, 40);
  prefs.setInt(Parameter::kKeptSurfaceMaterial, -3);
  log_.clear();
  Parameter& next = nextPanel();
  EXPECT_EQ(next.paintSettings.colour, PaintSettings{}.colour);
  EXPECT_EQ(next.materialSettings.material, MaterialSettings{}.material);
  EXPECT_TRUE(log_.contains("paint colour 40 is not one of the palette's 12"));
  EXPECT_TRUE(log_.contains("material -3 is not one of the 5 materials"));
}

}  // namespace
}  // namespace bw::test
