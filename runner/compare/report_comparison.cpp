#include "runner/compare/report_comparison.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

namespace runner {
namespace {

std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A number as the report writes it: shortest digits that read back to it, null if not finite.
std::string Written(double value) {
  return std::isfinite(value) ? nlohmann::json(value).dump() : "null";
}

bool SameBits(double a, double b) {
  std::uint64_t bitsA = 0;
  std::uint64_t bitsB = 0;
  std::memcpy(&bitsA, &a, sizeof a);
  std::memcpy(&bitsB, &b, sizeof b);
  return bitsA == bitsB;
}

// Whether two values read from the reports agree (NaN stands for null), and how far apart they
// are.
bool Agree(double a, double b, double tolerance, double& amount) {
  if (std::isnan(a) || std::isnan(b)) {
    amount = std::isnan(a) && std::isnan(b) ? 0.0 : std::numeric_limits<double>::infinity();
    return std::isnan(a) && std::isnan(b);
  }
  amount = std::fabs(a - b);
  return tolerance == 0.0 ? SameBits(a, b) : amount <= tolerance;
}

// The metadata that differs, said as notes; the plug-in's name and version as one.
void MetadataNotes(const StoredReport& a, const StoredReport& b, const std::string& first,
                   const std::string& second, std::vector<std::string>& notes) {
  auto value = [](const StoredReport& report, const std::string& key) {
    const auto found = report.metadata.find(key);
    return found == report.metadata.end() ? std::string("(none)") : found->second;
  };
  std::set<std::string> keys;
  for (const StoredReport* report : {&a, &b}) {
    for (const auto& [key, text] : report->metadata) {
      keys.insert(key);
    }
  }
  // A string's JSON text as the string itself, for naming the plug-in in words.
  auto plain = [](const std::string& text) {
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_string() ? parsed.get<std::string>() : text;
  };
  const bool otherPlugin = value(a, "plugin.name") != value(b, "plugin.name") ||
                           value(a, "plugin.version") != value(b, "plugin.version");
  if (otherPlugin) {
    auto plugin = [&](const StoredReport& report) {
      return plain(value(report, "plugin.name")) + " " + plain(value(report, "plugin.version")) +
             " (" + plain(value(report, "plugin.file")) + ")";
    };
    notes.push_back("the reports are of different plug-ins, " + first + " of " + plugin(a) +
                    " and " + second + " of " + plugin(b) + "; they are compared all the same");
  }
  constexpr std::size_t kShortValue = 80;
  for (const std::string& key : keys) {
    const std::string valueA = value(a, key);
    const std::string valueB = value(b, key);
    if (valueA == valueB || (otherPlugin && key.rfind("plugin.", 0) == 0)) {
      continue;
    }
    std::string note = Quoted(key) + " differs";
    if (valueA.size() <= kShortValue && valueB.size() <= kShortValue) {
      note += ": " + valueA + " in " + first + ", " + valueB + " in " + second;
    }
    notes.push_back(note);
  }
}

bool SameLog(const std::vector<LogLine>& a, const std::vector<LogLine>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].severity != b[i].severity || a[i].message != b[i].message) {
      return false;
    }
  }
  return true;
}

std::string FrameSpan(const StoredReport& report) {
  const std::size_t count = report.frames.size();
  if (count == 0) {
    return "no frames";
  }
  return std::to_string(count) + (count == 1 ? " frame" : " frames") + " (" +
         std::to_string(report.frames.front().frame) + " to " +
         std::to_string(report.frames.back().frame) + ")";
}

// The frames and vertebrae of both reports must be the same to be compared value by value;
// gives what differs first, or nothing.
std::string Trouble(const StoredReport& a, const StoredReport& b, const std::string& first,
                    const std::string& second) {
  if (a.frames.size() != b.frames.size()) {
    return "the frames differ: " + first + " has " + FrameSpan(a) + ", " + second + " has " +
           FrameSpan(b);
  }
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    const FrameReport& frameA = a.frames[i];
    const FrameReport& frameB = b.frames[i];
    if (frameA.frame != frameB.frame) {
      return "the frames differ: the frame at position " + std::to_string(i + 1) + " is frame " +
             std::to_string(frameA.frame) + " in " + first + " and frame " +
             std::to_string(frameB.frame) + " in " + second;
    }
    const std::string where = "frame " + std::to_string(frameA.frame) + ": ";
    if (frameA.vertebrae.size() != frameB.vertebrae.size()) {
      return where + "the vertebrae differ: " + first + " has " +
             std::to_string(frameA.vertebrae.size()) + ", " + second + " has " +
             std::to_string(frameB.vertebrae.size());
    }
    for (std::size_t k = 0; k < frameA.vertebrae.size(); ++k) {
      if (frameA.vertebrae[k].name != frameB.vertebrae[k].name) {
        return where + "the vertebrae differ: vertebra " + std::to_string(k + 1) + " is " +
               Quoted(frameA.vertebrae[k].name) + " in " + first + " and " +
               Quoted(frameB.vertebrae[k].name) + " in " + second;
      }
    }
  }
  return "";
}

