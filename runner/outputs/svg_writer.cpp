#include "runner/outputs/svg_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>

#include "runner/outputs/label_placement.h"

namespace runner {
namespace {

// Layout in pixels.
constexpr double kPanel = 340.0;
constexpr double kGap = 18.0;
constexpr double kMargin = 24.0;
constexpr double kTitleHeight = 58.0;
constexpr double kRowLabelHeight = 24.0;
constexpr double kLegendHeight = 52.0;
constexpr double kPanelPadding = 26.0;
// Grid lines per direction in a panel; the grid step gives about ten.
constexpr double kMaxGridLines = 40.0;

constexpr const char* kCurveColour = "#4a4a4a";
constexpr const char* kMarkColour = "#111111";

// A view projects a world point onto the panel's (u to the right, v up) plane.
struct View {
  const char* name;
  const char* axes;
  int u;
  int v;
  double vSign;
};

constexpr View kViews[3] = {
    {"front", "X \xe2\x86\x92  Y \xe2\x86\x91", 0, 1, 1.0},
    {"side", "Z \xe2\x86\x92  Y \xe2\x86\x91", 2, 1, 1.0},
    {"top", "X \xe2\x86\x92  Z \xe2\x86\x93", 0, 2, -1.0},
};

struct Bounds {
  double minU = std::numeric_limits<double>::infinity();
  double maxU = -std::numeric_limits<double>::infinity();
  double minV = std::numeric_limits<double>::infinity();
  double maxV = -std::numeric_limits<double>::infinity();

