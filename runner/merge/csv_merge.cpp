#include "runner/merge/csv_merge.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "runner/compare/report_reading.h"
#include "runner/merge/chunk_plan.h"
#include "runner/merge/csv_records.h"
#include "runner/outputs/csv_writer.h"
#include "runner/outputs/euler_filter.h"

namespace runner {
namespace {

using Kind = MergeOutcome::Kind;

// Two overlapping chunks' angles agree when, as rotations, they are this near (degrees): each
// filter adds its own whole turns, which may round the last bits of the angle differently.
constexpr double kSameAngleDegrees = 1e-9;

// The rows of one frame, each its fields as written.
struct FrameRows {
  int frame = 0;
  std::vector<std::vector<std::string>> rows;
};

// A chunk's CSV read a frame's rows at a time.
class CsvChunk {
 public:
  explicit CsvChunk(std::string path) : path_(std::move(path)), records_(file_) {}

  // Opens the file and reads its heading; false, with `error` set, when it cannot.
  bool Open(std::string& error) {
    file_.open(path_, std::ios::binary);
    if (!file_) {
      error = ReportName(path_) + ": cannot open the CSV";
      return false;
    }
    if (!records_.Next(heading_, error) || heading_.size() < 2 || heading_[0] != "frame" ||
        heading_[1] != "name") {
      error = ReportName(path_) + ": not a CSV of zelvar-rig: " +
              (error.empty() ? std::string("its first line is not the heading") : error);
      return false;
    }
    more_ = Read(error);
    return error.empty();
  }
  const std::vector<std::string>& Heading() const { return heading_; }
  const std::string& Path() const { return path_; }

  // The next frame's rows into `frame`; false at the end, or with `error` set.
  bool Next(FrameRows& frame, std::string& error) {
    if (!more_) {
      return false;
    }
    frame.frame = frameOfNext_;
    frame.rows.clear();
    while (more_ && frameOfNext_ == frame.frame) {
      frame.rows.push_back(std::move(next_));
      more_ = Read(error);
      if (!error.empty()) {
        return false;
      }
    }
    return true;
  }

 private:
  // Reads the next row ahead, with its frame number.
  bool Read(std::string& error) {
    if (!records_.Next(next_, error)) {
      if (!error.empty()) {
        error = ReportName(path_) + ": " + error;
      } else if (file_.bad()) {
        error = ReportName(path_) + ": cannot read the CSV";
      }
      return false;
    }
    const std::string where = ReportName(path_) + ": line " + std::to_string(records_.Line());
    if (next_.size() != heading_.size()) {
      error = where + " has " + std::to_string(next_.size()) + " fields, the heading " +
              std::to_string(heading_.size());
      return false;
    }
    const std::string& text = next_[0];
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), frameOfNext_);
    if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size()) {
      error = where + ": its frame \"" + text + "\" is not a frame number";
      return false;
    }
    return true;
  }

  std::string path_;
  std::ifstream file_;
  CsvRecords records_;
  std::vector<std::string> heading_;
  std::vector<std::string> next_;
  int frameOfNext_ = 0;
  bool more_ = false;
};