// Collects the differences of one report against the other, in the reports' order.
class DifferenceList {
 public:
  DifferenceList(const CompareOptions& options, ReportComparison& comparison)
      : options_(options), comparison_(comparison) {}

  void Vertebra(int frame, const VertebraPose& a, const VertebraPose& b) {
    frame_ = frame;
    vertebra_ = &a.name;
    Number("percentage", "percentage", a.percentage, b.percentage);
    Numbers("position", a.position, b.position);
    Numbers("quaternion", a.rotation, b.rotation);
    Numbers("rotationDegrees", a.rotationDegrees, b.rotationDegrees);
    Numbers("scaling", a.scaling, b.scaling);
    if (a.written != b.written) {
      Add("written", "written", a.written ? "true" : "false", b.written ? "true" : "false", 0.0,
          false);
    }
  }

 private:
  template <std::size_t N>
  void Numbers(const char* key, const std::array<double, N>& a, const std::array<double, N>& b) {
    for (std::size_t i = 0; i < N; ++i) {
      Number(key, std::string(key) + "[" + std::to_string(i) + "]", a[i], b[i]);
    }
  }

  void Number(const char* key, const std::string& field, double a, double b) {
    double amount = 0.0;
    if (!Agree(a, b, options_.tolerance, amount)) {
      Add(key, field, Written(a), Written(b), amount, true);
    }
  }

  void Add(const char* key, const std::string& field, std::string a, std::string b, double amount,
           bool numeric) {
    ValueDifference difference{frame_, *vertebra_, key, field, std::move(a), std::move(b), amount};
    ++comparison_.differenceCount;
    if (numeric) {
      const auto [kept, added] = largestOfKey_.emplace(key, comparison_.largest.size());
      if (added) {
        comparison_.largest.push_back(difference);
      } else if (amount > comparison_.largest[kept->second].amount) {
        comparison_.largest[kept->second] = difference;
      }
    }
    if (comparison_.firstDifferences.size() < options_.differencesShown) {
      comparison_.firstDifferences.push_back(std::move(difference));
    }
  }

  const CompareOptions& options_;
  ReportComparison& comparison_;
  std::map<std::string, std::size_t> largestOfKey_;
  int frame_ = 0;
  const std::string* vertebra_ = nullptr;
};

}  // namespace

ReportComparison CompareReports(const StoredReport& a, const StoredReport& b,
                                const CompareOptions& options, const std::string& first,
                                const std::string& second) {
  ReportComparison comparison;
  MetadataNotes(a, b, first, second, comparison.notes);
  comparison.trouble = Trouble(a, b, first, second);
  if (!comparison.trouble.empty()) {
    return comparison;
  }
  DifferenceList differences(options, comparison);
  std::size_t logsDiffering = 0;
  int firstLogDiffering = 0;
  for (std::size_t i = 0; i < a.frames.size(); ++i) {
    const FrameReport& frameA = a.frames[i];
    const FrameReport& frameB = b.frames[i];
    for (std::size_t k = 0; k < frameA.vertebrae.size(); ++k) {
      differences.Vertebra(frameA.frame, frameA.vertebrae[k], frameB.vertebrae[k]);
    }
    comparison.vertebrae = std::max(comparison.vertebrae, frameA.vertebrae.size());
    if (!SameLog(frameA.log, frameB.log) && logsDiffering++ == 0) {
      firstLogDiffering = frameA.frame;
    }
  }
  comparison.frames = a.frames.size();
  if (logsDiffering > 0) {
    comparison.notes.push_back("the host's log differs in " + std::to_string(logsDiffering) +
                               (logsDiffering == 1 ? " frame" : " frames") + ", first in frame " +
                               std::to_string(firstLogDiffering));
  }
  return comparison;
}

}  // namespace runner
