#include "runner/compare/report_comparison.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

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

}  // namespace

ReportComparer::ReportComparer(const CompareOptions& options, std::string first, std::string second)
    : options_(options), first_(std::move(first)), second_(std::move(second)) {}

void ReportComparer::Count(Extent& extent, int frame) {
  extent.first = extent.count == 0 ? frame : extent.first;
  extent.last = frame;
  ++extent.count;
}

bool ReportComparer::Frames(const FrameReport& a, const FrameReport& b) {
  if (!comparison_.trouble.empty()) {
    return false;
  }
  const std::size_t position = extents_[0].count + 1;
  Count(extents_[0], a.frame);
  Count(extents_[1], b.frame);
  if (a.frame != b.frame) {
    comparison_.trouble = "the frames differ: the frame at position " + std::to_string(position) +
                          " is frame " + std::to_string(a.frame) + " in " + first_ + " and frame " +
                          std::to_string(b.frame) + " in " + second_;
    return false;
  }
  const std::string where = "frame " + std::to_string(a.frame) + ": ";
  if (a.vertebrae.size() != b.vertebrae.size()) {
    comparison_.trouble = where + "the vertebrae differ: " + first_ + " has " +
                          std::to_string(a.vertebrae.size()) + ", " + second_ + " has " +
                          std::to_string(b.vertebrae.size());
    return false;
  }
  for (std::size_t k = 0; k < a.vertebrae.size(); ++k) {
    if (a.vertebrae[k].name != b.vertebrae[k].name) {
      comparison_.trouble = where + "the vertebrae differ: vertebra " + std::to_string(k + 1) +
                            " is " + Quoted(a.vertebrae[k].name) + " in " + first_ + " and " +
                            Quoted(b.vertebrae[k].name) + " in " + second_;
      return false;
    }
  }
  for (std::size_t k = 0; k < a.vertebrae.size(); ++k) {
    Vertebra(a.frame, a.vertebrae[k], b.vertebrae[k]);
  }
  comparison_.vertebrae = std::max(comparison_.vertebrae, a.vertebrae.size());
  ++comparison_.frames;
  if (!SameLog(a.log, b.log) && logsDiffering_++ == 0) {
    firstLogDiffering_ = a.frame;
  }
  return true;
}

void ReportComparer::Unmatched(bool ofFirst, const FrameReport& frame) {
  Count(extents_[ofFirst ? 0 : 1], frame.frame);
}

ReportComparison ReportComparer::Finish(const StoredReport& a, const StoredReport& b) {
  ReportComparison comparison = comparison_;
  comparison.notes.clear();
  MetadataNotes(a, b, first_, second_, comparison.notes);
  if (logsDiffering_ > 0) {
    comparison.notes.push_back("the host's log differs in " + std::to_string(logsDiffering_) +
                               (logsDiffering_ == 1 ? " frame" : " frames") + ", first in frame " +
                               std::to_string(firstLogDiffering_));
  }
  auto span = [](const Extent& extent) {
    if (extent.count == 0) {
      return std::string("no frames");
    }
    return std::to_string(extent.count) + (extent.count == 1 ? " frame" : " frames") + " (" +
           std::to_string(extent.first) + " to " + std::to_string(extent.last) + ")";
  };
  if (comparison.trouble.empty() && extents_[0].count != extents_[1].count) {
    comparison.trouble = "the frames differ: " + first_ + " has " + span(extents_[0]) + ", " +
                         second_ + " has " + span(extents_[1]);
  }
  return comparison;
}

void ReportComparer::Vertebra(int frame, const VertebraPose& a, const VertebraPose& b) {
  frame_ = frame;
  vertebra_ = &a.name;
  Number("percentage", "percentage", a.percentage, b.percentage);
  Numbers("position", a.position.data(), b.position.data(), a.position.size());
  Numbers("quaternion", a.rotation.data(), b.rotation.data(), a.rotation.size());
  Numbers("rotationDegrees", a.rotationDegrees.data(), b.rotationDegrees.data(),
          a.rotationDegrees.size());
  Numbers("scaling", a.scaling.data(), b.scaling.data(), a.scaling.size());
  if (a.written != b.written) {
    Add("written", "written", a.written ? "true" : "false", b.written ? "true" : "false", 0.0,
        false);
  }
}

void ReportComparer::Numbers(const char* key, const double* a, const double* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Number(key, std::string(key) + "[" + std::to_string(i) + "]", a[i], b[i]);
  }
}

void ReportComparer::Number(const char* key, const std::string& field, double a, double b) {
  double amount = 0.0;
  if (!Agree(a, b, options_.tolerance, amount)) {
    Add(key, field, Written(a), Written(b), amount, true);
  }
}

void ReportComparer::Add(const char* key, const std::string& field, std::string a, std::string b,
                         double amount, bool numeric) {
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

ReportComparison CompareReports(const StoredReport& a, const StoredReport& b,
                                const CompareOptions& options, const std::string& first,
                                const std::string& second) {
  ReportComparer comparer(options, first, second);
  const std::size_t common = std::min(a.frames.size(), b.frames.size());
  bool comparable = true;
  for (std::size_t i = 0; i < common && comparable; ++i) {
    comparable = comparer.Frames(a.frames[i], b.frames[i]);
  }
  for (std::size_t i = common; comparable && i < a.frames.size(); ++i) {
    comparer.Unmatched(true, a.frames[i]);
  }
  for (std::size_t i = common; comparable && i < b.frames.size(); ++i) {
    comparer.Unmatched(false, b.frames[i]);
  }
  return comparer.Finish(a, b);
}

}  // namespace runner
