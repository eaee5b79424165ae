#include "runner/checks/spine_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runner/quaternion_math.h"

namespace runner {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// A turn by `degrees` about the unit axis (x, y, z).
Quaternion About(double x, double y, double z, double degrees) {
  const double half = degrees * kRadiansPerDegree / 2;
  return {x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half)};
}
Quaternion AboutY(double degrees) {
  return About(0, 1, 0, degrees);
}

// A vertebra of chain `chain` at `place` percent, along a curve whose direction there is its own
// Y axis unless `direction` says otherwise.
VertebraPose Pose(const std::string& name, const Quaternion& rotation, double place = 0.0,
                  const std::string& chain = "rig.SplineBlob") {
  VertebraPose pose;
  pose.name = name;
  pose.rotation = rotation;
  pose.percentage = place;
  pose.chain = chain;
  pose.curveDirection = YAxisOf(rotation);
  pose.written = true;
  pose.onCurve = true;
  return pose;
}

VertebraPose WithDirection(VertebraPose pose, const Vector3& direction) {
  pose.curveDirection = direction;
  return pose;
}

FrameReport Frame(int number, std::vector<VertebraPose> vertebrae,
                  std::vector<ChainDrivers> drivers = {}) {
  FrameReport frame;
  frame.frame = number;
  frame.vertebrae = std::move(vertebrae);
  frame.drivers = std::move(drivers);
  return frame;
}

TEST(SpineChecks, OrientationChangeIsTheAngleOfTheRelativeTurn) {
  EXPECT_NEAR(OrientationChangeDegrees(AboutY(10), AboutY(100)), 90.0, 1e-9);
  // q and -q are one orientation.
  const Quaternion q = AboutY(30);
  EXPECT_NEAR(OrientationChangeDegrees(q, {-q[0], -q[1], -q[2], -q[3]}), 0.0, 1e-6);
  // Turns past a half turn are measured the short way: 350 degrees apart is 10 degrees.
  EXPECT_NEAR(OrientationChangeDegrees(AboutY(-175), AboutY(175)), 10.0, 1e-9);
}

TEST(SpineChecks, RotationBetweenCarriesOneDirectionOntoTheOther) {
  const Vector3 cases[][2] = {{{0, 1, 0}, {1, 0, 0}},
                              {{0, 2, 0}, {0, 0, 3}},
                              {{1, 1, 0}, {1, 1, 0}},
                              {{0, 1, 0}, {0, -1, 0}},
                              {{1, 0, 0}, {-1, 0, 0}}};
  for (const auto& c : cases) {
    const Quaternion q = RotationBetween(c[0], c[1]);
    const Quaternion image = Multiply(Multiply(q, {c[0][0], c[0][1], c[0][2], 0.0}), Conjugate(q));
    const Vector3 expected = Normalised(c[1]);
    const double length = std::sqrt(Dot(c[0], c[0]));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(image[i] / length, expected[i], 1e-12) << c[1][0] << c[1][1] << c[1][2];
    }
  }
}

// A vertebra bent by 98 degrees from its neighbour about Z: as the curve there bends, or on a
// straight curve.
const Quaternion kBent = About(0, 0, 1, 98);

