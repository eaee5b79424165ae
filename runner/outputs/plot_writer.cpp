#include "runner/outputs/plot_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

#include "runner/checks/spine_chains.h"
#include "runner/outputs/spine_twist.h"
#include "runner/outputs/svg_writer.h"

namespace runner {
namespace {

// Layout in pixels.
constexpr double kChartWidth = 330.0;
constexpr double kChartHeight = 230.0;
constexpr double kChartGap = 24.0;
constexpr double kMargin = 24.0;
constexpr double kTitleHeight = 58.0;
constexpr double kSectionHeading = 30.0;
// Inside a chart: room for its title, tick labels and axis name.
constexpr double kPlotLeft = 50.0;
constexpr double kPlotRight = 12.0;
constexpr double kPlotTop = 26.0;
constexpr double kPlotBottom = 38.0;

constexpr const char* kTwistColour = "#7b3fa0";
constexpr const char* kPlaceColour = "#4a4a4a";

struct Series {
  std::string label;  // in the chart's legend; empty for none
  const char* colour;
  double opacity = 1.0;
  double width = 1.8;  // broader lines drawn first show through narrower ones that coincide
  std::vector<std::pair<double, double>> points;
};

struct Chart {
  std::string title;
  std::string xName;
  std::string yName;
  std::vector<Series> series;
};

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks over `extent`.
double TickStep(double extent) {
  return NiceStep(extent / 5.0);
}

// The ticks from the first multiple of `step` at or above `low` up to `high`, counted rather than
// stepped: far from zero adding a step may leave the value where it was.
std::vector<double> Ticks(double low, double high, double step) {
  constexpr double kMaxTicks = 40.0;
  const double first = std::ceil(low / step) * step;
  const double span = std::floor((high + step * 1e-9 - first) / step);
  const int count = span >= 0.0 ? static_cast<int>(std::min(span, kMaxTicks - 1.0)) + 1 : 0;
  std::vector<double> ticks;
  for (int i = 0; i < count; ++i) {
    ticks.push_back(first + i * step);
  }
  return ticks;
}

std::string TickText(double value, double step) {
  char text[32];
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
  return text;
}

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void Add(double v) {
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  // Widened a little, and to a visible extent when all values are (nearly) equal.
  Range Padded() const {
    if (!(low <= high)) {
      return {0.0, 1.0};
    }
    const double pad = std::max((high - low) * 0.06, 0.05 * std::max(std::fabs(high), 1.0));
    return {low - pad, high + pad};
  }
};

void DrawChart(std::ostream& out, const Chart& chart, double left, double top) {
  Range x;
  Range y;
  for (const Series& series : chart.series) {
    for (const auto& [px, py] : series.points) {
      x.Add(px);
      y.Add(py);
    }
  }
  const Range xr = x.low < x.high ? Range{x.low, x.high} : x.Padded();
  const Range yr = y.Padded();
  const double plotLeft = left + kPlotLeft;
  const double plotTop = top + kPlotTop;
  const double plotWidth = kChartWidth - kPlotLeft - kPlotRight;
  const double plotHeight = kChartHeight - kPlotTop - kPlotBottom;
  auto X = [&](double v) { return plotLeft + (v - xr.low) / (xr.high - xr.low) * plotWidth; };
  auto Y = [&](double v) {
    return plotTop + plotHeight - (v - yr.low) / (yr.high - yr.low) * plotHeight;
  };

  out << "<text x=\"" << SvgNumber(left) << "\" y=\"" << SvgNumber(top + 15)
      << "\" font-size=\"13\" font-weight=\"bold\" fill=\"#333\">" << SvgEscaped(chart.title)
      << "</text>\n";
  out << "<rect x=\"" << SvgNumber(plotLeft) << "\" y=\"" << SvgNumber(plotTop) << "\" width=\""
      << SvgNumber(plotWidth) << "\" height=\"" << SvgNumber(plotHeight)
      << "\" fill=\"#ffffff\" stroke=\"#c8c8c0\"/>\n";
  out << "<g font-size=\"10\" fill=\"#777\">\n";
  const double xStep = TickStep(xr.high - xr.low);
  for (double at : Ticks(xr.low, xr.high, xStep)) {
    out << "<line x1=\"" << SvgNumber(X(at)) << "\" y1=\"" << SvgNumber(plotTop) << "\" x2=\""
        << SvgNumber(X(at)) << "\" y2=\"" << SvgNumber(plotTop + plotHeight)
        << "\" stroke=\"#ecece6\"/>\n<text x=\"" << SvgNumber(X(at)) << "\" y=\""
        << SvgNumber(plotTop + plotHeight + 13) << "\" text-anchor=\"middle\">"
        << TickText(at, xStep) << "</text>\n";
  }
  const double yStep = TickStep(yr.high - yr.low);
  for (double at : Ticks(yr.low, yr.high, yStep)) {
    out << "<line x1=\"" << SvgNumber(plotLeft) << "\" y1=\"" << SvgNumber(Y(at)) << "\" x2=\""
        << SvgNumber(plotLeft + plotWidth) << "\" y2=\"" << SvgNumber(Y(at))
        << "\" stroke=\"#ecece6\"/>\n<text x=\"" << SvgNumber(plotLeft - 5) << "\" y=\""
        << SvgNumber(Y(at) + 3.5) << "\" text-anchor=\"end\">" << TickText(at, yStep)
        << "</text>\n";
  }
  out << "<text x=\"" << SvgNumber(plotLeft + plotWidth / 2) << "\" y=\""
      << SvgNumber(plotTop + plotHeight + 29) << "\" text-anchor=\"middle\" fill=\"#555\">"
      << SvgEscaped(chart.xName) << "</text>\n";
  out << "<text transform=\"translate(" << SvgNumber(left + 11) << " "
      << SvgNumber(plotTop + plotHeight / 2) << ") rotate(-90)\" text-anchor=\"middle\" "
      << "fill=\"#555\">" << SvgEscaped(chart.yName) << "</text>\n</g>\n";

  for (const Series& series : chart.series) {
    out << "<g opacity=\"" << SvgNumber(series.opacity) << "\" stroke=\"" << series.colour
        << "\" fill=\"" << series.colour << "\">\n<polyline fill=\"none\" stroke-width=\""
        << SvgNumber(series.width) << "\" "
        << "stroke-linejoin=\"round\" points=\"";
    for (const auto& [px, py] : series.points) {
      if (std::isfinite(px) && std::isfinite(py)) {
        out << SvgNumber(X(px)) << "," << SvgNumber(Y(py)) << " ";
      }
    }
    out << "\"/>\n";
    if (series.points.size() <= 60) {
      for (const auto& [px, py] : series.points) {
        if (std::isfinite(px) && std::isfinite(py)) {
          out << "<circle cx=\"" << SvgNumber(X(px)) << "\" cy=\"" << SvgNumber(Y(py))
              << "\" r=\"2.2\" stroke=\"none\"/>\n";
        }
      }
    }
    out << "</g>\n";
  }
  // The legend, one entry a line, in the corner of the plot that covers the fewest points.
  std::size_t entries = 0;
  std::size_t longest = 0;
  for (const Series& series : chart.series) {
    if (!series.label.empty()) {
      ++entries;
      longest = std::max(longest, series.label.size());
    }
  }
  const double legendWidth = 30.0 + 6.0 * longest;
  const double legendHeight = 13.0 * entries + 4.0;
  double legendLeft = plotLeft;
  double legendTop = plotTop;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (int corner = 0; corner < 4; ++corner) {
    const double cornerLeft = corner % 2 == 0 ? plotLeft : plotLeft + plotWidth - legendWidth;
    const double cornerTop = corner < 2 ? plotTop : plotTop + plotHeight - legendHeight;
    std::size_t covered = 0;
    for (const Series& series : chart.series) {
      for (const auto& [px, py] : series.points) {
        covered += X(px) >= cornerLeft - 3 && X(px) <= cornerLeft + legendWidth + 3 &&
                   Y(py) >= cornerTop - 3 && Y(py) <= cornerTop + legendHeight + 3;
      }
    }
    if (covered < fewest) {
      fewest = covered;
      legendLeft = cornerLeft;
      legendTop = cornerTop;
    }
  }
  const double plotLeftOfLegend = legendLeft;
  double legendY = legendTop + 12;
  out << "<g font-size=\"10\" fill=\"#444\">\n";
  for (const Series& series : chart.series) {
    if (series.label.empty()) {
      continue;
    }
    out << "<line x1=\"" << SvgNumber(plotLeftOfLegend + 6) << "\" y1=\""
        << SvgNumber(legendY - 3.5) << "\" x2=\"" << SvgNumber(plotLeftOfLegend + 20) << "\" y2=\""
        << SvgNumber(legendY - 3.5) << "\" stroke=\"" << series.colour
        << "\" stroke-width=\"2\" opacity=\"" << SvgNumber(series.opacity) << "\"/>\n<text x=\""
        << SvgNumber(plotLeftOfLegend + 24) << "\" y=\"" << SvgNumber(legendY)
        << "\" stroke=\"#ffffff\" stroke-width=\"3\" "
        << "paint-order=\"stroke\">" << SvgEscaped(series.label) << "</text>\n";
    legendY += 13;
  }
  out << "</g>\n";
}

// The three charts of one section: twist, scaling and place, against `x` of each value.
std::vector<Chart> SectionCharts(const std::vector<std::vector<PlottedVertebra>>& lines,
                                 const std::string& xName, bool alongSpine) {
  Chart twist{"Twist about the curve", xName, "degrees", {}};
  Chart scaling{"Scaling", xName, "scaling", {}};
  Chart place{
      "Place along the curve", alongSpine ? "vertebra along the chain" : xName, "percent", {}};
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const bool latest = line + 1 == lines.size();
    const double opacity =
        latest ? 1.0 : 0.25 + 0.5 * line / std::max<std::size_t>(lines.size(), 1);
    const std::string frame = lines.size() > 1 && !lines[line].empty()
                                  ? "frame " + std::to_string(lines[line].front().frame)
                                  : "";
    Series t{frame, kTwistColour, opacity, 1.8, {}};
    Series s[3] = {{latest ? "X" : "", kAxisColours[0], opacity, 4.2, {}},
                   {latest ? "Y (along the curve)" : "", kAxisColours[1], opacity, 2.6, {}},
                   {latest ? "Z" : "", kAxisColours[2], opacity, 1.2, {}}};
    Series p{frame, kPlaceColour, opacity, 1.8, {}};
    for (std::size_t i = 0; i < lines[line].size(); ++i) {
      const PlottedVertebra& v = lines[line][i];
      const double x = alongSpine ? v.place : v.frame;
      t.points.push_back({x, v.twist});
      for (int axis = 0; axis < 3; ++axis) {
        s[axis].points.push_back({x, v.scaling[axis]});
      }
      p.points.push_back({alongSpine ? static_cast<double>(i) : x, v.place});
    }
    twist.series.push_back(t);
    for (const Series& component : s) {
      scaling.series.push_back(component);
    }
    place.series.push_back(p);
  }
  return {twist, scaling, place};
}

}  // namespace