double ReadAngle(const std::string& text) {
  if (text == "nan") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (text == "inf" || text == "-inf") {
    return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
  }
  double value = std::numeric_limits<double>::quiet_NaN();
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// How one vertebra's angles in a chunk are moved to continue the frame before it: to the other
// equivalent triple (x + 180, 180 - y, z + 180) or not, then by whole turns.
struct EulerMove {
  bool other = false;
  Vector3 turns{};
  Vector3 Apply(const Vector3& angles) const {
    const Vector3 from =
        other ? Vector3{angles[0] + 180.0, 180.0 - angles[1], angles[2] + 180.0} : angles;
    return {from[0] + 360.0 * turns[0], from[1] + 360.0 * turns[1], from[2] + 360.0 * turns[2]};
  }
};

// The move that takes `angles` to the equivalent triple nearest `reference`, as the Euler filter
// chooses it (NearestEquivalentEuler).
EulerMove MoveToward(const Vector3& angles, const Vector3& reference) {
  EulerMove move;
  const Vector3 nearest = NearestEquivalentEuler(angles, reference);
  for (bool other : {false, true}) {
    EulerMove candidate;
    candidate.other = other;
    const Vector3 from = candidate.Apply(angles);
    for (std::size_t k = 0; k < 3; ++k) {
      candidate.turns[k] = std::round((nearest[k] - from[k]) / 360.0);
    }
    if (candidate.Apply(angles) == nearest) {
      return candidate;
    }
  }
  return move;  // none that gives it exactly (angles that are not finite): left as they are
}

struct RotationColumns {
  std::array<std::size_t, 3> at{};
  bool found = false;
};

RotationColumns FindRotation(const std::vector<std::string>& heading) {
  RotationColumns columns;
  const char* names[] = {"rotation_x", "rotation_y", "rotation_z"};
  for (std::size_t k = 0; k < 3; ++k) {
    columns.at[k] = heading.size();
    for (std::size_t i = 0; i < heading.size(); ++i) {
      if (heading[i] == names[k]) {
        columns.at[k] = i;
      }
    }
  }
  columns.found = columns.at[0] < heading.size() && columns.at[1] < heading.size() &&
                  columns.at[2] < heading.size();
  return columns;
}

Vector3 AnglesOf(const std::vector<std::string>& row, const RotationColumns& columns) {
  return {ReadAngle(row[columns.at[0]]), ReadAngle(row[columns.at[1]]),
          ReadAngle(row[columns.at[2]])};
}

bool IsRotation(const RotationColumns& columns, std::size_t i) {
  return columns.found && (i == columns.at[0] || i == columns.at[1] || i == columns.at[2]);
}

// Why the rows of one frame in two chunks differ, if they do.
std::string RowsDiffer(const FrameRows& earlier, const FrameRows& later,
                       const std::vector<std::string>& heading, const RotationColumns& columns) {
  const std::string where = "frame " + std::to_string(later.frame) + ": ";
  if (earlier.rows.size() != later.rows.size()) {
    return where + "the vertebrae differ: " + std::to_string(earlier.rows.size()) + " rows and " +
           std::to_string(later.rows.size());
  }
  for (std::size_t r = 0; r < later.rows.size(); ++r) {
    const std::vector<std::string>& a = earlier.rows[r];
    const std::vector<std::string>& b = later.rows[r];
    const std::string vertebra = "vertebra " + CsvFieldText(b[1 < b.size() ? 1 : 0]) + ", ";
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!IsRotation(columns, i) && a[i] != b[i]) {
        return where + vertebra + heading[i] + ": " + a[i] + " and " + b[i];
      }
    }
    if (columns.found) {
      const Vector3 first = AnglesOf(a, columns);
      const Vector3 moved = MoveToward(AnglesOf(b, columns), first).Apply(AnglesOf(b, columns));
      for (std::size_t k = 0; k < 3; ++k) {
        const bool same = std::isfinite(first[k])
                              ? std::fabs(moved[k] - first[k]) <= kSameAngleDegrees
                              : a[columns.at[k]] == b[columns.at[k]];
        if (!same) {
          return where + vertebra + heading[columns.at[k]] + ": " + a[columns.at[k]] + " and " +
                 b[columns.at[k]] + " (as rotations)";
        }
      }
    }
  }
  return {};
}

void WriteRow(const std::vector<std::string>& row, std::ostream& out) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    out << (i == 0 ? "" : ",") << row[i];
  }
  out << '\n';
}

}  // namespace

