// zelvar-rig: runs a rig scene file through a spine plug-in library in the stand-in host and
// reports what the spine does, as a table, as JSON and as a picture.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "runner/help_format.h"
#include "runner/outputs/csv_writer.h"
#include "runner/outputs/gltf_writer.h"
#include "runner/outputs/html_writer.h"
#include "runner/outputs/json_writer.h"
#include "runner/outputs/obj_mesh.h"
#include "runner/outputs/output_file.h"
#include "runner/outputs/plot_writer.h"
#include "runner/outputs/progress_line.h"
#include "runner/outputs/svg_writer.h"
#include "runner/outputs/table_writer.h"
#include "runner/rig_sink.h"
#include "runner/run/parallel_run.h"
#include "runner/run/plugin_location.h"
#include "runner/run/rig_run.h"
#include "runner/scene/scene_reader.h"
#include "runner/serve/viewer_server.h"

namespace {

// "A:B" or "A" as a frame range; empty when the text is neither.
std::optional<runner::FrameRange> ParseFrames(const std::string& text) {
  runner::FrameRange range;
  const std::size_t colon = text.find(':');
  try {
    std::size_t used = 0;
    // Without a colon, substr up to npos takes the whole text. stoi throws on text that does not
    // start with a number or does not fit an int, and the handler below turns both into an empty
    // result.
    range.first = std::stoi(text.substr(0, colon), &used);
    // stoi stops quietly at the first character it cannot use, so the count has to reach the colon
    // or the end: "3x:5" uses 1 character of 2 and is refused.
    if (used != (colon == std::string::npos ? text.size() : colon)) {
      return std::nullopt;
    }
    range.last = range.first;
    if (colon != std::string::npos) {
      const std::string last = text.substr(colon + 1);
      // An empty second half, as in "3:", makes stoi throw, so an open-ended range is refused too.
      range.last = std::stoi(last, &used);
      if (used != last.size()) {
        return std::nullopt;
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The difference is taken in long long because the ends may lie further apart than an int can
  // hold. A range holds last - first + 1 frames, so a difference equal to the limit is already one
  // frame too many.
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
  std::string mesh;  // "tube" or an OBJ file's path
  runner::GltfOptions gltf;

  // An empty path means the output was not asked for.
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
  CLI::Option* skin = app.add_flag(
      "--gltf-skin", options.gltf.skin,
      "Make each chain's vertebrae the joints of a skin in the glTF asset, for game engines");
  app.add_option("--gltf-rest-frame", options.gltf.restFrame,
                 "The frame the skins are bound at (default: the run's first frame)")
      ->needs(skin);
  CLI::Option* mesh =
      app.add_option("--gltf-mesh", options.mesh,
                     "The mesh each skin drives: \"tube\" (a tube along each chain) or a "
                     "Wavefront OBJ file, in the scene's space at the rest frame")
          ->needs(skin);
  app.add_option("--gltf-tube-radius", options.gltf.tubeRadius,
                 "The tube's radius in scene units (default: a twentieth of its chain's length)")
      ->check(CLI::PositiveNumber)
      ->needs(mesh);
  app.add_option("--gltf-tube-sides", options.gltf.tubeSides, "The tube's sides")
      ->check(CLI::Range(runner::kMinTubeSides, runner::kMaxTubeSides))
      ->capture_default_str()
      ->needs(mesh);
  app.add_flag_callback(
      "--gltf-no-gizmos", [&options] { options.gltf.gizmos = false; },
      "Leave the axes of the vertebrae, the base and the target out of the glTF asset");
  app.add_flag_callback(
      "--gltf-no-curve", [&options] { options.gltf.curve = false; },
      "Leave the curve out of the glTF asset");
}

runner::SceneUp SceneUpOf(const std::string& up) {
  return up == "Z" || up == "z" ? runner::SceneUp::kZ : runner::SceneUp::kY;
}

// Completes the export options and checks the glTF asset's name and the rest frame against the
// run's `frames` before the run.
int PrepareExports(ExportOptions& options, const runner::FrameRange& frames) {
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
      std::cerr << "zelvar-rig: error: --gltf takes a file name ending in .glb or .gltf, got \""
                << options.gltfPath << "\"\n";
      return runner::kExitUsage;
    }
  }
  if (const std::optional<int> rest = options.gltf.restFrame;
      rest && (*rest < frames.first || *rest > frames.last)) {
    std::cerr << "zelvar-rig: error: --gltf-rest-frame takes a frame of the run (" << frames.first
              << " to " << frames.last << "), got " << *rest << "\n";
    return runner::kExitUsage;
  }
  return runner::kExitSuccess;
}

// Reads the mesh that --gltf-mesh names, once, before any run, so that a file that cannot be
// read fails at once (exit 2, as an input that cannot be read).
int ReadGltfMesh(ExportOptions& options) {
  if (options.mesh == "tube") {
    options.gltf.mesh = runner::GltfMesh::kTube;
  } else if (!options.mesh.empty()) {
    auto meshes = std::make_shared<std::vector<runner::BindMesh>>();
    std::string error;
    if (!runner::ReadObjMeshes(options.mesh, *meshes, error)) {
      std::cerr << "zelvar-rig: error: --gltf-mesh: " << error << "\n";
      return runner::kExitBadScene;
    }
    options.gltf.mesh = runner::GltfMesh::kObj;
    options.gltf.objMeshes = std::move(meshes);
  }
  return runner::kExitSuccess;
}

// Writes the asset and the page into their files, opened before the run (either may be null).
int WriteExports(const ExportOptions& options, const runner::GltfWriter& writer,
                 runner::OutputFile* gltf, runner::OutputFile* html) {
  if (gltf != nullptr && !runner::WriteGltfAs(writer, options.gltfPath, gltf->Stream())) {
    std::cerr << "zelvar-rig: error: cannot write the glTF asset to " << options.gltfPath
              << " (the stream failed, or the asset passes 4 GiB)\n";
    return runner::kExitOutputFailed;
  }
  if (html != nullptr && !runner::WriteViewerPage(writer, html->Stream())) {
    std::cerr << "zelvar-rig: error: cannot write the viewer page to " << options.htmlPath << "\n";
    return runner::kExitOutputFailed;
  }
  return runner::kExitSuccess;
}

// Opens the output at `path`, when one is asked for, before the run, so that a path that cannot
// be written fails at once. False, the reason printed, when it cannot be written.
bool OpenOutput(const std::string& path, const char* what,
                std::unique_ptr<runner::OutputFile>& file, runner::Staging staging) {
  if (path.empty()) {
    return true;
  }
  std::string error;
  file = runner::OutputFile::Open(path, what, error, staging);
  if (file == nullptr) {
    std::cerr << "zelvar-rig: error: " << error << "\n";
    return false;
  }
  return true;
}

// The end of --help: every exit code (as runner::ExitCode numbers them) and two examples.
constexpr const char* kHelpFooter = R"(Exit codes:
  0  the rig ran and every output was written
  1  the command line is wrong
  2  the scene file is malformed or does not describe a buildable rig, or the
     --gltf-mesh file cannot be read
  3  the plug-in library does not load, or one of its entry points threw
  4  a command the plug-in did not register, or one that cannot run
  5  an output file cannot be written
  6  the checks or the scene building warned, and --warnings-as-errors was given

Examples:
  Print the table of the S-curve example and draw its front, side and top views:
    zelvar-rig examples/s_curve_stretch.json --svg s_curve_stretch.svg

  Run frames 1 to 24 of the tail through the 1.5 plug-in, writing its report and
  a viewer page:
    zelvar-rig examples/tail_by_index.json --plugin Zelvar --frames 1:24 -q \
      --json tail.json --html tail.html
)";

// CLI11's own errors as every other message of zelvar-rig: one line, "zelvar-rig: error: ...".
std::string FailureMessage(const CLI::App*, const CLI::Error& error) {
  return std::string("zelvar-rig: error: ") + error.what() +
         "\nRun zelvar-rig --help for more information.\n";
}

// The folders a plug-in given by name is looked for in, relative to the program: the installed
// tree's, then the build tree's.
std::filesystem::path PluginFolder() {
  return runner::FindPluginFolder(runner::ProgramFolder(),
                                  {ZELVAR_INSTALLED_PLUGIN_FOLDER, ZELVAR_BUILT_PLUGIN_FOLDER});
}

// What one run reads and writes, as the command line asks.
struct RunRequest {
  std::string scenePath;
  runner::RunOptions options;
  std::string jsonPath;
  std::string csvPath;
  std::string svgPath;
  runner::PictureOptions picture;
  std::string plotPath;
  runner::PlotOptions plot;
  ExportOptions exports;
  std::vector<runner::NamedPath> outputPaths;
  bool warningsAsErrors = false;
  bool quiet = false;
  // Only a regular scene file is read, without waiting for a pipe or a device (--serve).
  bool regularSceneOnly = false;
  runner::ProgressTiming progressTiming;
  runner::Staging staging = runner::Staging::kUnnamedWherePossible;
};

// The environment variable that makes the outputs be written to hidden temporary files, as on a
// file system without unnamed files, for tests of that way: "1".
constexpr const char* kHiddenTemporariesVariable = "ZELVAR_RIG_HIDDEN_TEMPORARIES";

// Ends the run before its next frame once a write to one of `files` has failed (a closed pipe, a
// full disc), since nothing after it could be written, or once `serverStop` (when given) is true.
class StopOnFailedWrite : public runner::RigSink {
 public:
  StopOnFailedWrite(std::vector<runner::OutputFile*> files, const std::atomic<bool>* serverStop)
      : files_(std::move(files)), serverStop_(serverStop) {}
  void Begin(const runner::RigHeader&) override { Check(); }
  void Frame(const runner::FrameReport&) override { Check(); }
  void End(const runner::RigEnding&) override {}
  bool ReadsRotationAngles() const override { return false; }
  const std::atomic<bool>& Stop() const { return stop_; }
  // The first output whose write failed, or null.
  runner::OutputFile* Failed() const { return failed_; }

