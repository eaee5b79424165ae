// The host the SDK facade reaches: each host's own, whichever thread a host is used on, and two
// hosts on two threads at the same time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "host/host.h"

namespace {

constexpr int kEvaluations = 2000;

// A host with the fixture plug-in copying rig.In (holding `input`) to rig.Out.
void BuildCopyRig(host::Host& host, const std::string& input) {
  ASSERT_TRUE(host.LoadPlugin(FIXTURE_PLUGIN).ok);
  host::Object3D* rig = host.GetScene().AddObject("rig");
  rig->AddBlob("Out");
  rig->AddBlob("In")->SetBytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
  host.RunCommand("ApplyFixtureCopy",
                  XSI::CValueArray({XSI::CValue("rig.Out"), XSI::CValue("rig.In")}));
}

// Evaluates `kEvaluations` times; each must copy the host's own input, recorded in its own
// observations, with its own log lines.
void EvaluateCopyRig(host::Host& host, const std::string& input, std::vector<std::string>& faults) {
  for (int i = 0; i < kEvaluations; ++i) {
    host.Observed().ClearWrites();
    host.Evaluate();
    const std::vector<unsigned char>& out =
        host.GetScene().FindObject("rig")->FindBlob("Out")->Bytes();
    if (std::string(out.begin(), out.end() - 1) != input ||
        host.Observed().blobWrites.size() != 1) {
      faults.push_back(input + ": evaluation " + std::to_string(i) +
                       " copied another host's bytes");
      return;
    }
  }
  if (host.GetLog().Count("FixtureCopy_Init called") != 1) {
    faults.push_back(input + ": the log holds another host's lines");
  }
}

TEST(HostTest, TwoHostsOnTwoThreadsEachReachOnlyTheirOwn) {
  std::vector<std::string> faults[2];
  const std::string inputs[2] = {"first host", "second host, on the other thread"};
  std::thread threads[2];
  for (int t = 0; t < 2; ++t) {
    threads[t] = std::thread([&, t] {
      host::Host host;
      BuildCopyRig(host, inputs[t]);
      EvaluateCopyRig(host, inputs[t], faults[t]);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(faults[0].empty()) << faults[0].front();
  EXPECT_TRUE(faults[1].empty()) << faults[1].front();
}

TEST(HostTest, AHostMadeOnOneThreadWorksAndEndsOnAnother) {
  host::Host other;  // newest on this thread, but not the one the other thread works with
  std::vector<std::string> faults;
  auto* host = new host::Host();
  EXPECT_EQ(host::CurrentHost(), host);
  std::thread([&] {
    EXPECT_EQ(host::CurrentHost(), nullptr);  // no host was made on this thread
    BuildCopyRig(*host, "moved");
    EvaluateCopyRig(*host, "moved", faults);
    delete host;
  }).join();
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(host::CurrentHost(), &other);
  EXPECT_EQ(other.GetLog().Entries().size(), 0u);
}

}  // namespace