PlotWriter::PlotWriter(const PlotOptions& options) : options_(options) {}

void PlotWriter::Begin(const RigHeader& header) {
  header_ = header;
  chosen_ = ChooseFrames(header.FrameCount(), options_.frameLines);
}

void PlotWriter::Frame(const FrameReport& frame) {
  const std::size_t index = frameIndex_++;
  if (names_.empty()) {
    for (const VertebraPose& pose : frame.vertebrae) {
      names_.push_back(pose.name);
    }
  }
  // The chain holding the charted vertebra, in order along the curve.
  const std::vector<std::vector<std::size_t>> chains = ChainsOf(frame.vertebrae);
  const std::string& wanted = vertebra_.empty() ? options_.vertebra : vertebra_;
  const std::vector<std::size_t>* chain =
      wanted.empty() && !chains.empty() ? &chains.front() : nullptr;
  for (const std::vector<std::size_t>& candidate : chains) {
    for (std::size_t i : candidate) {
      if (!wanted.empty() && frame.vertebrae[i].name == wanted) {
        chain = &candidate;
      }
    }
  }
  if (chain == nullptr) {
    return;
  }
  if (vertebra_.empty()) {
    vertebra_ = options_.vertebra.empty() ? frame.vertebrae[chain->back()].name : options_.vertebra;
  }
  const std::vector<double> twist = TwistAlongChain(frame.vertebrae, *chain);
  std::vector<PlottedVertebra> values;
  for (std::size_t k = 0; k < chain->size(); ++k) {
    const VertebraPose& pose = frame.vertebrae[(*chain)[k]];
    values.push_back({pose.name, frame.frame, pose.percentage, twist[k], pose.scaling});
    if (pose.name == vertebra_) {
      overFrames_.push_back(values.back());
    }
  }
  if (nextChosen_ < chosen_.size() && chosen_[nextChosen_] <= index) {
    alongSpine_.push_back(std::move(values));
    ++nextChosen_;
  }
}

