// The host resolves a plug-in's parameter reads and port reads once and keeps what it resolved
// from one evaluation to the next. These tests change the scene between evaluations (parameters
// renamed, removed, re-added and replaced, ports removed and re-added, objects removed) and check
// after each change that the kept rig gives, bit for bit, what a rig built afresh with the same
// changes gives on its first evaluation, when nothing was resolved yet. Under the address
// sanitizer (the asan preset) they also show that nothing kept is used after it has gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/curves/fcurve.h"
#include "host/host.h"
#include "sdk/math/transformation.h"
#include "sdk/scene/value.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {

using rig::PluginLibrary;
using XSI::CValue;

constexpr int kVertebraCount = 4;

// A wired rig in its own host.
struct Rig {
  explicit Rig(const PluginLibrary& library) {
    loaded = host.LoadPlugin(library.path).ok;
    if (!loaded) {
      return;
    }
    spine = rig::BuildSpineScene(host.GetScene(), kVertebraCount, rig::ShapedSettings());
    wired = rig::WireSpine(host, spine);
    wired.spline->SetParameterValue("InitLength", CValue(14.5));
    // The 1.5 library also logs the twist; the manual twist keeps every evaluation's log alike.
    spine.settings->SetValue("AutomaticTwist", CValue(false));
  }

  // What one evaluation gives: every vertebra's transform (reset to the identity before, so that
  // an unwritten vertebra shows as such), the blob and the evaluation's log.
  std::string Evaluate() {
    for (host::Object3D* vertebra : spine.vertebrae) {
      if (vertebra != nullptr) {
        vertebra->SetGlobalTransform(XSI::MATH::CTransformation());
      }
    }
    host.GetLog().Clear();
    host.Evaluate();
    std::string result;
    for (const host::Object3D* vertebra : spine.vertebrae) {
      result += (vertebra != nullptr ? rig::HexOf(vertebra->GlobalTransform()) : "gone") + "\n";
    }
    result += "blob " + rig::HexOf(spine.blob->Bytes()) + "\n";
    // The operators' Init messages come only with a rig's first evaluation; the rest is compared.
    for (const std::string& message : host.GetLog().Messages()) {
      if (message.find("_Init") == std::string::npos) {
        result += "log " + message + "\n";
      }
    }
    return result;
  }

  host::Host host;
  rig::SpineScene spine;
  rig::WiredSpine wired;
  bool loaded = false;
};

// Re-adds an input port as the plug-in's command adds them, at the end of the inputs.
void AddInput(host::Host& host, host::Operator& op, host::Item* target) {
  op.AddInputPort(target, target->FullName(), "", -1, -1, 0);
  host.GetScene().MarkGraphChanged();
}

void RemoveInput(host::Host& host, host::Operator& op, int index) {
  ASSERT_TRUE(op.RemoveInputPort(index));
  host.GetScene().MarkGraphChanged();
}

host::FCurve OtherProfile() {
  host::FCurve curve;
  curve.SetKeys(
      {{0.0, 0.5, host::KeyInterpolation::kLinear}, {100.0, 1.5, host::KeyInterpolation::kLinear}});
  return curve;
}

struct Change {
  std::string name;
  std::function<void(Rig&)> apply;
};