  void Add(double u, double v) {
    minU = std::min(minU, u);
    maxU = std::max(maxU, u);
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
  }
  bool Empty() const { return !(minU <= maxU); }
};

bool Finite(const Vector3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool Finite(const VertebraPose& pose) {
  return Finite(pose.position) && Finite(pose.scaling) &&
         std::all_of(pose.rotation.begin(), pose.rotation.end(),
                     [](double c) { return std::isfinite(c); });
}

Vector3 Plus(const Vector3& a, const Vector3& b, double k) {
  return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
}

double Distance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// The rows of the rotation matrix of a quaternion (the images of the X, Y and Z axes), each
// scaled by the scaling along that axis.
std::array<Vector3, 3> ScaledAxes(const VertebraPose& pose) {
  const double n =
      std::sqrt(pose.rotation[0] * pose.rotation[0] + pose.rotation[1] * pose.rotation[1] +
                pose.rotation[2] * pose.rotation[2] + pose.rotation[3] * pose.rotation[3]);
  const double x = pose.rotation[0] / n, y = pose.rotation[1] / n, z = pose.rotation[2] / n,
               w = pose.rotation[3] / n;
  std::array<Vector3, 3> rows = {
      Vector3{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
      Vector3{2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
      Vector3{2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
  for (int axis = 0; axis < 3; ++axis) {
    for (double& c : rows[axis]) {
      c *= pose.scaling[axis];
    }
  }
  return rows;
}

// The length of the well-formed UTF-8 sequence at `text[at]` that XML allows, or 0: a byte
// that starts no sequence, an overlong form, a surrogate, U+FFFE or U+FFFF, or a sequence cut
// short.
std::size_t XmlCharacterLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1fu;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0fu;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0u) != 0x80u) {
      return 0;
    }
    code = (code << 6) | (byte(i) & 0x3fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool excluded =
      (code >= 0xd800 && code <= 0xdfff) || code == 0xfffe || code == 0xffff || code > 0x10ffff;
  return overlong || excluded ? 0 : length;
}

// Text for an SVG element or attribute, from names that come from the scene file, the command
// line or the plug-in: markup is escaped, and control characters and bytes that are not UTF-8
// (which no XML document may hold) become U+FFFD, so that the picture is always well-formed.
std::string Escaped(const std::string& text) {
  constexpr const char* kReplacement = "\xef\xbf\xbd";
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t length = XmlCharacterLength(text, at);
    if (length == 0 || static_cast<unsigned char>(c) < 0x20) {
      out += kReplacement;
      at += length == 0 ? 1 : length;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A grid step of about a tenth of `extent`.
double GridStep(double extent) {
  return NiceStep(extent / 8.0);
}

// Maps world coordinates of one view into one panel.
struct PanelMapping {
  double left = 0.0;
  double top = 0.0;
  double centreU = 0.0;
  double centreV = 0.0;
  double scale = 1.0;
  const View* view = nullptr;

  double X(double u) const { return left + kPanel / 2 + (u - centreU) * scale; }
  double Y(double v) const { return top + kPanel / 2 - (v - centreV) * scale; }
  double U(const Vector3& p) const { return p[static_cast<std::size_t>(view->u)]; }
  double V(const Vector3& p) const { return view->vSign * p[static_cast<std::size_t>(view->v)]; }
  std::string Point(const Vector3& p) const { return Number(X(U(p))) + "," + Number(Y(V(p))); }
};

class Picture {
 public:
  Picture(const RigReport& report, const PictureOptions& options)
      : report_(report), options_(options) {
    chosen_ = ChooseFrames(report.frames.size(), options.maxRows);
    axisLength_ = ChooseAxisLength();
    ComputeScale();
  }

  std::string Draw() {
    const std::size_t rows = options_.overlay ? 1 : std::max<std::size_t>(chosen_.size(), 1);
    const double width = 2 * kMargin + 3 * kPanel + 2 * kGap;
    const double height =
        kTitleHeight + rows * (kRowLabelHeight + kPanel + kGap) + kLegendHeight + kMargin;
    out_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\""
         << Number(height) << "\" viewBox=\"0 0 " << Number(width) << " " << Number(height)
         << "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    out_ << "<rect width=\"100%\" height=\"100%\" fill=\"#fbfbf8\"/>\n";
    DrawTitle();
    for (std::size_t row = 0; row < rows; ++row) {
      const double top = kTitleHeight + row * (kRowLabelHeight + kPanel + kGap);
      DrawRowLabel(row, top);
      for (int viewIndex = 0; viewIndex < 3; ++viewIndex) {
        PanelMapping mapping = mappings_[viewIndex];
        mapping.left = kMargin + viewIndex * (kPanel + kGap);
        mapping.top = top + kRowLabelHeight;
        DrawPanel(mapping, row);
      }
    }
    DrawLegend(height - kLegendHeight - kMargin / 2);
    out_ << "</svg>\n";
    return out_.str();
  }

 private:
  std::vector<const FrameReport*> FramesOfRow(std::size_t row) const {
    std::vector<const FrameReport*> frames;
    if (options_.overlay) {
      for (std::size_t index : chosen_) {
        frames.push_back(&report_.frames[index]);
      }
    } else if (row < chosen_.size()) {
      frames.push_back(&report_.frames[chosen_[row]]);
    }
    return frames;
  }

  // About half the typical spacing of neighbouring vertebrae, so that axes of neighbours touch
  // but do not cross; without vertebrae, a twentieth of the curve's extent.
  double ChooseAxisLength() const {
    std::vector<double> spacings;
    double extent = 0.0;
    for (std::size_t index : chosen_) {
      const FrameReport& frame = report_.frames[index];
      for (std::size_t i = 1; i < frame.vertebrae.size(); ++i) {
        const double d = Distance(frame.vertebrae[i - 1].position, frame.vertebrae[i].position);
        if (std::isfinite(d) && d > 0.0) {
          spacings.push_back(d);
        }
      }
      for (std::size_t i = 1; i < frame.curvePoints.size(); ++i) {
        extent = std::max(extent, Distance(frame.curvePoints.front(), frame.curvePoints[i]));
      }
    }
    if (!spacings.empty()) {
      std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2, spacings.end());
      const double median = spacings[spacings.size() / 2];
      return extent > 0.0 ? std::min(0.7 * median, 0.12 * extent) : 0.7 * median;
    }
    return extent > 0.0 ? extent / 20.0 : 1.0;
  }

  void ComputeScale() {
    std::array<Bounds, 3> bounds;
    auto add = [&](const Vector3& p) {
      if (!Finite(p)) {
        return;
      }
      for (int i = 0; i < 3; ++i) {
        PanelMapping probe;
        probe.view = &kViews[i];
        bounds[i].Add(probe.U(p), probe.V(p));
      }
    };
    for (std::size_t index : chosen_) {
      const FrameReport& frame = report_.frames[index];
      for (const Vector3& p : frame.curvePoints) {
        add(p);
      }
      for (const VertebraPose& pose : frame.vertebrae) {
        if (Finite(pose)) {
          add(pose.position);
          for (const Vector3& axis : ScaledAxes(pose)) {
            add(Plus(pose.position, axis, axisLength_));
          }
        }
      }
      for (const MarkedFrame& mark : frame.marks) {
        add(mark.position);
        for (const Vector3& axis : mark.axes) {
          add(Plus(mark.position, axis, MarkLength()));
        }
      }
    }
    std::array<double, 3> fit{};
    double common = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
      if (bounds[i].Empty()) {
        bounds[i].Add(0.0, 0.0);
      }
      const double extent =
          std::max({bounds[i].maxU - bounds[i].minU, bounds[i].maxV - bounds[i].minV, 1e-9});
      fit[i] = (kPanel - 2 * kPanelPadding) / extent;
      common = std::min(common, fit[i]);
      mappings_[i].view = &kViews[i];
      mappings_[i].centreU = 0.5 * (bounds[i].minU + bounds[i].maxU);
      mappings_[i].centreV = 0.5 * (bounds[i].minV + bounds[i].maxV);
    }
    // One scale for all views keeps lengths comparable, but leaves a flat view a sliver; such a
    // view may zoom in up to kMaxZoom times, and its grid says by how much.
    constexpr double kMaxZoom = 3.0;
    for (int i = 0; i < 3; ++i) {
      mappings_[i].scale = std::min(fit[i], kMaxZoom * common);
      gridSteps_[i] = GridStep((kPanel - 2 * kPanelPadding) / mappings_[i].scale);
    }
  }

  double MarkLength() const { return 1.7 * axisLength_; }

  void DrawTitle() {
    std::size_t vertebrae = report_.frames.empty() ? 0 : report_.frames.front().vertebrae.size();
    out_ << "<text x=\"" << kMargin << "\" y=\"30\" font-size=\"19\" font-weight=\"bold\" "
         << "fill=\"#222\">Rig " << Escaped(report_.sceneName) << "</text>\n";
    std::string subtitle = "plug-in " + report_.pluginName + " " + report_.pluginVersion + " (" +
                           report_.pluginFile + "), " + std::to_string(vertebrae) + " vertebrae";
    if (!report_.frames.empty()) {
      subtitle += ", frames " + std::to_string(report_.frames.front().frame) + " to " +
                  std::to_string(report_.frames.back().frame);
    }
    out_ << "<text x=\"" << kMargin << "\" y=\"49\" font-size=\"12.5\" fill=\"#555\">"
         << Escaped(subtitle) << "</text>\n";
  }

  void DrawRowLabel(std::size_t row, double top) {
    std::string label;
    if (options_.overlay) {
      label = "frames";
      for (const FrameReport* frame : FramesOfRow(row)) {
        label += " " + std::to_string(frame->frame);
      }
      label += " overlaid, the latest darkest";
    } else if (row < chosen_.size()) {
      label = "frame " + std::to_string(report_.frames[chosen_[row]].frame);
    } else {
      label = "no frame evaluated";
    }
    out_ << "<text x=\"" << kMargin << "\" y=\"" << Number(top + 17)
         << "\" font-size=\"14\" font-weight=\"bold\" fill=\"#333\">" << Escaped(label)
         << "</text>\n";
  }

  void DrawGrid(const PanelMapping& m) {
    const double gridStep = gridSteps_[static_cast<std::size_t>(m.view - kViews)];
    out_ << "<rect x=\"" << Number(m.left) << "\" y=\"" << Number(m.top) << "\" width=\"" << kPanel
         << "\" height=\"" << kPanel << "\" fill=\"#ffffff\" stroke=\"#c8c8c0\"/>\n";
    const double halfWorld = kPanel / 2 / m.scale;
    std::ostringstream lines;
    for (int axis = 0; axis < 2; ++axis) {
      const double centre = axis == 0 ? m.centreU : m.centreV;
      const double first = std::ceil((centre - halfWorld) / gridStep) * gridStep;
      // Counted, not stepped: far from the origin adding a step may leave `at` where it was.
      const double span = std::floor((centre + halfWorld - first) / gridStep);
      const int count = span >= 0.0 ? static_cast<int>(std::min(span, kMaxGridLines - 1.0)) + 1 : 0;
      for (int line = 0; line < count; ++line) {
        const double at = first + line * gridStep;
        const bool origin = std::fabs(at) < gridStep * 1e-6;
        const char* colour = origin ? "#c4c4bc" : "#ecece6";
        if (axis == 0) {
          lines << "<line x1=\"" << Number(m.X(at)) << "\" y1=\"" << Number(m.top) << "\" x2=\""
                << Number(m.X(at)) << "\" y2=\"" << Number(m.top + kPanel) << "\" stroke=\""
                << colour << "\"/>\n";
        } else {
          lines << "<line x1=\"" << Number(m.left) << "\" y1=\"" << Number(m.Y(at)) << "\" x2=\""
                << Number(m.left + kPanel) << "\" y2=\"" << Number(m.Y(at)) << "\" stroke=\""
                << colour << "\"/>\n";
        }
      }
    }
    out_ << "<g stroke-width=\"1\">\n" << lines.str() << "</g>\n";
    out_ << "<text x=\"" << Number(m.left + 8) << "\" y=\"" << Number(m.top + 18)
         << "\" font-size=\"13\" font-weight=\"bold\" fill=\"#444\">" << m.view->name
         << "</text>\n";
    out_ << "<text x=\"" << Number(m.left + 52) << "\" y=\"" << Number(m.top + 18)
         << "\" font-size=\"12\" fill=\"#777\">" << m.view->axes << "</text>\n";
    out_ << "<text x=\"" << Number(m.left + kPanel - 8) << "\" y=\"" << Number(m.top + kPanel - 8)
         << "\" font-size=\"10.5\" fill=\"#999\" text-anchor=\"end\">grid " << Number(gridStep)
         << "</text>\n";
  }

  void DrawAxes(const PanelMapping& m, const Vector3& origin, const std::array<Vector3, 3>& axes,
                double length, double width) {
    for (int axis = 0; axis < 3; ++axis) {
      out_ << "<line x1=\"" << Number(m.X(m.U(origin))) << "\" y1=\"" << Number(m.Y(m.V(origin)))
           << "\" x2=\"" << Number(m.X(m.U(Plus(origin, axes[axis], length)))) << "\" y2=\""
           << Number(m.Y(m.V(Plus(origin, axes[axis], length)))) << "\" stroke=\""
           << kAxisColours[axis] << "\" stroke-width=\"" << Number(width) << "\"/>\n";
    }
  }

  void DrawFrame(const PanelMapping& m, const FrameReport& frame, double opacity, bool labels) {
    out_ << "<g opacity=\"" << Number(opacity) << "\" stroke-linecap=\"round\">\n";
    if (frame.curvePoints.size() >= 2) {
      out_ << "<polyline fill=\"none\" stroke=\"" << kCurveColour
           << "\" stroke-width=\"2.4\" stroke-linejoin=\"round\" points=\"";
      for (const Vector3& p : frame.curvePoints) {
        if (Finite(p)) {
          out_ << m.Point(p) << " ";
        }
      }
      out_ << "\"/>\n";
    }
    for (const MarkedFrame& mark : frame.marks) {
      // Broad and pale, so that the vertebra axes drawn over them stay readable.
      out_ << "<g stroke-opacity=\"0.5\">\n";
      DrawAxes(m, mark.position, mark.axes, MarkLength(), 5.0);
      out_ << "</g>\n";
      out_ << "<circle cx=\"" << Number(m.X(m.U(mark.position))) << "\" cy=\""
           << Number(m.Y(m.V(mark.position))) << "\" r=\"4.2\" fill=\"" << kMarkColour << "\"/>\n";
    }
    for (std::size_t i = 0; i < frame.vertebrae.size(); ++i) {
      const VertebraPose& pose = frame.vertebrae[i];
      if (!Finite(pose)) {
        continue;
      }
      if (!pose.written) {
        out_ << "<circle cx=\"" << Number(m.X(m.U(pose.position))) << "\" cy=\""
             << Number(m.Y(m.V(pose.position)))
             << "\" r=\"3.5\" fill=\"none\" stroke=\"#999\" stroke-dasharray=\"2 2\"/>\n";
        continue;
      }
      DrawAxes(m, pose.position, ScaledAxes(pose), axisLength_, 1.8);
      out_ << "<circle cx=\"" << Number(m.X(m.U(pose.position))) << "\" cy=\""
           << Number(m.Y(m.V(pose.position))) << "\" r=\"2.3\" fill=\"#333\"/>\n";
    }
    out_ << "</g>\n";
    if (!labels) {
      return;
    }
    DrawLabels(m, frame);
  }

  // What a label must not cover in a panel: the frame's curve, vertebrae, base and target, the
  // panel's name and its grid step.
  LabelObstacles ObstaclesOf(const PanelMapping& m, const FrameReport& frame) const {
    LabelObstacles obstacles;
    auto at = [&](const Vector3& p) { return LabelPoint{m.X(m.U(p)), m.Y(m.V(p))}; };
    for (std::size_t i = 1; i < frame.curvePoints.size(); ++i) {
      if (Finite(frame.curvePoints[i - 1]) && Finite(frame.curvePoints[i])) {
        obstacles.segments.push_back({at(frame.curvePoints[i - 1]), at(frame.curvePoints[i])});
      }
    }
    auto addAxes = [&](const Vector3& origin, const std::array<Vector3, 3>& axes, double length,
                       double radius) {
      obstacles.dots.push_back({at(origin), radius});
      for (const Vector3& axis : axes) {
        obstacles.segments.push_back({at(origin), at(Plus(origin, axis, length))});
      }
    };
    for (const MarkedFrame& mark : frame.marks) {
      addAxes(mark.position, mark.axes, MarkLength(), 5.0);
    }
    for (const VertebraPose& pose : frame.vertebrae) {
      if (Finite(pose)) {
        addAxes(pose.position, ScaledAxes(pose), pose.written ? axisLength_ : 0.0, 3.5);
      }
    }
    obstacles.boxes.push_back({m.left, m.top, 160.0, 26.0});
    obstacles.boxes.push_back({m.left + kPanel - 70.0, m.top + kPanel - 20.0, 70.0, 20.0});
    return obstacles;
  }

  // Labels on top, each placed clear of the others and of the drawing (PlaceLabels), with a pale
  // halo; one moved away from its point gets a faint line back to it.
  void DrawLabels(const PanelMapping& m, const FrameReport& frame) {
    struct Label {
      std::string text;
      LabelPoint anchor;
      double fontSize;
      bool bold;
    };
    std::vector<Label> labels;
    for (const MarkedFrame& mark : frame.marks) {
      labels.push_back(
          {mark.label, {m.X(m.U(mark.position)), m.Y(m.V(mark.position))}, 12.5, true});
    }
    const std::size_t every = frame.vertebrae.size() > 24 ? (frame.vertebrae.size() + 23) / 24 : 1;
    for (std::size_t i = 0; i < frame.vertebrae.size(); i += every) {
      const VertebraPose& pose = frame.vertebrae[i];
      if (Finite(pose)) {
        labels.push_back(
            {std::to_string(i), {m.X(m.U(pose.position)), m.Y(m.V(pose.position))}, 10.0, false});
      }
    }
    std::vector<LabelRequest> requests;
    for (const Label& label : labels) {
      // Text extents estimated from the font size: digits and lower-case letters are about 0.62
      // em wide (0.68 bold); the box spans the ascent and, for words, the descent.
      const double em = label.bold ? 0.68 : 0.62;
      requests.push_back({label.anchor, em * label.fontSize * label.text.size(),
                          (label.bold ? 1.0 : 0.75) * label.fontSize});
    }
    const std::vector<std::optional<LabelBox>> boxes =
        PlaceLabels(requests, ObstaclesOf(m, frame), {m.left, m.top, kPanel, kPanel});
    out_ << "<g fill=\"#555\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\" "
            "stroke-linejoin=\"round\">\n";
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (!boxes[i]) {
        continue;
      }
      const LabelBox& box = *boxes[i];
      const Label& label = labels[i];
      const double nearX = std::clamp(label.anchor.x, box.left, box.left + box.width);
      const double nearY = std::clamp(label.anchor.y, box.top, box.top + box.height);
      if (std::hypot(nearX - label.anchor.x, nearY - label.anchor.y) > 12.0) {
        out_ << "<line x1=\"" << Number(label.anchor.x) << "\" y1=\"" << Number(label.anchor.y)
             << "\" x2=\"" << Number(nearX) << "\" y2=\"" << Number(nearY)
             << "\" stroke=\"#aaaaaa\" stroke-width=\"0.8\"/>\n";
      }
      const double baseline = box.top + (label.bold ? 0.78 : 0.75) * label.fontSize;
      out_ << "<text x=\"" << Number(box.left) << "\" y=\"" << Number(baseline) << "\" font-size=\""
           << Number(label.fontSize) << "\"";
      if (label.bold) {
        out_ << " font-weight=\"bold\" fill=\"" << kMarkColour << "\"";
      }
      out_ << ">" << Escaped(label.text) << "</text>\n";
    }
    out_ << "</g>\n";
  }

  void DrawPanel(const PanelMapping& m, std::size_t row) {
    DrawGrid(m);
    out_ << "<svg x=\"" << Number(m.left) << "\" y=\"" << Number(m.top) << "\" width=\"" << kPanel
         << "\" height=\"" << kPanel << "\" viewBox=\"" << Number(m.left) << " " << Number(m.top)
         << " " << kPanel << " " << kPanel << "\" overflow=\"hidden\">\n";
    const std::vector<const FrameReport*> frames = FramesOfRow(row);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const bool latest = i + 1 == frames.size();
      const double opacity =
          latest ? 1.0 : 0.18 + 0.5 * i / std::max<std::size_t>(frames.size(), 1);
      DrawFrame(m, *frames[i], opacity, latest);
    }
    out_ << "</svg>\n";
  }

  void DrawLegend(double top) {
    const char* names[3] = {"X axis", "Y axis (along the spine)", "Z axis"};
    double x = kMargin;
    out_ << "<g font-size=\"12\" fill=\"#333\">\n";
    for (int axis = 0; axis < 3; ++axis) {
      out_ << "<line x1=\"" << Number(x) << "\" y1=\"" << Number(top + 14) << "\" x2=\""
           << Number(x + 22) << "\" y2=\"" << Number(top + 14) << "\" stroke=\""
           << kAxisColours[axis] << "\" stroke-width=\"3\" stroke-linecap=\"round\"/>\n";
      out_ << "<text x=\"" << Number(x + 28) << "\" y=\"" << Number(top + 18) << "\">"
           << names[axis] << "</text>\n";
      x += axis == 1 ? 200 : 90;
    }
    out_ << "<line x1=\"" << Number(x) << "\" y1=\"" << Number(top + 14) << "\" x2=\""
         << Number(x + 22) << "\" y2=\"" << Number(top + 14) << "\" stroke=\"" << kCurveColour
         << "\" stroke-width=\"2.4\"/>\n";
    out_ << "<text x=\"" << Number(x + 28) << "\" y=\"" << Number(top + 18)
         << "\">spline curve</text>\n";
    x += 120;
    out_ << "<circle cx=\"" << Number(x + 11) << "\" cy=\"" << Number(top + 14)
         << "\" r=\"2.3\" fill=\"#333\"/>\n<text x=\"" << Number(x + 1) << "\" y=\""
         << Number(top + 17) << "\" font-size=\"10\" fill=\"#555\" text-anchor=\"end\">7</text>\n";
    out_ << "<text x=\"" << Number(x + 28) << "\" y=\"" << Number(top + 18)
         << "\">vertebra and its index</text>\n";
    x += 180;
    out_ << "<circle cx=\"" << Number(x + 11) << "\" cy=\"" << Number(top + 14)
         << "\" r=\"4.2\" fill=\"" << kMarkColour << "\"/>\n<text x=\"" << Number(x + 28)
         << "\" y=\"" << Number(top + 18) << "\">base and target, named</text>\n";
    out_ << "<text x=\"" << kMargin << "\" y=\"" << Number(top + 38) << "\" fill=\"#666\">"
         << "Each vertebra's axes are scaled by its scaling; the base and target frames are drawn "
            "broad and pale. A label moved off its point has a thin line back to it.</text>\n";
    out_ << "</g>\n";
  }

  const RigReport& report_;
  const PictureOptions& options_;
  std::vector<std::size_t> chosen_;
  double axisLength_ = 1.0;
  std::array<double, 3> gridSteps_{1.0, 1.0, 1.0};
  std::array<PanelMapping, 3> mappings_;
  std::ostringstream out_;
};

}  // namespace

std::string SvgEscaped(const std::string& text) {
  return Escaped(text);
}

std::string SvgNumber(double value) {
  return Number(value);
}

double NiceStep(double rough) {
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) {
      return factor * power;
    }
  }
  return 10.0 * power;
}