void PlotWriter::End(const RigEnding&) {
  if (!options_.vertebra.empty() && vertebra_.empty()) {
    std::string known;
    for (const std::string& name : names_) {
      known += (known.empty() ? "" : ", ") + name;
    }
    error_ = "the rig has no written vertebra \"" + options_.vertebra +
             "\" (its vertebrae: " + (known.empty() ? "none" : known) + ")";
    return;
  }
  const bool overFrames = header_.FrameCount() > 1;
  const double width = 2 * kMargin + 3 * kChartWidth + 2 * kChartGap;
  const double section = kSectionHeading + kChartHeight + kChartGap;
  const double height = kTitleHeight + section * (overFrames ? 2 : 1) + kMargin;
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << SvgNumber(width) << "\" height=\""
      << SvgNumber(height) << "\" viewBox=\"0 0 " << SvgNumber(width) << " " << SvgNumber(height)
      << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#fbfbf8\"/>\n";
  out << "<text x=\"" << kMargin << "\" y=\"30\" font-size=\"19\" font-weight=\"bold\" "
      << "fill=\"#222\">Spine " << SvgEscaped(header_.sceneName) << "</text>\n";
  const std::string chainName = alongSpine_.empty() || alongSpine_.front().empty()
                                    ? "no vertebra written"
                                    : std::to_string(alongSpine_.front().size()) + " vertebrae";
  out << "<text x=\"" << kMargin << "\" y=\"49\" font-size=\"12.5\" fill=\"#555\">"
      << SvgEscaped("plug-in " + header_.pluginName + " " + header_.pluginVersion + " (" +
                    header_.pluginFile + "); the chain of " +
                    (vertebra_.empty() ? std::string("no vertebra") : vertebra_) + ", " +
                    chainName + "; twist relative to the chain's first vertebra")
      << "</text>\n";
  auto heading = [&](double top, const std::string& text) {
    out << "<text x=\"" << kMargin << "\" y=\"" << SvgNumber(top + 18)
        << "\" font-size=\"14\" font-weight=\"bold\" fill=\"#333\">" << SvgEscaped(text)
        << "</text>\n";
  };
  double top = kTitleHeight;
  std::string frames;
  for (const auto& line : alongSpine_) {
    if (!line.empty()) {
      frames += (frames.empty() ? "" : ", ") + std::to_string(line.front().frame);
    }
  }
  heading(top, "Along the spine" +
                   (frames.empty()
                        ? ""
                        : ", frame" + std::string(alongSpine_.size() > 1 ? "s " : " ") + frames +
                              (alongSpine_.size() > 1 ? " (the latest darkest)" : "")));
  const std::vector<Chart> along =
      SectionCharts(alongSpine_, "place along the curve (percent)", true);
  for (std::size_t i = 0; i < along.size(); ++i) {
    DrawChart(out, along[i], kMargin + i * (kChartWidth + kChartGap), top + kSectionHeading);
  }
  if (overFrames) {
    top += section;
    heading(top, "Over the frames, vertebra " + vertebra_);
    const std::vector<Chart> over = SectionCharts({overFrames_}, "frame", false);
    for (std::size_t i = 0; i < over.size(); ++i) {
      DrawChart(out, over[i], kMargin + i * (kChartWidth + kChartGap), top + kSectionHeading);
    }
  }
  out << "</svg>\n";
  svg_ = out.str();
}

}  // namespace runner