 private:
  void Check() {
    for (runner::OutputFile* file : files_) {
      if (file != nullptr && file->Failed()) {
        failed_ = file;
        stop_ = true;
        return;
      }
    }
    if (serverStop_ != nullptr && serverStop_->load()) {
      stop_ = true;
    }
  }

  std::vector<runner::OutputFile*> files_;
  const std::atomic<bool>* serverStop_;
  runner::OutputFile* failed_ = nullptr;
  std::atomic<bool> stop_{false};
};

// Reads the scene, runs it and writes every output asked for, handing the run to `page` too when
// given; prints what went wrong and returns the exit code.
int RunOnce(const RunRequest& request, runner::RigSink* page);

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Runs a rig scene file through a spine plug-in library and reports, per frame, "
      "each vertebra's place along the curve, position, rotation and scaling.",
      "zelvar-rig"};
  // The command line's options are read straight into what one run is asked to do.
  RunRequest request;
  app.footer(kHelpFooter);
  app.failure_message(FailureMessage);
  app.formatter(std::make_shared<runner::WrappedHelpFormatter>());
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("-V,--version", "zelvar-rig " ZELVAR_VERSION, "Print the version and exit");
  std::string plugin;
#ifdef ZELVAR_DEFAULT_PLUGIN
  plugin = ZELVAR_DEFAULT_PLUGIN;
