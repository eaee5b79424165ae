#include "runner/spine_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace runner {
namespace {

// A turn by `degrees` about Y.
Quaternion AboutY(double degrees) {
  const double half = degrees * 0.017453292519943295 / 2;
  return {0.0, std::sin(half), 0.0, std::cos(half)};
}

VertebraPose Pose(const std::string& name, const Quaternion& rotation) {
  VertebraPose pose;
  pose.name = name;
  pose.rotation = rotation;
  pose.written = true;
  return pose;
}

FrameReport Frame(int number, std::vector<VertebraPose> vertebrae) {
  FrameReport frame;
  frame.frame = number;
  frame.vertebrae = std::move(vertebrae);
  return frame;
}

TEST(SpineChecks, OrientationChangeIsTheAngleOfTheRelativeTurn) {
  // Both turns share one axis, so the turn between them is the plain difference, 100 - 10 = 90.
  EXPECT_NEAR(OrientationChangeDegrees(AboutY(10), AboutY(100)), 90.0, 1e-9);
  // q and -q are one orientation.
  const Quaternion q = AboutY(30);
  EXPECT_NEAR(OrientationChangeDegrees(q, {-q[0], -q[1], -q[2], -q[3]}), 0.0, 1e-6);
  // Turns past a half turn are measured the short way: 350 degrees apart is 10 degrees.
  EXPECT_NEAR(OrientationChangeDegrees(AboutY(-175), AboutY(175)), 10.0, 1e-9);
}

TEST(SpineChecks, ReportsFlipsBetweenNeighboursAndBetweenFrames) {
  struct Case {
    const char* name;
    std::vector<FrameReport> frames;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"smooth spine and animation",
       {Frame(1, {Pose("v0", AboutY(0)), Pose("v1", AboutY(45)), Pose("v2", AboutY(89))}),
        Frame(2, {Pose("v0", AboutY(80)), Pose("v1", AboutY(120)), Pose("v2", AboutY(170))})},
       {}},
      {"neighbours a little over a quarter turn apart",
       {Frame(7, {Pose("v0", AboutY(0)), Pose("v1", AboutY(91))})},
       {"flip: vertebra v1, frame 7: turned by 91.0 degrees from its neighbour v0"}},
      {"a vertebra that turns over between frames",
       {Frame(3, {Pose("v0", AboutY(0)), Pose("v1", AboutY(80))}),
        Frame(4, {Pose("v0", AboutY(0)), Pose("v1", AboutY(-80))})},
       {"flip: vertebra v1, frame 4: turned by 160.0 degrees since frame 3"}},
  };
  for (const Case& c : cases) {
    std::string found;
    for (const RigWarning& warning : CheckSpine(c.frames)) {
      found += (found.empty() ? "" : "|") + warning.message;
    }
    std::string expected;
    for (const std::string& warning : c.warnings) {
      expected += (expected.empty() ? "" : "|") + warning;
    }
    EXPECT_EQ(found, expected) << c.name;
  }
}

// Every reported field, not finite or beyond what the table's columns print.
TEST(SpineChecks, ReportsValuesThatAreNotFiniteOrTooLarge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    // A plain function pointer, which a lambda converts to only if it captures nothing; NaN and
    // infinity are therefore passed in as arguments.
    void (*spoil)(VertebraPose&, double, double);
    std::string warning;  // empty: none
  };
  // Each row spoils one field and expects at most one warning. The limit applies to the magnitude,
  // so -3e299 is caught, and 1e15 itself still passes while 1.0000001e15 does not.
  const Row rows[] = {
      {[](VertebraPose& p, double nan, double) { p.position[1] = nan; },
       "vertebra v1, frame 5: its position became NaN"},
      {[](VertebraPose& p, double, double inf) { p.scaling[0] = inf; },
       "vertebra v1, frame 5: its scaling became infinite"},
      {[](VertebraPose& p, double nan, double) {
         // The angles in rotationDegrees and the curve direction keep their earlier values, and
         // the NaN must not bring a flip warning along with its own.
         p.rotation = {nan, 0, 0, 1};
       },
       "vertebra v1, frame 5: its rotation became NaN"},
      {[](VertebraPose& p, double nan, double) { p.rotationDegrees[2] = nan; },
       "vertebra v1, frame 5: its rotation angles became NaN"},
      {[](VertebraPose& p, double nan, double) { p.percentage = nan; },
       "vertebra v1, frame 5: its percentage became NaN"},
      {[](VertebraPose& p, double, double) { p.scaling[2] = -3e299; },
       "vertebra v1, frame 5: its scaling is larger than 1e15 in magnitude"},
      {[](VertebraPose& p, double, double) { p.position[0] = 1.0000001e15; },
       "vertebra v1, frame 5: its position is larger than 1e15 in magnitude"},
      {[](VertebraPose& p, double, double) { p.position[0] = 1e15; }, ""},
  };
  for (const Row& row : rows) {
    // Same rotation and place as its neighbour v0, so that nothing but the spoiled field can cause
    // a warning.
    VertebraPose spoiled = Pose("v1", AboutY(0));
    row.spoil(spoiled, nan, inf);
    const std::vector<RigWarning> warnings =
        CheckSpine({Frame(5, {Pose("v0", AboutY(0)), spoiled})});
    std::string found;
    for (const RigWarning& warning : warnings) {
      found += (found.empty() ? "" : "|") + warning.message;
    }
    EXPECT_EQ(found, row.warning);
  }
}

TEST(SpineChecks, VertebraeNotWrittenAreLeftOut) {
  VertebraPose stale = Pose("v1", AboutY(170));
  stale.written = false;
  stale.position[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(CheckSpine({Frame(1, {Pose("v0", AboutY(0)), stale})}).empty());
}

}  // namespace
}  // namespace runner
