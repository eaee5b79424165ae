#include "runner/merge/report_merge.h"

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "runner/compare/report_comparison.h"
#include "runner/compare/report_reading.h"
#include "runner/compare/report_stream.h"
#include "runner/merge/chunk_plan.h"
#include "runner/merge/warning_merge.h"
#include "runner/outputs/json_writer.h"

namespace runner {
namespace {

using nlohmann::json;
using Kind = MergeOutcome::Kind;

struct Chunk {
  ChunkFrames frames;
  StoredReport report;  // its metadata
};

std::string Value(const StoredReport& report, const std::string& key) {
  const auto found = report.metadata.find(key);
  return found == report.metadata.end() ? "(none)" : found->second;
}

// A string's JSON text as the string itself, for naming it in words.
std::string Plain(const std::string& text) {
  const json parsed = json::parse(text, nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : text;
}

std::string PluginOf(const StoredReport& report) {
  return Plain(Value(report, "plugin.name")) + " " + Plain(Value(report, "plugin.version")) + " (" +
         Plain(Value(report, "plugin.file")) + ")";
}

// Why the chunks `a` and `b` are not of one run, if they are not.
std::string OtherRun(const Chunk& a, const Chunk& b) {
  const std::string names = ReportName(a.frames.path) + " and " + ReportName(b.frames.path);
  if (Value(a.report, "scene") != Value(b.report, "scene")) {
    return names + " are reports of different scenes, " + Value(a.report, "scene") + " and " +
           Value(b.report, "scene");
  }
  for (const char* key : {"plugin.name", "plugin.version", "plugin.file"}) {
    if (Value(a.report, key) != Value(b.report, key)) {
      return names + " are reports of different plug-ins, " + PluginOf(a.report) + " and " +
             PluginOf(b.report);
    }
  }
  if (Value(a.report, "version") != Value(b.report, "version")) {
    return names + " were written by different versions of zelvar-rig, " +
           Plain(Value(a.report, "version")) + " and " + Plain(Value(b.report, "version"));
  }
  return {};
}

// The value at `key` of a chunk's metadata as JSON; empty when it is missing or was too long to
// be kept.
std::optional<json> Metadata(const Chunk& chunk, const std::string& key, std::string& error) {
  const auto found = chunk.report.metadata.find(key);
  json parsed = found == chunk.report.metadata.end() ? json(json::value_t::discarded)
                                                     : json::parse(found->second, nullptr, false);
  if (parsed.is_discarded()) {
    error = ReportName(chunk.frames.path) + ": its \"" + key + "\" cannot be merged (" +
            (found == chunk.report.metadata.end() ? "there is none" : "it is too long to keep") +
            ")";
    return std::nullopt;
  }
  return parsed;
}

std::optional<std::string> MetadataText(const Chunk& chunk, const std::string& key,
                                        std::string& error) {
  std::optional<json> value = Metadata(chunk, key, error);
  if (value && !value->is_string()) {
    error = ReportName(chunk.frames.path) + ": its \"" + key + "\" is not text";
    return std::nullopt;
  }
  return value ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

std::optional<std::vector<LogLine>> MetadataLog(const Chunk& chunk, const std::string& key,
                                                std::string& error) {
  std::optional<json> value = Metadata(chunk, key, error);
  if (!value) {
    return std::nullopt;
  }
  std::vector<LogLine> lines;
  for (const json& line : value->is_array() ? *value : json::array()) {
    if (!line.is_object() || !line.contains("message") || !line["message"].is_string() ||
        !line.contains("severity") || !line["severity"].is_number_integer()) {
      error = ReportName(chunk.frames.path) + ": its \"" + key + "\" is not a log";
      return std::nullopt;
    }
    lines.push_back({line["severity"].get<int>(), line["message"].get<std::string>()});
  }
  return lines;
}

std::optional<std::vector<std::string>> MetadataWarnings(const Chunk& chunk, std::string& error) {
  std::optional<json> value = Metadata(chunk, "warnings", error);
  if (!value) {
    return std::nullopt;
  }
  std::vector<std::string> warnings;
  for (const json& warning : value->is_array() ? *value : json::array()) {
    if (!warning.is_string()) {
      error = ReportName(chunk.frames.path) + ": its \"warnings\" are not text";
      return std::nullopt;
    }
    warnings.push_back(warning.get<std::string>());
  }
  return warnings;
}

// The first difference of a comparison, in the words of zelvar-compare.
std::string FirstDifference(const ReportComparison& comparison) {
  if (!comparison.trouble.empty()) {
    return comparison.trouble;
  }
  const ValueDifference& difference = comparison.firstDifferences.front();
  return "frame " + std::to_string(difference.frame) + ", vertebra " +
         json(difference.vertebra).dump(-1, ' ', false, json::error_handler_t::replace) + ", " +
         difference.field + ": " + difference.first + " and " + difference.second + " (" +
         std::to_string(comparison.differenceCount) +
         (comparison.differenceCount == 1 ? " value differs)" : " values differ)");
}

}  // namespace

MergeOutcome MergeReportChunks(const std::vector<std::string>& paths, std::ostream& out) {
  // First reading: each chunk's frames, and what run it is of.
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ChunkFrameCounter counter(paths[i]);
    std::string error;
    const ReportReadResult read = ReadReportFrames(
        paths[i], [&](FrameReport&& frame) { return counter.Count(frame.frame, error); });
    if (!error.empty()) {
      return MergeRefused(Kind::kImpossible, error);
    }
    if (!read.report) {
      return MergeRefused(Kind::kImpossible, read.error);
    }
    Chunk chunk;
    if (!counter.Finish(chunk.frames, error)) {
      return MergeRefused(Kind::kImpossible, error);
    }
    chunk.frames.given = i;
    chunk.report = *read.report;
    if (!chunks.empty()) {
      if (std::string other = OtherRun(chunks.front(), chunk); !other.empty()) {
        return MergeRefused(Kind::kImpossible, other);
      }
    }
    chunks.push_back(std::move(chunk));
  }
  std::string error;
  if (chunks.empty()) {
    return MergeRefused(Kind::kImpossible, "no chunks to merge");
  }
  if (const std::string version = Plain(Value(chunks.front().report, "version"));
      version != ZELVAR_VERSION) {
    // The merged report is written as this version writes reports.
    return MergeRefused(Kind::kImpossible,
                        ReportName(chunks.front().frames.path) + " was written by zelvar-rig " +
                            version +
                            "; this zelvar-merge writes reports of " ZELVAR_VERSION
                            ": merge them with the zelvar-merge of their version");
  }
  std::vector<ChunkFrames> plan;
  for (const Chunk& chunk : chunks) {
    plan.push_back(chunk.frames);
  }
  if (std::string gap = PlanChunks(plan); !gap.empty()) {
    return MergeRefused(Kind::kImpossible, gap);
  }
  const Chunk& head = chunks[plan.front().given];
  RigHeader header;
  RigEnding ending;
  std::vector<std::vector<std::string>> warnings;
  const std::optional<std::string> scene = MetadataText(head, "scene", error);
  const std::optional<std::string> name = MetadataText(head, "plugin.name", error);
  const std::optional<std::string> version = MetadataText(head, "plugin.version", error);
  const std::optional<std::string> file = MetadataText(head, "plugin.file", error);
  std::optional<std::vector<LogLine>> setupLog = MetadataLog(head, "setupLog", error);
  std::optional<std::vector<LogLine>> teardownLog = MetadataLog(head, "teardownLog", error);
  for (const ChunkFrames& frames : plan) {
    if (std::optional<std::vector<std::string>> listed =
            MetadataWarnings(chunks[frames.given], error)) {
      warnings.push_back(std::move(*listed));
    }
  }
  if (!error.empty()) {
    return MergeRefused(Kind::kImpossible, error);
  }
  header.sceneName = *scene;
  header.pluginName = *name;
  header.pluginVersion = *version;
  header.pluginFile = *file;
  header.setupLog = std::move(*setupLog);
  ending.teardownLog = std::move(*teardownLog);
  for (std::string& warning : MergeWarnings(warnings)) {
    ending.warnings.emplace_back(std::move(warning));
  }

  // Second reading: the frames in order, each written once; those that a chunk shares with the
  // chunk before it are compared with that chunk's instead.
  JsonWriter writer(out);
  writer.Begin(header);
  long long written = plan.front().first - 1;
  const ChunkFrames* reaching = nullptr;  // the chunk that wrote the last frame written
  std::vector<std::string> names;         // the vertebrae of the last frame written
  CompareOptions sameBits;
  sameBits.differencesShown = 1;
  for (const ChunkFrames& chunk : plan) {
    ReportStream stream(chunk.path);
    std::unique_ptr<ReportStream> earlier;
    std::unique_ptr<ReportComparer> comparer;
    if (chunk.first <= written) {
      earlier = std::make_unique<ReportStream>(reaching->path);
      comparer = std::make_unique<ReportComparer>(sameBits, ReportName(reaching->path),
                                                  ReportName(chunk.path));
    }
    // The frames shared with the earlier chunk agree, once all are compared.
    auto overlapAgrees = [&](std::string& why) {
      if (comparer == nullptr) {
        return true;
      }
      const ReportComparison comparison = comparer->Finish({}, {});
      comparer.reset();
      earlier.reset();
      if (comparison.trouble.empty() && comparison.differenceCount == 0) {
        return true;
      }
      why = ReportName(reaching->path) + " and " + ReportName(chunk.path) +
            " disagree where they overlap: " + FirstDifference(comparison);
      return false;
    };
    FrameReport frame;
    FrameReport shared;
    std::string why;
    while (stream.Next(frame)) {
      if (frame.frame <= written) {
        bool found = false;
        while (!found && earlier->Next(shared)) {
          found = shared.frame == frame.frame;
        }
        if (!found || !comparer->Frames(shared, frame)) {
          overlapAgrees(why);
          return MergeRefused(
              Kind::kDisagree,
              why.empty() ? ReportName(reaching->path) + " changed while it was merged" : why);
        }
        continue;
      }
      if (!overlapAgrees(why)) {
        return MergeRefused(Kind::kDisagree, why);
      }
      if (!names.empty()) {
        bool same = names.size() == frame.vertebrae.size();
        for (std::size_t k = 0; same && k < names.size(); ++k) {
          same = names[k] == frame.vertebrae[k].name;
        }
        if (!same) {
          return OtherVertebraeRefused(ReportName(chunk.path), frame.frame,
                                       ReportName(reaching->path), written);
        }
      } else {
        for (const VertebraPose& pose : frame.vertebrae) {
          names.push_back(pose.name);
        }
      }
      writer.Frame(frame);
      written = frame.frame;
    }
    if (!overlapAgrees(why)) {
      return MergeRefused(Kind::kDisagree, why);
    }
    if (!stream.Result().report) {
      return MergeRefused(Kind::kImpossible, stream.Result().error);
    }
    if (reaching == nullptr || chunk.last > reaching->last) {
      reaching = &chunk;
    }
  }
  writer.End(ending);
  return MergeDone(plan.front().first, written, plan.size());
}

}  // namespace runner