#endif
  std::optional<int> frame;
  std::string frames;

  app.add_option("scene", request.scenePath,
                 "The rig scene file (JSON); - reads the scene from standard input")
      ->required();
  CLI::Option* pluginOption =
      app.add_option("--plugin", plugin,
                     "The plug-in library to load: ZelvarSpline (1.7) or Zelvar (1.5) by name, "
                     "from the plug-in folder beside zelvar-rig, or a library by its path (a "
                     "path without a '/', such as mine.so, is the current folder's file)")
          ->capture_default_str();
#ifndef ZELVAR_DEFAULT_PLUGIN
  pluginOption->required();
#else
  (void)pluginOption;
#endif
  CLI::Option* frameOption = app.add_option("--frame", frame, "Evaluate this one frame");
  // "A" alone is taken as the one frame A, as --frame A is (a choice: said in the help).
  app.add_option("--frames", frames,
                 "Evaluate the frames A to B, both included (\"A:B\"), or the one frame A (\"A\")")
      ->excludes(frameOption);
  app.add_option("--json", request.jsonPath,
                 "Write the report of every frame as JSON to this file (- for standard output)");
  app.add_option("--csv", request.csvPath,
                 "Write one CSV row per frame and vertebra to this file (- for standard output)");
  app.add_option("--svg", request.svgPath,
                 "Draw the rig (front, side and top views) to this SVG file");
  app.add_option("--svg-rows", request.picture.maxRows,
                 "Frames drawn (one row each, or overlaid), chosen evenly over the range")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_flag("--svg-overlay", request.picture.overlay,
               "Draw the chosen frames over each other in one row");
  app.add_option("--plot", request.plotPath,
                 "Chart each vertebra's twist about the curve, scaling and place along the spine "
                 "(and, for a frame range, over the frames) to this SVG file");
  app.add_option("--plot-vertebra", request.plot.vertebra,
                 "The vertebra charted over the frames, and whose chain is charted along the "
                 "spine (default: the last vertebra of the first chain)");
  AddExportOptions(app, request.exports);
  app.add_flag("--warnings-as-errors", request.warningsAsErrors,
               "Exit with code 6 when the checks or the scene building warned");
  app.add_flag("-q,--quiet", request.quiet, "Print no table (nor the progress of a long run)");
  app.add_option("--jobs", request.options.jobs,
                 "Evaluate the frames on this many threads, each with a rig of its own (0: one "
                 "per core this process may use); every output is the same for any number")
      ->check(CLI::Range(0, runner::kMostJobs))
      ->capture_default_str();
  bool serve = false;
  int port = 0;
  CLI::Option* serveOption = app.add_flag(
      "--serve", serve,
      "Serve the viewer page on 127.0.0.1 (its address is the first line printed), run the scene "
      "again whenever its file changes, and rewrite the outputs asked for; Ctrl-C stops");
  // A port is read as decimal digits only (CLI11 would read 0x50 as hexadecimal).
  const CLI::Validator decimal(
      [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                   ? std::string()
                   : "a port is written in decimal digits, got \"" + text + "\"";
      },
      "DECIMAL");
  app.add_option("--port", port, "The port --serve listens on (default: a free one)")
      ->check(decimal)
      ->check(CLI::Range(1, 65535))
      ->needs(serveOption);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : runner::kExitUsage;
  }

  // The progress line's timing is set from the environment by tests, which cannot rely on how long
  // a run takes.
  const char* timing = std::getenv(runner::kProgressTimingVariable);
  if (const std::optional<runner::ProgressTiming> read = runner::ProgressTimingFrom(timing)) {
    request.progressTiming = *read;
  } else {
    std::cerr << "zelvar-rig: error: " << runner::kProgressTimingVariable
              << " takes three numbers of seconds, \"SHOW_AFTER,LONGER_THAN,REDRAW_EVERY\", got \""
              << timing << "\"\n";
    return runner::kExitUsage;
  }

  if (const char* hidden = std::getenv(kHiddenTemporariesVariable);
      hidden != nullptr && std::string(hidden) == "1") {
    request.staging = runner::Staging::kHiddenTemporary;
  }
  // A closed pipe fails the write to it, which ends the run with its message, as a failed write
  // to a file does, instead of ending the process without a word.
  std::signal(SIGPIPE, SIG_IGN);

  runner::RunOptions& options = request.options;
  if (options.jobs == 0) {
    options.jobs = runner::AvailableCores();
  }
  // Only the picture and the exports draw the sampled curve; without them it is not sampled.
  if (request.svgPath.empty() && !request.exports.Wanted() && !serve) {
    options.curveSamples = 0;
  }
  if (frame) {
    options.frames = runner::FrameRange{*frame, *frame};
  } else if (!frames.empty()) {
    options.frames = ParseFrames(frames);
    if (!options.frames) {
      std::cerr << "zelvar-rig: error: --frames takes \"A:B\" with A <= B or one frame \"A\" (at "
                << "most " << runner::kMaxFramesInRange << " frames), got \"" << frames << "\"\n";
      return runner::kExitUsage;
    }
  }

  if (plugin.empty()) {
    std::cerr << "zelvar-rig: error: " << runner::kEmptyPluginError << "\n";
    return runner::kExitUsage;
  }
  const runner::PluginChoice chosen =
      runner::ChoosePlugin(plugin, runner::IsPluginName(plugin) ? PluginFolder() : "");
  if (chosen.path.empty()) {
    std::cerr << "zelvar-rig: error: " << chosen.error << "\n";
    return runner::kExitPluginFailed;
  }
  const std::string& pluginPath = chosen.path;
  options.pluginPath = pluginPath;

  // An output may not replace an input or another output: refused before anything is written.
  request.outputPaths = {
      {"--json", request.jsonPath},         {"--csv", request.csvPath},
      {"--svg", request.svgPath},           {"--plot", request.plotPath},
      {"--gltf", request.exports.gltfPath}, {"--html", request.exports.htmlPath}};
  const bool sceneFromStandardInput = request.scenePath == runner::kStandardInputPath;
  const std::string clash = runner::OutputPathClash(
      request.outputPaths,
      {{"the scene file", sceneFromStandardInput ? "" : request.scenePath},
       {"the plug-in library", pluginPath},
       {"the mesh file", request.exports.mesh == "tube" ? std::string() : request.exports.mesh}});
  if (!clash.empty()) {
    std::cerr << "zelvar-rig: error: " << clash << "\n";
    return runner::kExitUsage;
  }

  if (const int code = ReadGltfMesh(request.exports); code != runner::kExitSuccess) {
    return code;
  }

  // While serving, standard output carries the page's address alone: no table (a choice).
  request.quiet = request.quiet || serve;
  if (serve && sceneFromStandardInput) {
    std::cerr << "zelvar-rig: error: --serve cannot read the scene from standard input (-): "
                 "it runs the scene again whenever its file changes, so it needs a file\n";
    return runner::kExitUsage;
  }
  if (serve) {
    for (const runner::NamedPath& output : request.outputPaths) {
      if (output.path == runner::kStandardOutput) {
        std::cerr << "zelvar-rig: error: " << output.name << " - cannot be given with --serve, "
                  << "which prints the page's address on standard output\n";
        return runner::kExitUsage;
      }
    }
    // The connections' deadlines are set from the environment by tests, which cannot wait the
    // defaults out.
    const char* deadlines = std::getenv(runner::kServeDeadlinesVariable);
    const std::optional<runner::HttpLimits> limits =
        runner::WithDeadlinesFrom(deadlines, runner::HttpLimits{});
    if (!limits) {
      std::cerr << "zelvar-rig: error: " << runner::kServeDeadlinesVariable
                << " takes two numbers of seconds, \"HEAD,ANSWER\", got \"" << deadlines << "\"\n";
      return runner::kExitUsage;
    }
    runner::ServeOptions serveOptions{request.scenePath, port, request.exports.gltf, *limits};
    serveOptions.gltf.up = SceneUpOf(request.exports.up);
    return runner::ServeScene(serveOptions,
                              [&](runner::RigSink& page, const std::atomic<bool>& stop) {
                                RunRequest again = request;
                                again.options.stop = &stop;
                                again.regularSceneOnly = true;
                                return RunOnce(again, &page);
                              });
  }
  return RunOnce(request, nullptr);
}

