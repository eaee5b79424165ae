// zelvar-rig: runs a rig scene file through a spine plug-in library in the stand-in host and
// reports what the spine does, as a table, as JSON and as a picture.
#include <atomic>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "runner/outputs/gltf_writer.h"
#include "runner/outputs/html_writer.h"
#include "runner/outputs/json_writer.h"
#include "runner/outputs/plot_writer.h"
#include "runner/outputs/svg_writer.h"
#include "runner/outputs/table_writer.h"
#include "runner/rig_sink.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#ifdef ZELVAR_SERVE
#include "runner/serve/viewer_server.h"
#endif

namespace {

// "A:B" or "A" as a frame range; empty when the text is neither.
std::optional<runner::FrameRange> ParseFrames(const std::string& text) {
  runner::FrameRange range;
  const std::size_t colon = text.find(':');
  try {
    std::size_t used = 0;
    range.first = std::stoi(text.substr(0, colon), &used);
    if (used != (colon == std::string::npos ? text.size() : colon)) {
      return std::nullopt;
    }
    range.last = range.first;
    if (colon != std::string::npos) {
      const std::string last = text.substr(colon + 1);
      range.last = std::stoi(last, &used);
      if (used != last.size()) {
        return std::nullopt;
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (range.last < range.first ||
      static_cast<long long>(range.last) - range.first >= runner::kMaxFramesInRange) {
    return std::nullopt;
  }
  return range;
}

// The glTF asset and the viewer page: options, and the checks of their paths before the run.
struct ExportOptions {
  std::string gltfPath;
  std::string htmlPath;
  std::string up = "Y";
  runner::GltfOptions gltf;

  bool Wanted() const { return !gltfPath.empty() || !htmlPath.empty(); }
};

void AddExportOptions(CLI::App& app, ExportOptions& options) {
  app.add_option("--gltf", options.gltfPath,
                 "Write the rig, animated, as a glTF 2.0 asset: binary for a name ending in "
                 ".glb, JSON for .gltf");
  app.add_option("--html", options.htmlPath,
                 "Write a self-contained HTML page that plays the rig in a browser");
  // The rates are checked by PrepareExports, whose message prints the bounds readably.
  app.add_option("--fps", options.gltf.fps, "Frames per second of the glTF animation")
      ->capture_default_str();
  app.add_option("--gltf-up", options.up,
                 "The scene's up axis, Y or Z; glTF's is Y (a Z-up scene is turned to Y up)")
      ->check(CLI::IsMember({"Y", "Z"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_option("--metres-per-unit", options.gltf.metresPerUnit,
                 "Metres in one scene unit, for the glTF asset (glTF is in metres)")
      ->capture_default_str();
}

// Whether `path` can be written, tried by opening it (as the run will) before the run.
bool CheckOutputPath(const std::string& path, const char* what) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) {
    std::cerr << "zelvar-rig: error: cannot write the " << what << " to " << path << "\n";
    return false;
  }
  return true;
}

runner::SceneUp SceneUpOf(const std::string& up) {
  return up == "Z" || up == "z" ? runner::SceneUp::kZ : runner::SceneUp::kY;
}

// Completes the export options and checks their paths before the run: a wrong name is a usage
// error, a path that cannot be written an output failure.
int PrepareExports(ExportOptions& options) {
  for (const auto& [name, error] :
       {std::pair<const char*, std::string>{"--fps", runner::CheckFps(options.gltf.fps)},
        {"--metres-per-unit", runner::CheckMetresPerUnit(options.gltf.metresPerUnit)}}) {
    if (!error.empty()) {
      std::cerr << "zelvar-rig: error: " << name << " " << error << "\n";
      return runner::kExitUsage;
    }
  }
  options.gltf.up = SceneUpOf(options.up);
  if (!options.gltfPath.empty()) {
    if (!runner::IsGltfFileName(options.gltfPath)) {
      std::cerr << "zelvar-rig: --gltf takes a file name ending in .glb or .gltf, got \""
                << options.gltfPath << "\"\n";
      return runner::kExitUsage;
    }
    if (!CheckOutputPath(options.gltfPath, "glTF asset")) {
      return runner::kExitOutputFailed;
    }
  }
  if (!options.htmlPath.empty() && !CheckOutputPath(options.htmlPath, "viewer page")) {
    return runner::kExitOutputFailed;
  }
  return runner::kExitSuccess;
}

int WriteExports(const ExportOptions& options, const runner::GltfWriter& writer) {
  std::string error;
  if ((!options.gltfPath.empty() && !runner::WriteGltfFile(writer, options.gltfPath, error)) ||
      (!options.htmlPath.empty() && !runner::WriteViewerFile(writer, options.htmlPath, error))) {
    std::cerr << "zelvar-rig: error: " << error << "\n";
    return runner::kExitOutputFailed;
  }
  return runner::kExitSuccess;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

// Opens an output file before the run, so that a path that cannot be written fails at once.
bool OpenOutput(const std::string& path, std::ofstream& file, const char* what) {
  file.open(path, std::ios::binary);
  if (!file) {
    std::cerr << "zelvar-rig: error: cannot write the " << what << " to " << path << "\n";
    return false;
  }
  return true;
}

// What one run reads and writes, as the command line asks.
struct RunRequest {
  std::string scenePath;
  runner::RunOptions options;
  std::string jsonPath;
  std::string svgPath;
  runner::PictureOptions picture;
  std::string plotPath;
  runner::PlotOptions plot;
  ExportOptions exports;
  bool warningsAsErrors = false;
  bool quiet = false;
};

// Reads the scene, runs it and writes every output asked for, handing the run to `page` too when
// given; prints what went wrong and returns the exit code.
int RunOnce(const RunRequest& request, runner::RigSink* page);

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Runs a rig scene file through a spine plug-in library and reports, per frame, "
      "each vertebra's place along the curve, position, rotation and scaling."};
  std::string scenePath;
  std::string pluginPath;
#ifdef ZELVAR_DEFAULT_PLUGIN
  pluginPath = ZELVAR_DEFAULT_PLUGIN;
#endif
  std::optional<int> frame;
  std::string frames;
  std::string jsonPath;
  std::string svgPath;
  runner::PictureOptions picture;
  std::string plotPath;
  runner::PlotOptions plot;
  bool warningsAsErrors = false;
  bool quiet = false;

  app.add_option("scene", scenePath, "The rig scene file (JSON)")->required();
  CLI::Option* pluginOption =
      app.add_option("--plugin", pluginPath, "The plug-in library to load")->capture_default_str();
#ifndef ZELVAR_DEFAULT_PLUGIN
  pluginOption->required();
#else
  (void)pluginOption;
#endif
  CLI::Option* frameOption = app.add_option("--frame", frame, "Evaluate this one frame");
  app.add_option("--frames", frames, "Evaluate the frames A to B, both included (\"A:B\")")
      ->excludes(frameOption);
  app.add_option("--json", jsonPath, "Write the report of every frame as JSON to this file");
  app.add_option("--svg", svgPath, "Draw the rig (front, side and top views) to this SVG file");
  app.add_option("--svg-rows", picture.maxRows,
                 "Frames drawn (one row each, or overlaid), chosen evenly over the range")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_flag("--svg-overlay", picture.overlay,
               "Draw the chosen frames over each other in one row");
  app.add_option("--plot", plotPath,
                 "Chart each vertebra's twist about the curve, scaling and place along the spine "
                 "(and, for a frame range, over the frames) to this SVG file");
  app.add_option("--plot-vertebra", plot.vertebra,
                 "The vertebra charted over the frames, and whose chain is charted along the "
                 "spine (default: the last vertebra of the first chain)");
  ExportOptions exports;
  AddExportOptions(app, exports);
  app.add_flag("--warnings-as-errors", warningsAsErrors,
               "Exit with code 6 when the checks or the scene building warned");
  app.add_flag("--quiet", quiet, "Print no table on the standard output");
  bool serve = false;
  int port = 0;
  CLI::Option* serveOption = app.add_flag(
      "--serve", serve,
      "Serve the viewer page on 127.0.0.1 (its address is the first line printed), run the scene "
      "again whenever its file changes, and rewrite the outputs asked for; Ctrl-C stops");
  app.add_option("--port", port, "The port --serve listens on (default: a free one)")
      ->check(CLI::Range(1, 65535))
      ->needs(serveOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : runner::kExitUsage;
  }

  runner::RunOptions options;
  options.pluginPath = pluginPath;
  // Only the picture and the exports draw the sampled curve; without them it is not sampled.
  if (svgPath.empty() && !exports.Wanted() && !serve) {
    options.curveSamples = 0;
  }
  if (frame) {
    options.frames = runner::FrameRange{*frame, *frame};
  } else if (!frames.empty()) {
    options.frames = ParseFrames(frames);
    if (!options.frames) {
      std::cerr << "zelvar-rig: --frames takes \"A:B\" with A <= B (at most "
                << runner::kMaxFramesInRange << " frames), got \"" << frames << "\"\n";
      return runner::kExitUsage;
    }
  }

  // While serving, standard output carries the page's address alone: no table (a choice).
  const RunRequest request{scenePath, options, jsonPath, svgPath,          picture,
                           plotPath,  plot,    exports,  warningsAsErrors, quiet || serve};
  if (serve) {
#ifdef ZELVAR_SERVE
    runner::ServeOptions serveOptions{scenePath, port, exports.gltf};
    serveOptions.gltf.up = SceneUpOf(exports.up);
    return runner::ServeScene(serveOptions,
                              [&](runner::RigSink& page, const std::atomic<bool>& stop) {
                                RunRequest again = request;
                                again.options.stop = &stop;
                                return RunOnce(again, &page);
                              });
#else
    std::cerr << "zelvar-rig: error: this zelvar-rig is built without --serve (no cpp-httplib "
                 "for its architecture)\n";
    return runner::kExitUsage;
#endif
  }
  return RunOnce(request, nullptr);
}

namespace {

int RunOnce(const RunRequest& request, runner::RigSink* page) {
  const std::string& scenePath = request.scenePath;
  const runner::RunOptions& options = request.options;
  const std::string& jsonPath = request.jsonPath;
  const std::string& svgPath = request.svgPath;
  const runner::PictureOptions& picture = request.picture;
  const std::string& plotPath = request.plotPath;
  runner::PlotOptions plot = request.plot;
  ExportOptions exports = request.exports;
  const bool warningsAsErrors = request.warningsAsErrors;
  const bool quiet = request.quiet;

  const runner::SceneReadResult read = runner::ReadSceneFile(scenePath);
  if (!read.scene) {
    std::cerr << "zelvar-rig: error: " << read.error << "\n";
    return runner::kExitBadScene;
  }
  // The table and the JSON stream out frame by frame; the picture keeps only the frames it draws.
  runner::SinkList sinks;
  runner::TableWriter table(std::cout);
  if (!quiet) {
    sinks.Add(table);
  }
  std::ofstream jsonFile;
  std::optional<runner::JsonWriter> json;
  if (!jsonPath.empty()) {
    if (!OpenOutput(jsonPath, jsonFile, "JSON report")) {
      return runner::kExitOutputFailed;
    }
    json.emplace(jsonFile);
    sinks.Add(*json);
  }
  runner::PictureWriter pictureWriter(picture);
  if (!svgPath.empty()) {
    sinks.Add(pictureWriter);
  }
  // The asset and the page share one record of the run, kept as compact samples.
  std::optional<runner::GltfWriter> gltfWriter;
  if (exports.Wanted()) {
    if (const int code = PrepareExports(exports); code != runner::kExitSuccess) {
      return code;
    }
    gltfWriter.emplace(exports.gltf);
    sinks.Add(*gltfWriter);
  }
  plot.frameLines = picture.maxRows;
  runner::PlotWriter plotWriter(plot);
  if (!plotPath.empty()) {
    sinks.Add(plotWriter);
  }
  runner::WarningCollector warnings;
  sinks.Add(warnings);
  if (page != nullptr) {
    sinks.Add(*page);
  }

  const runner::RunOutcome outcome = runner::RunRig(*read.scene, scenePath, options, sinks);
  if (outcome.stopped) {
    return runner::kExitSuccess;
  }
  if (outcome.exitCode != runner::kExitSuccess) {
    std::cerr << "zelvar-rig: error: " << outcome.error << "\n";
    return outcome.exitCode;
  }
  for (const runner::RigWarning& warning : warnings.List()) {
    std::cerr << "zelvar-rig: warning: " << warning.message << "\n";
  }
  if (!jsonPath.empty()) {
    jsonFile.close();
    if (!jsonFile) {
      std::cerr << "zelvar-rig: error: cannot write the JSON report to " << jsonPath << "\n";
      return runner::kExitOutputFailed;
    }
  }
  if (!svgPath.empty() && !WriteFile(svgPath, pictureWriter.Svg())) {
    std::cerr << "zelvar-rig: error: cannot write the picture to " << svgPath << "\n";
    return runner::kExitOutputFailed;
  }
  if (!plotPath.empty()) {
    if (!plotWriter.Error().empty()) {
      std::cerr << "zelvar-rig: error: --plot-vertebra: " << plotWriter.Error() << "\n";
      return runner::kExitUsage;
    }
    if (!WriteFile(plotPath, plotWriter.Svg())) {
      std::cerr << "zelvar-rig: error: cannot write the chart to " << plotPath << "\n";
      return runner::kExitOutputFailed;
    }
  }
  if (gltfWriter.has_value()) {
    if (const int code = WriteExports(exports, *gltfWriter); code != runner::kExitSuccess) {
      return code;
    }
  }
  return warningsAsErrors && outcome.warningCount > 0 ? runner::kExitWarnings
                                                      : runner::kExitSuccess;
}

}  // namespace
