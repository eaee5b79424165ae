// Object naming as CRef::Set resolves it, and references that outlive their items.
#include <gtest/gtest.h>

#include "host/host.h"
#include "sdk/scene/scene.h"
#include "tests/host/test_curves.h"

namespace {

using host::ItemKind;

// Checks how dotted paths turn into references to scene items, and what becomes of those
// references when the items go away. The fixture builds one plain object with a property set, a
// parameter and a blob, plus one curve object. The tests then compare what CRef::Set finds with
// the pointers kept from building. A reference that resolves to nothing, or whose item was
// removed, must fail in every wrapper call tried here without changing the scene.
class SceneNamingTest : public ::testing::Test {
 protected:
  SceneNamingTest() {
    host::Scene& scene = host_.GetScene();
    rig_ = scene.AddObject("rig");
    properties_ = rig_->AddPropertySet("SpineProperties");
    scale_ = &properties_->AddParameter("Scale", XSI::CValue(true));
    blob_ = rig_->AddBlob("SplineBlob");
    // Only this object has a curve list, which lets the tests ask for crvlist both where it exists
    // and where it does not.
    spine_ = scene.AddCurveObject("spine", {host_test::StraightLine(2.0)});
  }

  host::Host host_;
  // These pointers refer to items that belong to the scene. They must not be used once
  // RemoveObject has taken the object away, so the removal test looks items up by name instead.
  host::Object3D* rig_ = nullptr;
  host::PropertySet* properties_ = nullptr;
  host::Parameter* scale_ = nullptr;
  host::Blob* blob_ = nullptr;
  host::Object3D* spine_ = nullptr;
};

TEST_F(SceneNamingTest, EveryKindOfItemResolves) {
  struct Row {
    const char* path;
    host::Item* expected;
    ItemKind kind;
    const char* fullName;
  };
  // A path may be shorter than the name read back: "rig.kine" gives the same item as
  // "rig.kine.global", and its text becomes the full form.
  const Row rows[] = {
      {"rig", rig_, ItemKind::kObject, "rig"},
      {"rig.kine.global", &rig_->Kinematics(), ItemKind::kKinematicState, "rig.kine.global"},
      {"rig.kine", &rig_->Kinematics(), ItemKind::kKinematicState, "rig.kine.global"},
      {"spine.crvlist", spine_->CurvePrimitive(), ItemKind::kPrimitive, "spine.crvlist"},
      {"rig.SpineProperties", properties_, ItemKind::kPropertySet, "rig.SpineProperties"},
      {"rig.SpineProperties.Scale", scale_, ItemKind::kParameter, "rig.SpineProperties.Scale"},
      {"rig.SplineBlob", blob_, ItemKind::kBlob, "rig.SplineBlob"},
  };
  for (const Row& row : rows) {
    XSI::CRef ref;
    EXPECT_TRUE(ref.Set(row.path).Succeeded()) << row.path;
    // This has to be fatal, because the lines below call through the item pointer.
    ASSERT_TRUE(ref.IsValid()) << row.path;
    EXPECT_EQ(ref.GetItem(), row.expected) << row.path;
    EXPECT_EQ(ref.GetItem()->Kind(), row.kind) << row.path;
    EXPECT_EQ(ref.GetAsText().Str(), row.fullName) << row.path;
  }
}

TEST_F(SceneNamingTest, UnknownNamesStayUnresolvedAndEveryCallThroughThemFails) {
  // The list holds empty parts at the start, middle and end of a path, names that do not exist,
  // and paths that go deeper than the item allows.
  const char* const paths[] = {
      "",
      "nobody",
      "rig.",
      ".rig",
      "rig..kine",
      "rig.crvlist",  // not a curve object
      "rig.kine.local",
      "rig.Nothing",
      "rig.SpineProperties.Missing",
      "rig.SplineBlob.Scale",  // blobs have no parameters
      "spine.crvlist.curve0",
      "Default value3",
  };
  for (const char* path : paths) {
    XSI::CRef ref;
    EXPECT_FALSE(ref.Set(path).Succeeded()) << path;
    EXPECT_FALSE(ref.IsValid()) << path;
    EXPECT_EQ(ref.GetItem(), nullptr) << path;
    EXPECT_EQ(ref.GetAsText().Str(), path) << "the text asked for is kept";

    const unsigned char byte = 1;
    EXPECT_FALSE(XSI::UserDataBlob(ref).PutValue(&byte, 1).Succeeded()) << path;
    // Writes report failure by their status, while the reads below return an empty value or a list
    // of zero curves.
    EXPECT_FALSE(XSI::KinematicState(ref).PutTransform({}, host::kCurrentTime).Succeeded());
    EXPECT_TRUE(XSI::CustomProperty(ref).GetParameterValue("Scale", 0.0).IsEmpty()) << path;
    EXPECT_EQ(XSI::NurbsCurveList(XSI::Primitive(ref).GetGeometry(0.0)).GetCurves().GetCount(), 0);
  }
  // None of the failed writes may have landed on a real item: the blob is still empty and the host
  // recorded no transform.
  EXPECT_TRUE(blob_->IsEmpty());
  EXPECT_TRUE(host_.Observed().transformWrites.empty());
}

TEST_F(SceneNamingTest, AReferenceToARemovedObjectIsStaleEvenWhenTheNameComesBack) {
  // Both references point at parts of the object, not at the object itself, so the test shows that
  // removing it also makes its parts stale.
  XSI::CRef blob;
  ASSERT_TRUE(blob.Set("rig.SplineBlob").Succeeded());
  XSI::CRef state;
  ASSERT_TRUE(state.Set("rig.kine.global").Succeeded());

  ASSERT_TRUE(host_.GetScene().RemoveObject("rig"));
  EXPECT_FALSE(blob.IsValid());
  EXPECT_FALSE(state.IsValid());

  // A new object of the same name may even reuse the old addresses; the old references stay
  // stale and a new Set finds the new items.
  host::Object3D* again = host_.GetScene().AddObject("rig");
  host::Blob* newBlob = again->AddBlob("SplineBlob");
  const unsigned char byte = 9;
  EXPECT_FALSE(XSI::UserDataBlob(blob).PutValue(&byte, 1).Succeeded());
  // The write through the old reference must not reach the new blob of the same name.
  EXPECT_TRUE(newBlob->IsEmpty());
  EXPECT_FALSE(XSI::KinematicState(state).PutTransform({}, host::kCurrentTime).Succeeded());

  XSI::CRef fresh;
  ASSERT_TRUE(fresh.Set("rig.SplineBlob").Succeeded());
  EXPECT_TRUE(XSI::UserDataBlob(fresh).PutValue(&byte, 1).Succeeded());
  EXPECT_EQ(newBlob->Bytes(), std::vector<unsigned char>{9});
  // Both references were set from the same path, so equality cannot rest on the name alone.
  EXPECT_NE(fresh, blob);
}

TEST(SceneTest, NamesThatCouldNotBeResolvedAreRefused) {
  host::Host host;
  host::Scene& scene = host.GetScene();
  host::Object3D* rig = scene.AddObject("rig");
  ASSERT_NE(rig, nullptr);
  // A duplicate name gives null and leaves the first object in place; a dot is refused because it
  // separates the parts of a path.
  EXPECT_EQ(scene.AddObject("rig"), nullptr);
  EXPECT_EQ(scene.AddObject(""), nullptr);
  EXPECT_EQ(scene.AddObject("a.b"), nullptr);
  EXPECT_EQ(scene.AddCurveObject("rig", {}), nullptr);

  ASSERT_NE(rig->AddPropertySet("Settings"), nullptr);
  // The words kine and crvlist are part of the path syntax, so they are refused even though this
  // object has no curves. Property sets and blobs share one set of names, which is why "Settings"
  // is refused for a blob too.
  for (const char* taken : {"kine", "crvlist", "Settings", "", "x.y"}) {
    EXPECT_EQ(rig->AddPropertySet(taken), nullptr) << taken;
    EXPECT_EQ(rig->AddBlob(taken), nullptr) << taken;
  }
  // Of all the attempts above only the first object was added.
  EXPECT_EQ(scene.Objects().size(), 1u);
}

}  // namespace
