// A steady evaluation of a whole rig allocates nothing: neither the plug-in nor the host's side of
// its calls (the reads resolved, the contexts kept, the references and values plain words).
// The program counts every allocation through a replaced global operator new (all its plain and
// nothrow forms, which the standard library mixes), which the plug-in library and the host
// library bind to as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/host.h"
#include "sdk/scene/value.h"
#include "tests/plugin/plugin_library.h"
#include "tests/plugin/spine_rig.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) {
    return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

namespace {

using rig::PluginLibrary;

class SteadyAllocationTest : public ::testing::TestWithParam<PluginLibrary> {};

TEST_P(SteadyAllocationTest, ASteadyEvaluationAllocatesNothing) {
  host::HostOptions options;
  options.recordWrites = false;  // the observations keep a copy of every write otherwise
  host::Host host(options);
  ASSERT_TRUE(host.LoadPlugin(GetParam().path).ok);
  const rig::SpineScene spine = rig::BuildSpineScene(host.GetScene(), 12, rig::ShapedSettings());
  const rig::WiredSpine wired = rig::WireSpine(host, spine);
  ASSERT_NE(wired.spline, nullptr);
  wired.spline->SetParameterValue("InitLength", XSI::CValue(14.5));
  // The 1.5 library logs the automatic twist on every evaluation, and a log line is text kept.
  spine.settings->SetValue("AutomaticTwist", XSI::CValue(false));
  host.Evaluate();  // Init, the arc-length table, the read plans, the kept contexts
  host.Evaluate();

  const long before = allocations.load();
  for (int i = 0; i < 10; ++i) {
    const host::EvaluationReport report = host.Evaluate();
    ASSERT_EQ(report.evaluated, 13);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_FALSE(spine.blob->IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Libraries, SteadyAllocationTest,
                         ::testing::ValuesIn(rig::BuiltPluginLibraries()), rig::LibraryName());

}  // namespace