namespace {

int RunOnce(const RunRequest& request, runner::RigSink* page) {
  const std::string& scenePath = request.scenePath;
  runner::RunOptions options = request.options;
  const runner::Staging staging = request.staging;
  const std::string& jsonPath = request.jsonPath;
  const std::string& csvPath = request.csvPath;
  const std::string& svgPath = request.svgPath;
  const runner::PictureOptions& picture = request.picture;
  const std::string& plotPath = request.plotPath;
  runner::PlotOptions plot = request.plot;
  ExportOptions exports = request.exports;
  const std::vector<runner::NamedPath>& outputPaths = request.outputPaths;
  const bool warningsAsErrors = request.warningsAsErrors;
  const bool quiet = request.quiet;

  // "-" is standard input, named "<stdin>" in errors and in the reports' scene.
  const bool fromStandardInput = scenePath == runner::kStandardInputPath;
  const runner::SceneReadResult read = fromStandardInput ? runner::ReadSceneStandardInput()
                                       : request.regularSceneOnly
                                           ? runner::ReadRegularSceneFile(scenePath)
                                           : runner::ReadSceneFile(scenePath);
  const std::string sceneName = fromStandardInput ? runner::kStandardInputName : scenePath;
  if (!read.scene) {
    std::cerr << "zelvar-rig: error: " << read.error << "\n";
    return runner::kExitBadScene;
  }
  if (exports.Wanted()) {
    if (const int code = PrepareExports(exports, options.frames.value_or(read.scene->frames));
        code != runner::kExitSuccess) {
      return code;
    }
  }
  // Each output file is written beside its path and put in place only when the run has succeeded;
  // a run stopped by a signal removes what it had begun.
  runner::RemoveTemporaryFilesOnSignals();
  std::unique_ptr<runner::OutputFile> jsonFile, csvFile, svgFile, plotFile, gltfFile, htmlFile;
  if (!OpenOutput(jsonPath, "JSON report", jsonFile, staging) ||
      !OpenOutput(csvPath, "CSV table", csvFile, staging) ||
      !OpenOutput(svgPath, "picture", svgFile, staging) ||
      !OpenOutput(plotPath, "chart", plotFile, staging) ||
      !OpenOutput(exports.gltfPath, "glTF asset", gltfFile, staging) ||
      !OpenOutput(exports.htmlPath, "viewer page", htmlFile, staging)) {
    return runner::kExitOutputFailed;
  }
  // With an output on standard output, the table goes to the error stream.
  const bool outputOnStandardOutput = std::any_of(
      outputPaths.begin(), outputPaths.end(),
      [](const runner::NamedPath& output) { return output.path == runner::kStandardOutput; });
  std::unique_ptr<runner::OutputFile> tableFile;
  if (!quiet && !outputOnStandardOutput) {
    OpenOutput(runner::kStandardOutput, "table", tableFile, staging);
  }

  // The table, the JSON and the CSV stream out frame by frame; the picture keeps only the frames
  // it draws.
  runner::SinkList sinks;
  runner::TableWriter table(tableFile != nullptr ? tableFile->Stream() : std::cerr);
  if (!quiet) {
    sinks.Add(table);
  }
  // The JSON's and the CSV's texts are made by the run, off the evaluation's path.
  std::optional<runner::JsonWriter> json;
  std::optional<runner::CsvWriter> csv;
  if (jsonFile != nullptr) {
    options.frameTexts.push_back(&json.emplace(jsonFile->Stream()));
  }
  if (csvFile != nullptr) {
    options.frameTexts.push_back(&csv.emplace(csvFile->Stream()));
  }
  runner::PictureWriter pictureWriter(picture);
  if (!svgPath.empty()) {
    sinks.Add(pictureWriter);
  }
  // The asset and the page share one record of the run, kept as compact samples.
  std::optional<runner::GltfWriter> gltfWriter;
  if (exports.Wanted()) {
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
  // A long run's progress shows on a terminal, unless the table is printed on one already.
  runner::ProgressLine progress(std::cerr, request.progressTiming);
  if (tableFile != nullptr && ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 0) {
    sinks.Add(progress);
  }

  // The streamed outputs are watched frame by frame; the others are written after the run.
  StopOnFailedWrite watch({tableFile.get(), jsonFile.get(), csvFile.get()}, options.stop);
  sinks.Add(watch);
  options.stop = &watch.Stop();

  const runner::RunOutcome outcome = runner::RunRig(*read.scene, sceneName, options, sinks);
  progress.Clear();
  if (outcome.stopped && watch.Failed() != nullptr) {
    // Stopped as a signal would stop it: the failed output named, nothing put in place.
    std::string error;
    watch.Failed()->Finish(error);
    std::cerr << "zelvar-rig: error: " << error << "\n";
    return runner::kExitOutputFailed;
  }
  if (outcome.stopped) {
    return runner::kExitSuccess;  // stopped by --serve's signal: nothing is put in place
  }
  if (outcome.exitCode != runner::kExitSuccess) {
    std::cerr << "zelvar-rig: error: " << outcome.error << "\n";
    return outcome.exitCode;
  }
  for (const runner::RigWarning& warning : warnings.List()) {
    std::cerr << "zelvar-rig: warning: " << warning.message << "\n";
  }
  if (!plotPath.empty() && !plotWriter.Error().empty()) {
    std::cerr << "zelvar-rig: error: --plot-vertebra: " << plotWriter.Error() << "\n";
    return runner::kExitUsage;
  }
  if (warningsAsErrors && outcome.warningCount > 0) {
    return runner::kExitWarnings;  // a failed run: no output is put in place
  }
  if (svgFile != nullptr) {
    svgFile->Stream() << pictureWriter.Svg();
  }
  if (plotFile != nullptr) {
    plotFile->Stream() << plotWriter.Svg();
  }
  if (gltfWriter.has_value()) {
    const int code = WriteExports(exports, *gltfWriter, gltfFile.get(), htmlFile.get());
    if (code != runner::kExitSuccess) {
      return code;
    }
  }
  std::string error;
  if (!runner::FinishAndCommit({tableFile.get(), jsonFile.get(), csvFile.get(), svgFile.get(),
                                plotFile.get(), gltfFile.get(), htmlFile.get()},
                               error)) {
    std::cerr << "zelvar-rig: error: " << error << "\n";
    return runner::kExitOutputFailed;
  }
  // A table on the error stream that could not be written has nowhere to say so.
  if (!quiet && tableFile == nullptr && !std::cerr.flush()) {
    return runner::kExitOutputFailed;
  }
  return runner::kExitSuccess;
}

}  // namespace