TEST(SpineChecks, ReportsTurnsThatTheCurveAndItsDriversDoNotMake) {
  struct Case {
    const char* name;
    std::vector<FrameReport> frames;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"smooth spine and animation",
       {Frame(1,
              {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(45), 50), Pose("v2", AboutY(89), 100)}),
        Frame(2, {Pose("v0", AboutY(80), 0), Pose("v1", AboutY(120), 50),
                  Pose("v2", AboutY(170), 100)})},
       {}},
      {"a tight bend that the curve makes",
       {Frame(1, {Pose("v0", AboutY(0), 0), Pose("v1", kBent, 10)})},
       {}},
      {"the same turn where the curve runs straight on",
       {Frame(1, {Pose("v0", AboutY(0), 0), WithDirection(Pose("v1", kBent, 10), {0, 1, 0})})},
       {"flip: vertebra v1, frame 1: turned by 98.0 degrees from its neighbour v0 beyond the "
        "curve's own turn of 0.0 degrees between them"}},
      {"twisted about the spine a little over a quarter turn from its neighbour",
       {Frame(7, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(91), 50)})},
       {"flip: vertebra v1, frame 7: turned by 91.0 degrees from its neighbour v0 beyond the "
        "curve's own turn of 0.0 degrees between them"}},
      // Beside a bend of 30 degrees, a twist of 100 turns the vertebra by more than a quarter turn
      // beyond the bend (103.2 degrees); a twist of 70 stays within (75.4).
      {"twisted by 100 beside a bend the curve makes",
       {Frame(1, {Pose("v0", AboutY(0), 0),
                  WithDirection(Pose("v1", AboutY(100), 10), {-0.5, 0.8660254037844386, 0})})},
       {"flip: vertebra v1, frame 1: turned by 103.2 degrees from its neighbour v0 beyond the "
        "curve's own turn of 30.0 degrees between them"}},
      {"twisted by 70 beside a bend the curve makes",
       {Frame(1, {Pose("v0", AboutY(0), 0),
                  WithDirection(Pose("v1", AboutY(70), 10), {-0.5, 0.8660254037844386, 0})})},
       {}},
      {"two chains: the last of one and the first of the next are no neighbours",
       {Frame(1, {Pose("a0", AboutY(0), 0, "a.Blob"), Pose("a1", AboutY(10), 100, "a.Blob"),
                  Pose("b0", AboutY(170), 0, "b.Blob"), Pose("b1", AboutY(180), 100, "b.Blob")})},
       {}},
      {"neighbours are neighbours along the curve, not in command order",
       {Frame(1,
              {Pose("v0", AboutY(0), 0), Pose("v2", AboutY(120), 50), Pose("v1", AboutY(60), 25)})},
       {}},
      {"a vertebra that turns over between frames",
       {Frame(3, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(4, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)})},
       {"flip: vertebra v1, frame 4: turned by 160.0 degrees since frame 3 beyond the curve's own "
        "turn of 0.0 degrees at its place, more than its base and target turned (0.0 degrees)"}},
      {"the same turn over while the curve's direction at it turns by 24 degrees",
       {Frame(3, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(4, {Pose("v0", AboutY(0), 0),
                  Pose("v1", Multiply(About(0, 0, 1, 24), AboutY(-80)), 100)})},
       {"flip: vertebra v1, frame 4: turned by 160.0 degrees since frame 3 beyond the curve's own "
        "turn of 24.0 degrees at its place, more than its base and target turned (0.0 degrees)"}},
      // Frames evaluated out of order (a scrub) are compared only where one follows the other.
      {"jumps between frames are no flips",
       {Frame(10, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(20, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)}),
        Frame(5, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(5, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)}),
        Frame(4, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)})},
       {}},
      {"after a jump, the next frame is compared again",
       {Frame(10, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(20, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)}),
        Frame(21, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)})},
       {"flip: vertebra v1, frame 21: turned by 160.0 degrees since frame 20 beyond the curve's "
        "own turn of 0.0 degrees at its place, more than its base and target turned (0.0 "
        "degrees)"}},
      {"the largest frame number follows no frame",
       {Frame(2147483647, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)}),
        Frame(-2147483647 - 1, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)})},
       {}},
      {"the same turn over when the target turned by 100 degrees",
       {Frame(3, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(80), 100)},
              {{"rig.SplineBlob", AboutY(0), AboutY(0)}}),
        Frame(4, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(-80), 100)},
              {{"rig.SplineBlob", AboutY(0), AboutY(-100)}})},
       {}},
      {"a curve that swings round between frames carries its vertebrae",
       {Frame(1, {Pose("v0", AboutY(0), 0), Pose("v1", AboutY(0), 100)}),
        Frame(2, {Pose("v0", AboutY(0), 0), Pose("v1", About(1, 0, 0, 150), 100)})},
       {}},
      {"a base that does not point along the curve's start",
       {Frame(1, {WithDirection(Pose("v0", AboutY(0), 0), {1, 0, 0}),
                  WithDirection(Pose("v1", About(0, 0, 1, -90), 50), {1, 0, 0})})},
       {"vertebra v0, frame 1: its Y axis points 90.0 degrees away from the curve's start: the "
        "base's Y axis must point along the curve's start"}},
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
    void (*spoil)(VertebraPose&, double, double);
    std::string warning;  // empty: none
  };
  const Row rows[] = {
      {[](VertebraPose& p, double nan, double) { p.position[1] = nan; },
       "vertebra v1, frame 5: its position became NaN"},
      {[](VertebraPose& p, double, double inf) { p.scaling[0] = inf; },
       "vertebra v1, frame 5: its scaling became infinite"},
      {[](VertebraPose& p, double nan, double) {
         p.rotation = {nan, 0, 0, 1};
       },
       "vertebra v1, frame 5: its rotation became NaN"},
      {[](VertebraPose& p, double nan, double) { p.rotationDegrees[2] = nan; },
       "vertebra v1, frame 5: its rotation angles became NaN"},
      {[](VertebraPose& p, double nan, double) { p.percentage = nan; },
       "vertebra v1, frame 5: its percentage became NaN"},
      // An operator that reads no curve gives its vertebra no place: that is no fault.
      {[](VertebraPose& p, double nan, double) {
         p.onCurve = false;
         p.percentage = nan;
         p.curveDirection = {};
       },
       ""},
      {[](VertebraPose& p, double, double) { p.scaling[2] = -3e299; },
       "vertebra v1, frame 5: its scaling is larger than 1e15 in magnitude"},
      {[](VertebraPose& p, double, double) { p.position[0] = 1.0000001e15; },
       "vertebra v1, frame 5: its position is larger than 1e15 in magnitude"},
      {[](VertebraPose& p, double, double) { p.position[0] = 1e15; }, ""},
  };
  for (const Row& row : rows) {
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
  VertebraPose stale = Pose("v1", AboutY(170), 50);
  stale.written = false;
  stale.position[0] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(CheckSpine({Frame(1, {Pose("v0", AboutY(0)), stale})}).empty());
}

}  // namespace
}  // namespace runner
