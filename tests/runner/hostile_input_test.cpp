// Input made to break the runner, or written by a careless hand: every case gets a clear answer
// (an exit code and a message that names what and where), nothing hangs, nothing is silently
// wrong. One table per class of input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/runner/rig_process.h"

namespace {

namespace fs = std::filesystem;
using rigtest::kRig;
using rigtest::ReadText;
using rigtest::Replace;
using rigtest::RigRun;
using rigtest::RunRig;
using rigtest::SceneFile;
using rigtest::TemporaryFolder;

// One run of the runner and what it must give. A row that expects a warning also gives exit 6
// with --warnings-as-errors; a row with `sameTableAs` prints exactly that scene's table.
struct Case {
  const char* name;
  // Goes into RunRig's shell line as it stands, so a row quotes its own paths and may add options
  // after them.
  std::string arguments;
  int exitCode;
  // Looked for anywhere in the error output. An empty string is found in every text, so such a row
  // leaves the error output unchecked.
  std::string message;
  // Arguments for a second run, quoted like those above, not a bare scene name. Rows that leave it
  // out skip the table comparison.
  std::string sameTableAs = "";
};

// Starts the runner once, and up to twice more as the row asks. Each RunRig overwrites the same
// two output files, but a RigRun holds copies of their text, so the first result can still be
// compared after the later runs.
void ExpectCase(const Case& c) {
  const RigRun run = RunRig(c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos)
      << c.name << "\n  got:      " << run.err << "\n  expected: " << c.message;
  // The extra run depends on the word "warning" in the row's expected text, not on what was
  // printed. A row that quotes only a later part of the message, as the one for ID -5 does, gets
  // no such run.
  if (c.exitCode == 0 && c.message.find("warning") != std::string::npos) {
    EXPECT_EQ(RunRig(c.arguments + " --quiet --warnings-as-errors").exitCode, 6) << c.name;
  }
  if (!c.sameTableAs.empty()) {
    const RigRun same = RunRig(c.sameTableAs);
    // A failed reference run gives no table to compare with, so the helper stops here. ASSERT
    // returns from this function only; the caller's loop goes on to its next row.
    ASSERT_EQ(same.exitCode, 0) << c.name << ": " << same.err;
    // All but the first line, which names the scene file.
    EXPECT_EQ(run.out.substr(run.out.find('\n')), same.out.substr(same.out.find('\n'))) << c.name;
  }
}

// Single quotes make the shell pass spaces and control bytes on unchanged, which the scene named
// con\x01trols\x7f.json needs. The path must hold no single quote itself, since that would end the
// quoting.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// kRig with stretch and squash on, and `parameters` on its spline command.
std::string WithSplineParameters(const std::string& parameters) {
  // The outer pattern takes in the brace that closes the command, so the new text puts it back
  // after the parameters: {"InitLength": -10} gives "rig.SpineProperties"], "parameters":
  // {"InitLength": -10}}. In kRig only the spline command has this argument followed by "]}".
  return Replace(Replace(kRig, R"("Scale": false)", R"("Scale": true)"),
                 R"("rig.SpineProperties"]})",
                 R"("rig.SpineProperties"], "parameters": )" + parameters + "}");
}

// kRig placed by index, with one more vertebra whose command sets `parameters`.
std::string WithVertebraParameters(const std::string& parameters) {
  // Replace searches for literal text, so both settings must stand next to each other in kRig,
  // with this spacing and these values.
  std::string text = Replace(kRig, R"("IDControled": false, "DoScaleAlongCurve": false)",
                             R"("IDControled": true, "DoScaleAlongCurve": true)");
  // The added object supplies extra.kine.global, the output of the command added below. The
  // pattern includes the closing bracket so that the object lands at the end of the list.
  text = Replace(text, R"({"name": "target"}])", R"({"name": "target"}, {"name": "extra"}])");
  // The new command goes after ApplyZelvarSpline, which writes the blob it reads. That order makes
  // it commands[1], the place the expected warnings name; moving it would change those messages.
  return Replace(text, R"("rig.SpineProperties"]}],)",
                 R"("rig.SpineProperties"]},
    {"command": "ApplyZelvarVertebra", "arguments": ["extra.kine.global", "spine.crvlist",
     "spine.kine.global", "rig.SplineBlob", "rig.SpineProperties"], "parameters": )" +
                     parameters + "}],");
}

// Frame numbers, counts and operator parameters at and beyond the ends of their ranges.
TEST(HostileInput, IntegersStayWithinTheirRanges) {
  // The unchanged rig serves three times: for the frame options, as the table the wide spread must
  // match, and for the largest frame at the end.
  const std::string rig = Quoted(SceneFile("rig.json", kRig));
  const std::string spread =
      Quoted(SceneFile("spread.json", Replace(kRig, R"("placement": "percentage")",
                                              R"("placement": "percentage", "to": 150)")));
  // Building this table writes every scene file before the first row runs, so each scene needs a
  // file name of its own; two rows with one name would both read the last text. Exit 1 answers a
  // bad option, exit 2 a bad scene, exit 0 a value that is only warned of. Most of the warned rows
  // name a twin scene that holds the limit itself, such as ID 100 for ID 2147483647, and equal
  // tables show that the limit was used. First 1 and last 10001 make 10001 frames, one too many.
  const Case cases[] = {
      {"the largest frame", rig + " --frame 2147483647", 0, ""},
      {"the widest frame range", rig + " --frames -2147483648:2147483647", 1,
       "(at most 10000 frames), got \"-2147483648:2147483647\""},
      {"scene frames beyond the int range",
       Quoted(
           SceneFile("frames.json", Replace(kRig, R"("objects")",
                                            R"("frames": {"first": -2147483648, "last": 2147483647},
                                   "objects")"))),
       2, "frames.first: expected an integer from -1000000 to 1000000"},
      {"scene frames too many",
       Quoted(SceneFile("many.json", Replace(kRig, R"("objects")",
                                             R"("frames": {"first": 1, "last": 10001},
                                                "objects")"))),
       2, "frames: at most 10000 frames"},
      {"no vertebrae in the short form",
       Quoted(SceneFile("none.json", Replace(kRig, R"("count": 2)", R"("count": 0)"))), 2,
       "vertebrae.count: expected an integer from 1 to 1000"},
      {"curve degree 0",
       Quoted(SceneFile("degree.json", Replace(kRig, R"("points")", R"("degree": 0, "points")"))),
       2, "curves[0].degree: expected an integer from 1 to 15"},
      {"ID at the largest int",
       Quoted(SceneFile("id.json", WithVertebraParameters(R"({"ID": 2147483647})"))), 0,
       "warning: commands[1] ApplyZelvarVertebra: the parameter ID is 2147483647, outside its "
       "range 0 to 100; the host uses 100",
       Quoted(SceneFile("id100.json", WithVertebraParameters(R"({"ID": 100})")))},
      {"ID below 0", Quoted(SceneFile("idneg.json", WithVertebraParameters(R"({"ID": -5})"))), 0,
       "the parameter ID is -5, outside its range 0 to 100; the host uses 0",
       Quoted(SceneFile("id0.json", WithVertebraParameters(R"({"ID": 0})")))},
      {"Percentage beyond 100",
       Quoted(SceneFile("percentage.json", WithVertebraParameters(R"({"Percentage": 150.5})"))), 0,
       "warning: commands[1] ApplyZelvarVertebra: the parameter Percentage is 150.5, outside its "
       "range 0 to 100; the host uses 100"},
      {"a short form spread beyond 100, warned of once for the chain", spread, 0,
       "warning: vertebrae.to: 150 lies outside the Percentage range 0 to 100; the host keeps the "
       "vertebrae past 100 at 100, all at the curve's end",
       rig},
      {"InitLength below its minimum",
       Quoted(SceneFile("initlength.json", WithSplineParameters(R"({"InitLength": -10})"))), 0,
       "warning: commands[0] ApplyZelvarSpline: the parameter InitLength is -10, outside its "
       "range 0.001 to 400; the host uses 0.001",
       Quoted(SceneFile("initlength0.json", WithSplineParameters(R"({"InitLength": 0.001})")))},
      {"InitLength keyed beyond its maximum",
       Quoted(SceneFile("keyed.json",
                        WithSplineParameters(R"({"InitLength": {"keys": [[1, 10], [3, 500]]}})"))) +
           " --frames 1:4",
       0,
       "the keyed parameter InitLength is 500 at frame 3, outside its range 0.001 to 400; the "
       "host uses 400 (2 of the 4 frames are outside the range)"},
  };
  for (const Case& c : cases) {
    ExpectCase(c);
  }
  // The spread is warned of once, not once more for each vertebra beyond 100.
  const RigRun spreadRun = RunRig(spread);
  // The second search starts one character past the first hit. With no hit at all it would start
  // again at 0 and pass, but the table row for this scene already requires the first warning.
  EXPECT_EQ(spreadRun.err.find("warning", spreadRun.err.find("warning") + 1), std::string::npos)
      << spreadRun.err;
  // The largest frame is evaluated once, and the run stops there.
  const RigRun largest = RunRig(rig + " --frame 2147483647");
  // The newlines on both sides make this match a whole heading line, not the start of a longer
  // number.
  EXPECT_NE(largest.out.find("\nframe 2147483647\n"), std::string::npos) << largest.out;
  // A frame counter stepped past the largest int would overflow, so a loop that did not stop in
  // time could show up here as a second heading.
  EXPECT_EQ(largest.out.find("\nframe ", largest.out.find("\nframe ") + 1), std::string::npos);
}

// Whether python3's XML parser reads the file as well-formed XML.
bool IsWellFormedXml(const fs::path& file) {
  // The path reaches Python as an argument instead of being pasted into the program text. A parse
  // error ends Python with a nonzero exit code, and its traceback is dropped.
  const std::string command =
      "python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" +
      file.string() + "' 2>/dev/null";
  // False also when python3 cannot be started or the file is missing, so a failure here does not
  // by itself prove bad XML.
  return std::system(command.c_str()) == 0;
}

// Files that are not plain scene files or libraries, and scenes that strain the picture.
// kRig with the setting `from` (as kRig writes it) given as `to`.
std::string WithSetting(const std::string& from, const std::string& to) {
  return Replace(kRig, from, to);
}

// A setting or operator parameter of another kind than the plug-in reads would be read as 0 or
// false: it is refused, naming the setting, the value and the kind. A whole number stands for an
// integer, and an integer for a number.
TEST(HostileInput, ValuesOfAnotherKindAreRefused) {
  const std::string rig = Quoted(SceneFile("rig.json", kRig));
  auto scene = [](const char* name, const std::string& text) {
    return Quoted(SceneFile(name, text));
  };
  const Case cases[] = {
      {"a boolean as text",
       scene("scale.json", WithSetting(R"("Scale": false)", R"("Scale": "true")")), 2,
       R"(properties[0].parameters.Scale: the plug-in reads "Scale" as a boolean (true or false), got the text "true")"},
      {"a boolean as an integer",
       scene("idcontroled.json", WithSetting(R"("IDControled": false)", R"("IDControled": 1)")), 2,
       R"(reads "IDControled" as a boolean (true or false), got the integer 1)"},
      {"a boolean as yes",
       scene("yes.json", WithSetting(R"("IDControled": false)", R"("IDControled": "yes")")), 2,
       R"(reads "IDControled" as a boolean (true or false), got the text "yes")"},
      {"a number as text",
       scene("twist.json", WithSetting(R"("ManualTwist": 0.0)", R"("ManualTwist": "90")")), 2,
       R"(properties[0].parameters.ManualTwist: the plug-in reads "ManualTwist" as a number, got the text "90")"},
      {"a number as a boolean",
       scene("weight.json", WithSetting(R"("Y_Weight": 1.0)", R"("Y_Weight": true)")), 2,
       R"(reads "Y_Weight" as a number, got true)"},
      {"an integer as a fraction",
       scene("count.json", WithSetting(R"("VertebraCount": 2)", R"("VertebraCount": 2.5)")), 2,
       R"(reads "VertebraCount" as an integer, got the number 2.5)"},
      {"an integer keyed through fractions",
       scene("keyedcount.json", WithSetting(R"("VertebraCount": 2)",
                                            R"("VertebraCount": {"keys": [[1, 2.0], [5, 3.5]]})")),
       2, R"(reads "VertebraCount" as an integer, got keyed numbers)"},
      {"a function curve as a number",
       scene("scaley.json", WithSetting(R"("ScaleY": {"fcurve": [[0, 1]]})", R"("ScaleY": 1)")), 2,
       R"(reads "ScaleY" as a function curve ({"fcurve": [[percentage, value], ...]}), got the integer 1)"},
      {"an operator number as text",
       scene("initlength.json", WithSplineParameters(R"({"InitLength": "10"})")), 2,
       R"(commands[0].parameters.InitLength: the parameter "InitLength" of the operator ZelvarSpline: expected a number, got the text "10")"},
      {"an operator integer as a fraction",
       scene("id.json", WithVertebraParameters(R"({"ID": 1.5})")), 2,
       R"(the parameter "ID" of the operator ZelvarVertebra: expected an integer, got the number 1.5)"},
      {"a whole number for an integer",
       scene("whole.json", WithSetting(R"("VertebraCount": 2)", R"("VertebraCount": 2.0)")), 0, "",
       rig},
      {"an integer for a number",
       scene("integer.json", WithSetting(R"("ManualTwist": 0.0)", R"("ManualTwist": 0)")), 0, "",
       rig},
      {"a whole number for an operator integer",
       scene("idwhole.json", WithVertebraParameters(R"({"ID": 1.0})")), 0, "",
       scene("idone.json", WithVertebraParameters(R"({"ID": 1})"))},
  };
  for (const Case& c : cases) {
    ExpectCase(c);
  }
}

TEST(HostileInput, PictureAndReaderAnswerAnyInput) {
  const fs::path folder = TemporaryFolder();
  const std::string rig = Quoted(SceneFile("rig.json", kRig));
  const std::string sceneFifo = (folder / "scene.fifo").string();
  const std::string pluginFifo = (folder / "plugin.fifo").string();
  for (const std::string& fifo : {sceneFifo, pluginFifo}) {
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  }
  // A writer that never stops; it ends when the reader closes the pipe.
  ASSERT_EQ(std::system(("(yes > '" + sceneFifo + "' 2>/dev/null &)").c_str()), 0);

  std::string far = kRig;
  for (const char* object : {R"({"name": "base"})", R"({"name": "target"})"}) {
    const std::string name = std::string(object).substr(0, std::string(object).size() - 1);
    far = Replace(far, object, name + R"(, "translation": [1e17, 0, 0]})");
  }
  far = Replace(far, R"([0, 10, 0]]})", R"([0, 10, 0]], "translation": [1e17, 0, 0]})");
  // Control characters in an object name and in the scene file's own name.
  const std::string controls =
      Replace(Replace(kRig, R"({"name": "base"})", R"({"name": "ba\u0001se\u001b"})"),
              R"("base.kine.global")", R"("ba\u0001se\u001b.kine.global")");
  std::string deep = "{\"objects\": " + std::string(100, '[') + std::string(100, ']') + "}";
  const std::string narrowSpan =
      Replace(kRig, R"([0, 10, 0]]})",
              R"([0, 10, 0]], "degree": 1, "knots": [0, 0, 0.3, 0.3000000000001, 1, 1]})");

  const fs::path farSvg = folder / "far.svg";
  const fs::path farPlot = folder / "far_plot.svg";
  const fs::path controlsSvg = folder / "controls.svg";
  const Case cases[] = {
      {"a rig far from the origin",
       Quoted(SceneFile("far.json", far)) + " --quiet --frames 1:2 --svg '" + farSvg.string() +
           "' --plot '" + farPlot.string() + "'",
       0, ""},
      {"control characters in names",
       Quoted(SceneFile("con\x01trols\x7f.json", controls)) + " --quiet --svg '" +
           controlsSvg.string() + "'",
       0, ""},
      {"an endless device as the scene", "/dev/zero", 2,
       "/dev/zero: the scene file is too large (more than 64 MiB)"},
      {"an endless pipe as the scene", Quoted(sceneFifo), 2,
       "the scene file is too large (more than 64 MiB)"},
      {"a folder as the scene", Quoted(folder.string()), 2,
       "cannot read the scene file: it is a folder"},
      {"a knot span too narrow for its knot values", Quoted(SceneFile("narrow.json", narrowSpan)),
       2,
       "the curve cannot be built: knot span 2, from 0.29999999999999999 to 0.30000000000010002"},
      {"a scene nested without end", Quoted(SceneFile("deep.json", deep)), 2,
       "malformed JSON: nested more than 64 levels deep"},
      {"a pipe as the plug-in", rig + " --plugin '" + pluginFifo + "'", 3,
       "Cannot load plug-in library " + pluginFifo + ": it is a named pipe, not a library file"},
      {"a folder as the plug-in", rig + " --plugin '" + folder.string() + "'", 3,
       "it is a folder, not a library file"},
      {"a device as the plug-in", rig + " --plugin /dev/zero", 3,
       "Cannot load plug-in library /dev/zero: it is a device, not a library file"},
  };
  for (const Case& c : cases) {
    ExpectCase(c);
  }
  for (const fs::path& svg : {farSvg, farPlot, controlsSvg}) {
    ASSERT_TRUE(fs::exists(svg)) << svg;
    EXPECT_TRUE(IsWellFormedXml(svg)) << svg;
  }
  for (const fs::path& svg : {farSvg, farPlot}) {
    const std::string picture = ReadText(svg);
    std::size_t lines = 0;
    for (std::size_t at = picture.find("<line"); at != std::string::npos;
         at = picture.find("<line", at + 1)) {
      ++lines;
    }
    EXPECT_LT(lines, 1000u) << svg;
  }
}

// kRig with the spline command's argument `from` replaced by `to` (each argument string first
// appears in that command).
std::string WithSplineArgument(const std::string& from, const std::string& to) {
  // The quotes are part of the pattern, so only a whole argument matches. Replace changes the
  // first match alone, so the "rig.SplineBlob" that the vertebrae read stays when the spline's
  // output is renamed.
  return Replace(kRig, "\"" + from + "\"", "\"" + to + "\"");
}

// Rigs that run but cannot do what their rigger meant; each is warned of, naming the command,
// the argument and what it must name.
TEST(HostileInput, RigMistakesAreWarnedOf) {
  // Its output is the object the short form's first vertebra also drives. Put at the front of the
  // list it becomes commands[0], and the warning falls on the later writer, vertebra 0.
  const std::string vertebraCommand = R"({"command": "ApplyZelvarVertebra", "arguments": [
      "vertebra0.kine.global", "spine.crvlist", "spine.kine.global", "rig.SplineBlob",
      "rig.SpineProperties"]})";
  // Repeats the arguments of kRig's own spline command, which moves to commands[1] and is the one
  // warned of.
  const std::string splineCommand = R"({"command": "ApplyZelvarSpline", "arguments": [
      "rig.SplineBlob", "spine.crvlist", "spine.kine.global", "base.kine.global",
      "target.kine.global", "rig.SpineProperties"]})";
  std::string unwritten = kRig;
  // Cuts from the "commands" key up to the "vertebrae" key, trailing comma included, so the JSON
  // stays valid. The blob is still declared and both vertebrae still read it: one is named in the
  // warning, the other is the "1 more".
  unwritten.erase(unwritten.find(R"("commands")"),
                  unwritten.find(R"("vertebrae")") - unwritten.find(R"("commands")"));
  // Argument 0 is the operator's output, so the messages count inputs one lower than arguments:
  // argument 1 is input 0, and argument 5 is input 4.
  const Case cases[] = {
      {"the curve object instead of its curve list",
       Quoted(SceneFile("curve.json", WithSplineArgument("spine.crvlist", "spine"))), 0,
       "warning: commands[0] ApplyZelvarSpline: argument 1 (SplineCurveGeoIn) \"spine\" names "
       "the curve object spine, but input 0 of ZelvarSpline takes a curve list "
       "(\"<curve>.crvlist\"); did you mean \"spine.crvlist\"?"},
      {"a property set as the spline's output",
       Quoted(
           SceneFile("output.json", WithSplineArgument("rig.SplineBlob", "rig.SpineProperties"))),
       0,
       "warning: commands[0] ApplyZelvarSpline: argument 0 (SplineUserDataBlobOut) "
       "\"rig.SpineProperties\" names the property set rig.SpineProperties, but the output of "
       "ZelvarSpline takes a user-data blob"},
      {"the base's state as the curve's transform",
       Quoted(SceneFile("transform.json",
                        WithSplineArgument("spine.kine.global", "base.kine.global"))),
       0,
       "argument 2 (SplineGlobalIn) \"base.kine.global\" names the kinematic state of base, but "
       "input 1 of ZelvarSpline takes the global kinematic state of the curve object it reads on "
       "input 0"},
      {"an object instead of its kinematic state",
       Quoted(SceneFile("state.json", WithSplineArgument("base.kine.global", "base"))), 0,
       "argument 3 (BaseGlobalIn) \"base\" names the 3D object base, but input 2 of ZelvarSpline "
       "takes an object's global kinematic state (\"<object>.kine.global\"); did you mean "
       "\"base.kine.global\"?"},
      {"a blob as the settings",
       Quoted(
           SceneFile("settings.json", WithSplineArgument("rig.SpineProperties", "rig.SplineBlob"))),
       0,
       "argument 5 (SpinePropertiesIn) \"rig.SplineBlob\" names the user-data blob rig.SplineBlob, "
       "but input 4 of ZelvarSpline takes a property set"},
      {"a blob no spline operator writes", Quoted(SceneFile("unwritten.json", unwritten)), 0,
       "warning: vertebrae (vertebra 0) ApplyZelvarVertebra: argument 3 \"rig.SplineBlob\" names "
       "a blob that holds no bytes and that no ZelvarSpline operator writes: the vertebra is never "
       "placed (\"NOT LINKED!\" every frame) (the same in 1 more commands)"},
      {"two vertebra operators on one vertebra",
       Quoted(SceneFile("twovertebrae.json", Replace(kRig, R"("commands": [)",
                                                     "\"commands\": [" + vertebraCommand + ","))),
       0,
       "warning: vertebrae (vertebra 0) ApplyZelvarVertebra: argument 0 "
       "\"vertebra0.kine.global\" is also the output of commands[0] ApplyZelvarVertebra "
       "(ZelvarVertebra1): each evaluation keeps only the result of the operator evaluated last"},
      {"two spline operators on one blob",
       Quoted(SceneFile("twosplines.json", Replace(kRig, R"("commands": [)",
                                                   "\"commands\": [" + splineCommand + ","))),
       0,
       "warning: commands[1] ApplyZelvarSpline: argument 0 \"rig.SplineBlob\" is also the output "
       "of commands[0] ApplyZelvarSpline (ZelvarSpline1)"},
  };
  for (const Case& c : cases) {
    ExpectCase(c);
  }
}

}  // namespace