MergeOutcome MergeCsvChunks(const std::vector<std::string>& paths, std::ostream& out) {
  std::string error;
  std::vector<ChunkFrames> plan;
  std::vector<std::string> heading;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    CsvChunk chunk(paths[i]);
    if (!chunk.Open(error)) {
      return MergeRefused(Kind::kImpossible, error);
    }
    if (i == 0) {
      heading = chunk.Heading();
    } else if (chunk.Heading() != heading) {
      return MergeRefused(Kind::kImpossible, ReportName(paths[0]) + " and " + ReportName(paths[i]) +
                                                 " have different headings");
    }
    ChunkFrameCounter counter(paths[i]);
    FrameRows frame;
    while (chunk.Next(frame, error)) {
      if (!counter.Count(frame.frame, error)) {
        return MergeRefused(Kind::kImpossible, error);
      }
    }
    ChunkFrames frames;
    if (!error.empty() || !counter.Finish(frames, error)) {
      return MergeRefused(Kind::kImpossible, error);
    }
    frames.given = i;
    plan.push_back(std::move(frames));
  }
  if (plan.empty()) {
    return MergeRefused(Kind::kImpossible, "no chunks to merge");
  }
  if (std::string gap = PlanChunks(plan); !gap.empty()) {
    return MergeRefused(Kind::kImpossible, gap);
  }
  const RotationColumns columns = FindRotation(heading);

  WriteRow(heading, out);
  long long written = plan.front().first - 1;
  const ChunkFrames* reaching = nullptr;
  FrameRows last;  // the last frame written, its angles as written
  for (const ChunkFrames& plannedChunk : plan) {
    CsvChunk chunk(plannedChunk.path);
    std::unique_ptr<CsvChunk> earlier;
    if (!chunk.Open(error)) {
      return MergeRefused(Kind::kImpossible, error);
    }
    if (plannedChunk.first <= written) {
      earlier = std::make_unique<CsvChunk>(reaching->path);
      if (!earlier->Open(error)) {
        return MergeRefused(Kind::kImpossible, error);
      }
    }
    std::vector<EulerMove> moves;  // per row, found at the chunk's first frame written
    bool movesFound = false;
    FrameRows frame;
    FrameRows shared;
    while (chunk.Next(frame, error)) {
      if (frame.frame <= written) {
        bool found = false;
        while (!found && earlier->Next(shared, error)) {
          found = shared.frame == frame.frame;
        }
        const std::string why =
            found ? RowsDiffer(shared, frame, heading, columns)
                  : (error.empty() ? ReportName(reaching->path) + " changed while it was merged"
                                   : error);
        if (!why.empty()) {
          return MergeRefused(found ? Kind::kDisagree : Kind::kImpossible,
                              found ? ReportName(reaching->path) + " and " +
                                          ReportName(plannedChunk.path) +
                                          " disagree where they overlap: " + why
                                    : why);
        }
        continue;
      }
      earlier.reset();
      if (!movesFound && reaching != nullptr) {
        bool same = last.rows.size() == frame.rows.size();
        for (std::size_t r = 0; same && r < frame.rows.size(); ++r) {
          same = last.rows[r][1] == frame.rows[r][1];
        }
        if (!same) {
          return OtherVertebraeRefused(ReportName(plannedChunk.path), frame.frame,
                                       ReportName(reaching->path), written);
        }
      }
      if (!movesFound && columns.found && reaching != nullptr) {
        // The filter of this chunk started afresh: continue the frame before it.
        for (std::size_t r = 0; r < frame.rows.size(); ++r) {
          // A move of no turns still adds 0, as the filter does: -0 becomes 0.
          moves.push_back(
              MoveToward(AnglesOf(frame.rows[r], columns), AnglesOf(last.rows[r], columns)));
        }
      }
      movesFound = true;
      for (std::size_t r = 0; r < frame.rows.size(); ++r) {
        std::vector<std::string>& row = frame.rows[r];
        if (r < moves.size()) {
          // Written as the CSV writes a number, so that an angle the move keeps keeps its text.
          const Vector3 moved = moves[r].Apply(AnglesOf(row, columns));
          for (std::size_t k = 0; k < 3; ++k) {
            row[columns.at[k]] = CsvNumber(moved[k]);
          }
        }
        WriteRow(row, out);
      }
      written = frame.frame;
      last = std::move(frame);
    }
    if (!error.empty()) {
      return MergeRefused(Kind::kImpossible, error);
    }
    if (reaching == nullptr || plannedChunk.last > reaching->last) {
      reaching = &plannedChunk;
    }
  }
  return MergeDone(plan.front().first, written, plan.size());
}

}  // namespace runner
