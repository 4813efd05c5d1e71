// The parameter panel's pages of the constraint tools: each setter sets its
// tool's field and keeps it in the preferences; values below what the field
// takes, non-numbers and keys off the keypad are refused with a log line.
#include <cmath>
#include <limits>

#include "ContraptionsFixture.h"
#include "engine/prefs/Prefs.h"

namespace bw::test {
namespace {

class ConstraintPages : public ContraptionsTest {};

TEST_F(ConstraintPages, EachSetterSetsItsToolsFieldAndKeepsIt) {
  const struct {
    void (Parameter::*set)(float);
    ConstraintKind kind;
    float ConstraintSettings::*field;
    const char* key;
    float value;
  } values[] = {
      {&Parameter::SetRopeLength, ConstraintKind::Rope, &ConstraintSettings::length, "RopeLength", 3},
      {&Parameter::SetRopeBreakForce, ConstraintKind::Rope, &ConstraintSettings::break_force, "RopeBreakForce", 900},
      {&Parameter::SetAxisTorque, ConstraintKind::Axis, &ConstraintSettings::torque, "AxisTorque", 250},
      {&Parameter::SetAxisMinAngle, ConstraintKind::Axis, &ConstraintSettings::min_limit, "AxisMinAngle", -45},
      {&Parameter::SetBallCone, ConstraintKind::BallSocket, &ConstraintSettings::cone, "BallCone", 30},
      {&Parameter::SetSliderMin, ConstraintKind::Slider, &ConstraintSettings::min_limit, "SliderMin", -0.5f},
      {&Parameter::SetSliderForce, ConstraintKind::Slider, &ConstraintSettings::force, "SliderForce", 800},
      {&Parameter::SetWinchSpeed, ConstraintKind::Winch, &ConstraintSettings::speed, "WinchSpeed", 2.5f},
      {&Parameter::SetElasticStiffness, ConstraintKind::Elastic, &ConstraintSettings::stiffness, "ElasticStiffness", 1200},
      {&Parameter::SetElasticDamping, ConstraintKind::Elastic, &ConstraintSettings::damping, "ElasticDamping", 35},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.key);
    (parameter_->*v.set)(v.value);
    EXPECT_EQ(parameter_->constraintSettings(v.kind).*v.field, v.value);
    EXPECT_EQ(engine_.prefs().getString(v.key), Parameter::labelText(v.value));
  }
  // Another tool's page is not touched: the rope's length is not the winch's.
  EXPECT_EQ(parameter_->winchSettings.length, 0);
  parameter_->SetWinchIn(9);
  parameter_->SetSliderBack(0);
  EXPECT_EQ(parameter_->winchSettings.forward_button, 9);
  EXPECT_EQ(parameter_->sliderSettings.back_button, 0);
  EXPECT_EQ(engine_.prefs().getInt("WinchIn", -1), 9);
}

TEST_F(ConstraintPages, ValuesTheFieldsCannotTakeAreRefused) {
  parameter_->SetRopeLength(2);
  parameter_->SetRopeLength(-1);
  EXPECT_EQ(parameter_->ropeSettings.length, 2);
  EXPECT_TRUE(log_.contains("Parameter: RopeLength -1 is below 0; it stays as it was"));
  parameter_->SetElasticStiffness(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(parameter_->elasticSettings.stiffness, 500);
  parameter_->SetAxisMaxAngle(-200);
  EXPECT_EQ(parameter_->axisSettings.max_limit, 0);
  parameter_->SetAxisForward(12);
  EXPECT_EQ(parameter_->axisSettings.forward_button, 3);
  EXPECT_TRUE(log_.contains("AxisForward 12 is not a key of the keypad"));
}

}  // namespace
}  // namespace bw::test
