#include "runner/outputs/progress_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace runner {
namespace {

// A duration as "45 s", "3 min 20 s" or "2 h 05 min".
std::string Duration(double seconds) {
  const long long whole = std::llround(std::max(seconds, 0.0));
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  }
  return text;
}

}  // namespace

std::string ProgressText(std::size_t done, std::size_t total, double seconds) {
  char text[128];
  if (done == 0 || !(seconds > 0.0)) {
    std::snprintf(text, sizeof text, "frame %zu of %zu", done, total);
    return text;
  }
  const double rate = static_cast<double>(done) / seconds;
  const double left = static_cast<double>(total > done ? total - done : 0) / rate;
  std::snprintf(text, sizeof text,
                rate < 100.0 ? "frame %zu of %zu, %.1f frames/s, %s left"
                             : "frame %zu of %zu, %.0f frames/s, %s left",
                done, total, rate, Duration(left).c_str());
  return text;
}

std::optional<ProgressTiming> ProgressTimingFrom(const char* text) {
  if (text == nullptr) {
    return ProgressTiming{};
  }
  ProgressTiming timing;
  double* const fields[] = {&timing.showAfter, &timing.longerThan, &timing.redrawEvery};
  const char* next = text;
  for (std::size_t i = 0; i < 3; ++i) {
    char* end = nullptr;
    *fields[i] = std::strtod(next, &end);
    const char wanted = i < 2 ? ',' : '\0';
    if (end == next || *end != wanted || !std::isfinite(*fields[i]) || *fields[i] < 0.0) {
      return std::nullopt;
    }
    next = end + 1;
  }
  return timing;
}

bool ShowsProgress(std::size_t done, std::size_t total, double seconds,
                   const ProgressTiming& timing) {
  if (done == 0 || done >= total || seconds < timing.showAfter) {
    return false;
  }
  // At least: so that a longerThan of 0 shows the line whatever the clock reads.
  return seconds * static_cast<double>(total) / static_cast<double>(done) >= timing.longerThan;
}

ProgressLine::ProgressLine(std::ostream& terminal, const ProgressTiming& timing)
    : terminal_(terminal), timing_(timing) {}

ProgressLine::~ProgressLine() {
  Clear();
}

void ProgressLine::Begin(const RigHeader& header) {
  start_ = Clock::now();
  total_ = header.FrameCount();
  done_ = 0;
}

void ProgressLine::Frame(const FrameReport&) {
  ++done_;
  const Clock::time_point now = Clock::now();
  // By default redrawn at most five times a second: enough to read, little to write.
  if (shown_ && std::chrono::duration<double>(now - drawn_).count() < timing_.redrawEvery) {
    return;
  }
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (!ShowsProgress(done_, total_, seconds, timing_)) {
    return;
  }
  // Back to the line's start, the text, and the rest of an older, longer line erased.
  terminal_ << '\r' << ProgressText(done_, total_, seconds) << "\x1b[K" << std::flush;
  shown_ = true;
  drawn_ = now;
}

void ProgressLine::End(const RigEnding&) {
  Clear();
}

void ProgressLine::Clear() {
  if (shown_) {
    terminal_ << "\r\x1b[K" << std::flush;
    shown_ = false;
  }
}

}  // namespace runner
