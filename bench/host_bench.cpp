// What the host adds to a plug-in's own work: one evaluation of many operators, each reading a
// blob, a parameter and its ports and writing a kinematic state; name resolution; parameter reads.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "sdk/scene/scene.h"

namespace {

// A scene of `count` FixtureCopy operators, each reading rig.Table and writing its own object's
// kinematic state (the fixture's fallback when its output is not a blob).
struct OperatorScene {
  explicit OperatorScene(int count) : host({nullptr, false}) {
    if (!host.LoadPlugin(FIXTURE_PLUGIN).ok) {
      return;
    }
    host::Object3D* rig = host.GetScene().AddObject("rig");
    const unsigned char table[8] = {};
    rig->AddBlob("Table")->SetBytes(table, sizeof table);
    for (int i = 0; i < count; ++i) {
      const std::string name = "vertebra" + std::to_string(i);
      host.GetScene().AddObject(name);
      host.RunCommand("ApplyFixtureCopy", XSI::CValueArray({XSI::CValue(name + ".kine.global"),
                                                            XSI::CValue("rig.Table")}));
    }
  }
  host::Host host;
};

void BM_EvaluateOperators(benchmark::State& state) {
  OperatorScene scene(static_cast<int>(state.range(0)));
  if (scene.host.GetScene().Operators().size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the fixture plug-in did not load");
    return;
  }
  scene.host.Evaluate();  // Init runs once, outside the measurement
  for (auto _ : state) {
    benchmark::DoNotOptimize(scene.host.Evaluate());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EvaluateOperators)->Arg(33)->Arg(129);

void BM_ResolveName(benchmark::State& state) {
  host::Host host({nullptr, false});
  for (int i = 0; i < 100; ++i) {
    host.GetScene().AddObject("object" + std::to_string(i));
  }
  host.GetScene().AddObject("rig")->AddPropertySet("SpineProperties");
  const XSI::CString path("rig.SpineProperties");
  for (auto _ : state) {
    XSI::CRef ref;
    benchmark::DoNotOptimize(ref.Set(path));
  }
}
BENCHMARK(BM_ResolveName);

// Nine parameters read by name in the order they were added, as an operator reads its settings.
void BM_ReadPropertyParameters(benchmark::State& state) {
  host::Host host({nullptr, false});
  host::PropertySet* properties =
      host.GetScene().AddObject("rig")->AddPropertySet("SpineProperties");
  const std::vector<XSI::CString> names = {
      "Scale",       "Y_Weight",          "XZ_Weight",     "AutomaticTwist", "ManualTwist",
      "IDControled", "DoScaleAlongCurve", "VertebraScale", "VertebraCount"};
  for (const XSI::CString& name : names) {
    properties->AddParameter(name.Str(), XSI::CValue(1.0));
  }
  XSI::CRef ref;
  ref.Set("rig.SpineProperties");
  const XSI::CustomProperty property(ref);
  for (auto _ : state) {
    double sum = 0.0;
    for (const XSI::CString& name : names) {
      sum += static_cast<double>(property.GetParameterValue(name, host::kCurrentTime));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_ReadPropertyParameters);

}  // namespace