std::vector<std::size_t> ChooseFrames(std::size_t frameCount, int maxRows) {
  std::vector<std::size_t> chosen;
  const std::size_t rows = static_cast<std::size_t>(std::max(maxRows, 1));
  if (frameCount <= rows) {
    for (std::size_t i = 0; i < frameCount; ++i) {
      chosen.push_back(i);
    }
    return chosen;
  }
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t index =
        rows == 1 ? 0 : (row * (frameCount - 1) + (rows - 1) / 2) / (rows - 1);
    if (chosen.empty() || chosen.back() != index) {
      chosen.push_back(index);
    }
  }
  return chosen;
}

std::string RigPictureSvg(const RigReport& report, const PictureOptions& options) {
  return Picture(report, options).Draw();
}

PictureWriter::PictureWriter(const PictureOptions& options) : options_(options) {}

void PictureWriter::Begin(const RigHeader& header) {
  static_cast<RigHeader&>(kept_) = header;
  chosen_ = ChooseFrames(header.FrameCount(), options_.maxRows);
}

void PictureWriter::Frame(const FrameReport& frame) {
  if (nextChosen_ < chosen_.size() && chosen_[nextChosen_] == frameIndex_) {
    kept_.frames.push_back(frame);
    ++nextChosen_;
  }
  ++frameIndex_;
}

void PictureWriter::End(const RigEnding& ending) {
  static_cast<RigEnding&>(kept_) = ending;
  // The kept frames are exactly the chosen ones, so the picture draws them all.
  PictureOptions all = options_;
  all.maxRows = std::max<int>(options_.maxRows, static_cast<int>(kept_.frames.size()));
  svg_ = RigPictureSvg(kept_, all);
}

}  // namespace runner