// Each change is made after the ones before it.
std::vector<Change> Changes() {
  return {
      {"a setting renamed",
       [](Rig& r) {
         ASSERT_TRUE(r.spine.settings->RenameParameter("VertebraScale", "ScaleOfVertebra"));
       }},
      {"the setting renamed back",
       [](Rig& r) {
         ASSERT_TRUE(r.spine.settings->RenameParameter("ScaleOfVertebra", "VertebraScale"));
       }},
      {"a profile removed",
       [](Rig& r) { ASSERT_TRUE(r.spine.settings->RemoveParameter("ScaleAlongCurve")); }},
      {"the profile re-added, another curve, last in the list",
       [](Rig& r) { r.spine.settings->AddFCurveParameter("ScaleAlongCurve", OtherProfile()); }},
      {"a setting replaced in place",
       [](Rig& r) { r.spine.settings->AddParameter("VertebraScale", CValue(1.3)); }},
      {"a spline setting removed and re-added last",
       [](Rig& r) {
         ASSERT_TRUE(r.spine.settings->RemoveParameter("Y_Weight"));
         r.spine.settings->AddParameter("Y_Weight", CValue(0.25));
       }},
      {"a setting replaced by one of another type",
       [](Rig& r) { r.spine.settings->AddParameter("VertebraCount", CValue(9.0)); }},
      {"a vertebra's own parameter removed",
       [](Rig& r) { ASSERT_TRUE(r.wired.vertebrae[1]->RemoveParameter("Percentage")); }},
      {"the vertebra's parameter re-added after its ID",
       [](Rig& r) {
         host::Operator& op = *r.wired.vertebrae[1];
         host::ParameterDefinition definition;
         definition.name = "Percentage";
         definition.dataType = XSI::CValue::siFloat;
         definition.defaultValue = CValue(37.5f);
         op.AddParameter(definition);
       }},
      {"another vertebra's ID renamed",
       [](Rig& r) { ASSERT_TRUE(r.wired.vertebrae[2]->RenameParameter("ID", "Identifier")); }},
      {"a vertebra's blob input removed",
       [](Rig& r) { RemoveInput(r.host, *r.wired.vertebrae[0], 2); }},
      {"the blob input re-added last, after the settings",
       [](Rig& r) { AddInput(r.host, *r.wired.vertebrae[0], r.spine.blob); }},
      {"the settings input moved after the blob again",
       [](Rig& r) {
         RemoveInput(r.host, *r.wired.vertebrae[0], 2);
         AddInput(r.host, *r.wired.vertebrae[0], r.spine.settings);
       }},
      {"the spline's output removed, the blob emptied",
       [](Rig& r) {
         ASSERT_TRUE(r.wired.spline->RemoveOutputPort());
         r.host.GetScene().MarkGraphChanged();
         r.spine.blob->Clear();  // what the kept rig wrote before stays otherwise
       }},
      {"the spline's output re-added",
       [](Rig& r) {
         r.wired.spline->AddOutputPort(r.spine.blob, r.spine.blob->FullName(), "", -1, -1, 0);
         r.host.GetScene().MarkGraphChanged();
       }},
      {"the target object removed",
       [](Rig& r) {
         ASSERT_TRUE(r.host.GetScene().RemoveObject("target"));
         r.spine.target = nullptr;
       }},
      {"a vertebra object removed",
       [](Rig& r) {
         ASSERT_TRUE(r.host.GetScene().RemoveObject("vertebra3"));
         r.spine.vertebrae[3] = nullptr;
       }},
      {"a vertebra operator removed",
       [](Rig& r) {
         r.host.RemoveOperator(*r.wired.vertebrae[3]);
         r.wired.vertebrae[3] = nullptr;
       }},
  };
}

class CachedHandlesTest : public ::testing::TestWithParam<PluginLibrary> {};

TEST_P(CachedHandlesTest, EachChangeGivesWhatAFreshRigGives) {
  const std::vector<Change> changes = Changes();
  Rig kept(GetParam());
  ASSERT_TRUE(kept.loaded);
  // Two evaluations: the second one runs on what the first resolved.
  kept.Evaluate();
  const std::string before = kept.Evaluate();
  bool changedSomething = false;
  for (std::size_t done = 0; done < changes.size(); ++done) {
    changes[done].apply(kept);
    const std::string afterChange = kept.Evaluate();
    const std::string again = kept.Evaluate();

    // A rig built afresh with the same changes, evaluated once; its host is current only while
    // it lives, and the kept rig's host again after.
    std::string fresh;
    {
      Rig rebuilt(GetParam());
      ASSERT_TRUE(rebuilt.loaded);
      for (std::size_t i = 0; i <= done; ++i) {
        changes[i].apply(rebuilt);
      }
      fresh = rebuilt.Evaluate();
    }
    EXPECT_EQ(afterChange, fresh) << "after: " << changes[done].name;
    EXPECT_EQ(again, fresh) << "evaluated again after: " << changes[done].name;
    changedSomething = changedSomething || afterChange != before;
  }
  EXPECT_TRUE(changedSomething);
}

INSTANTIATE_TEST_SUITE_P(Libraries, CachedHandlesTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
