#include "runner/scene/scene_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner/scene/json_positions.h"
#include "runner/scene/nearest_name.h"
#include "runner/scene/setting_kinds.h"
#include "runner/scene/vertebra_chain.h"

namespace runner {
namespace {

using nlohmann::json;

// Raised inside the reader only; ReadSceneText turns it into an error line.
struct SceneFileError {
  std::string place;  // named in the message
  std::string message;
  // What the line and column point at: the value at this place, or the key that leads to it.
  std::string located;
  bool atKey = false;
};

[[noreturn]] void Fail(const std::string& place, std::string message) {
  throw SceneFileError{place, std::move(message), place, false};
}

// A fault of the key `keyPlace` names (its last member), told as a fault at `place`.
[[noreturn]] void FailAtKey(const std::string& place, const std::string& keyPlace,
                            std::string message) {
  throw SceneFileError{place, std::move(message), keyPlace, true};
}

std::string Member(const std::string& place, const std::string& key) {
  return place.empty() ? key : place + "." + key;
}

std::string Element(const std::string& place, std::size_t index) {
  return place + "[" + std::to_string(index) + "]";
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// What a JSON value is, for "expected ..., got ..." messages.
std::string KindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    default:
      return "a value of another kind";
  }
}

[[noreturn]] void FailType(const std::string& place, const std::string& expected, const json& got) {
  Fail(place, "expected " + expected + ", got " + KindOf(got));
}

// Requires `value` to be an object whose keys are all among `known`.
void CheckKeys(const json& value, const std::string& place,
               std::initializer_list<const char*> known, const std::string& expected) {
  if (!value.is_object()) {
    FailType(place, expected, value);
  }
  for (const auto& entry : value.items()) {
    bool isKnown = false;
    for (const char* key : known) {
      isKnown = isKnown || entry.key() == key;
    }
    if (!isKnown) {
      std::string list;
      for (const char* key : known) {
        list += (list.empty() ? "" : ", ") + std::string(key);
      }
      const std::string nearest = NearestName(entry.key(), {known.begin(), known.end()});
      FailAtKey(place, Member(place == "scene" ? "" : place, entry.key()),
                "unknown key " + Quoted(entry.key()) +
                    (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?") +
                    " (known keys: " + list + ")");
    }
  }
}

const json* Find(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const json& Require(const json& object, const char* key, const std::string& place) {
  const json* value = Find(object, key);
  if (value == nullptr) {
    Fail(place, "missing key " + Quoted(key));
  }
  return *value;
}

double ReadNumber(const json& value, const std::string& place) {
  if (!value.is_number()) {
    FailType(place, "a number", value);
  }
  const double number = value.get<double>();
  if (!std::isfinite(number)) {
    Fail(place, "expected a finite number");
  }
  return number;
}

int ReadInteger(const json& value, const std::string& place, std::int64_t lowest,
                std::int64_t highest) {
  const std::string range =
      "an integer from " + std::to_string(lowest) + " to " + std::to_string(highest);
  if (value.is_number_unsigned()) {
    // The parser reads every integer from 0 up as unsigned: both ends apply here as well.
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(highest) ||
        (lowest > 0 && number < static_cast<std::uint64_t>(lowest))) {
      Fail(place, "expected " + range);
    }
    return static_cast<int>(number);
  }
  if (!value.is_number_integer()) {
    FailType(place, range, value);
  }
  const auto number = value.get<std::int64_t>();
  if (number < lowest || number > highest) {
    Fail(place, "expected " + range);
  }
  return static_cast<int>(number);
}

bool ReadBool(const json& value, const std::string& place) {
  if (!value.is_boolean()) {
    FailType(place, "true or false", value);
  }
  return value.get<bool>();
}

std::string ReadString(const json& value, const std::string& place) {
  if (!value.is_string()) {
    FailType(place, "a string", value);
  }
  return value.get<std::string>();
}

// A name of the host's dotted naming: not empty and without a dot.
std::string ReadName(const json& value, const std::string& place) {
  std::string name = ReadString(value, place);
  if (name.empty() || name.find('.') != std::string::npos) {
    Fail(place, "a name must not be empty nor hold a dot, got " + Quoted(name));
  }
  return name;
}

const json& ReadArray(const json& value, const std::string& place, const std::string& expected) {
  if (!value.is_array()) {
    FailType(place, expected, value);
  }
  return value;
}

// Reads a string naming one of `choices`; `what` names the kind of choice in the error.
template <typename Choice>
Choice ReadChoice(const json& value, const std::string& place, const char* what,
                  std::initializer_list<std::pair<const char*, Choice>> choices) {
  const std::string name = ReadString(value, place);
  std::string known;
  std::vector<std::string> names;
  for (const auto& [choiceName, choice] : choices) {
    if (name == choiceName) {
      return choice;
    }
    known += (known.empty() ? "" : ", ") + std::string(choiceName);
    names.emplace_back(choiceName);
  }
  const std::string nearest = NearestName(name, names);
  Fail(place, "unknown " + std::string(what) + " " + Quoted(name) +
                  (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?") +
                  " (known: " + known + ")");
}

KeyInterpolation ReadInterpolation(const json& value, const std::string& place) {
  return ReadChoice<KeyInterpolation>(value, place, "interpolation",
                                      {{"constant", KeyInterpolation::kConstant},
                                       {"linear", KeyInterpolation::kLinear},
                                       {"cubic", KeyInterpolation::kCubic}});
}

// Reads `[[frame, value], ...]`, frames strictly increasing; `readValue` reads one value.
template <typename ReadValue>
void ReadKeyList(const json& value, const std::string& place, const char* abscissa,
                 ReadValue readValue) {
  const std::string expected = std::string("an array of [") + abscissa + ", value] keys";
  ReadArray(value, place, expected);
  if (value.empty()) {
    Fail(place, "expected at least one key");
  }
  double previous = 0.0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string keyPlace = Element(place, i);
    const json& key = value[i];
    if (!key.is_array() || key.size() != 2) {
      Fail(keyPlace,
           std::string("expected a key [") + abscissa + ", value], got " +
               (key.is_array() ? "an array of " + std::to_string(key.size()) : KindOf(key)));
    }
    const double at = ReadNumber(key[0], Element(keyPlace, 0));
    if (i > 0 && !(at > previous)) {
      Fail(keyPlace, std::string("keys must be in strictly increasing ") + abscissa + " order");
    }
    previous = at;
    readValue(at, key[1], Element(keyPlace, 1));
  }
}

constexpr const char* kAnimatedNumberKind = "a number or {\"keys\": [[frame, value], ...]}";

AnimatedNumber ReadAnimatedNumber(const json& value, const std::string& place) {
  AnimatedNumber number;
  if (value.is_number()) {
    number.constant = ReadNumber(value, place);
    return number;
  }
  CheckKeys(value, place, {"keys", "interpolation"}, kAnimatedNumberKind);
  if (const json* interpolation = Find(value, "interpolation")) {
    number.interpolation = ReadInterpolation(*interpolation, Member(place, "interpolation"));
  }
  ReadKeyList(Require(value, "keys", place), Member(place, "keys"), "frame",
              [&](double frame, const json& keyValue, const std::string& keyPlace) {
                number.keys.push_back({frame, ReadNumber(keyValue, keyPlace)});
              });
  number.constant = number.keys.front().value;
  return number;
}

// Reads N animated components: `[a, b, c]`, each a number or keyed, or keys of whole vectors,
// `{"keys": [[frame, [x, y, z]], ...]}`.
template <std::size_t N>
std::array<AnimatedNumber, N> ReadAnimatedVector(const json& value, const std::string& place) {
  const std::string expected = "an array of " + std::to_string(N) +
                               " numbers or {\"keys\": [[frame, [" +
                               (N == 3 ? "x, y, z" : "x, y, z, w") + "]], ...]}";
  std::array<AnimatedNumber, N> vector;
  if (value.is_array()) {
    if (value.size() != N) {
      Fail(place,
           "expected " + std::to_string(N) + " components, got " + std::to_string(value.size()));
    }
    for (std::size_t c = 0; c < N; ++c) {
      vector[c] = ReadAnimatedNumber(value[c], Element(place, c));
    }
    return vector;
  }
  CheckKeys(value, place, {"keys", "interpolation"}, expected);
  KeyInterpolation interpolation = KeyInterpolation::kLinear;
  if (const json* given = Find(value, "interpolation")) {
    interpolation = ReadInterpolation(*given, Member(place, "interpolation"));
  }
  ReadKeyList(Require(value, "keys", place), Member(place, "keys"), "frame",
              [&](double frame, const json& keyValue, const std::string& keyPlace) {
                if (!keyValue.is_array() || keyValue.size() != N) {
                  FailType(keyPlace, "an array of " + std::to_string(N) + " numbers", keyValue);
                }
                for (std::size_t c = 0; c < N; ++c) {
                  vector[c].keys.push_back({frame, ReadNumber(keyValue[c], Element(keyPlace, c))});
                }
              });
  for (auto& component : vector) {
    component.interpolation = interpolation;
    component.constant = component.keys.front().value;
  }
  return vector;
}

// Every quaternion the file writes out whole (four numbers, or a key of whole quaternions) must
// have a direction: [0, 0, 0, 0] cannot be normalised into a rotation. Other numbers are already
// read as finite; blends of keys are checked frame by frame when the scene runs.
void CheckQuaternionsHaveADirection(const json& value, const std::string& place) {
  auto check = [](const json& components, const std::string& at) {
    if (!components.is_array() ||
        std::any_of(components.begin(), components.end(),
                    [](const json& c) { return !c.is_number() || c.get<double>() != 0.0; })) {
      return;
    }
    Fail(at,
         "the quaternion [0, 0, 0, 0] cannot be normalised into a rotation; give one with a "
         "component other than 0 (the identity is [0, 0, 0, 1])");
  };
  if (value.is_array()) {
    check(value, place);
    return;
  }
  const json& keys = value.at("keys");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    check(keys[i][1], Element(Element(Member(place, "keys"), i), 1));
  }
}

void ReadTransform(const json& object, const std::string& place, TransformDescription& transform) {
  if (const json* value = Find(object, "translation")) {
    transform.translation = ReadAnimatedVector<3>(*value, Member(place, "translation"));
  }
  const json* rotation = Find(object, "rotation");
  const json* quaternion = Find(object, "quaternion");
  if (rotation != nullptr && quaternion != nullptr) {
    Fail(place, "give either \"rotation\" (Euler degrees) or \"quaternion\", not both");
  }
  if (rotation != nullptr) {
    transform.rotationDegrees = ReadAnimatedVector<3>(*rotation, Member(place, "rotation"));
  }
  if (quaternion != nullptr) {
    transform.rotationIsQuaternion = true;
    transform.quaternion = ReadAnimatedVector<4>(*quaternion, Member(place, "quaternion"));
    CheckQuaternionsHaveADirection(*quaternion, Member(place, "quaternion"));
  }
  if (const json* value = Find(object, "scaling")) {
    transform.scaling = ReadAnimatedVector<3>(*value, Member(place, "scaling"));
  }
}

ObjectDescription ReadObject(const json& value, const std::string& place) {
  CheckKeys(value, place, {"name", "translation", "rotation", "quaternion", "scaling"},
            "an object {\"name\": ..., \"translation\": ..., ...}");
  ObjectDescription object;
  object.place = place;
  object.name = ReadName(Require(value, "name", place), Member(place, "name"));
  ReadTransform(value, place, object.transform);
  return object;
}

std::vector<double> ReadNumberList(const json& value, const std::string& place) {
  ReadArray(value, place, "an array of numbers");
  std::vector<double> numbers;
  for (std::size_t i = 0; i < value.size(); ++i) {
    numbers.push_back(ReadNumber(value[i], Element(place, i)));
  }
  return numbers;
}

CurveDescription ReadCurve(const json& value, const std::string& place) {
  CheckKeys(value, place,
            {"name", "degree", "points", "weights", "knots", "translation", "rotation",
             "quaternion", "scaling"},
            "an object {\"name\": ..., \"degree\": ..., \"points\": ...}");
  CurveDescription curve;
  curve.place = place;
  curve.name = ReadName(Require(value, "name", place), Member(place, "name"));
  if (const json* degree = Find(value, "degree")) {
    curve.degree = ReadInteger(*degree, Member(place, "degree"), 1, kMaxCurveDegree);
  }
  const std::string pointsPlace = Member(place, "points");
  const json& points = ReadArray(Require(value, "points", place), pointsPlace,
                                 "an array of control points [x, y, z]");
  for (std::size_t i = 0; i < points.size(); ++i) {
    curve.points.push_back(ReadAnimatedVector<3>(points[i], Element(pointsPlace, i)));
  }
  if (curve.points.size() < static_cast<std::size_t>(curve.degree) + 1) {
    Fail(pointsPlace, "a curve of degree " + std::to_string(curve.degree) + " needs at least " +
                          std::to_string(curve.degree + 1) + " control points, got " +
                          std::to_string(curve.points.size()));
  }
  if (const json* weights = Find(value, "weights")) {
    curve.weights = ReadNumberList(*weights, Member(place, "weights"));
    if (curve.weights.size() != curve.points.size()) {
      Fail(Member(place, "weights"), "expected one weight per control point (" +
                                         std::to_string(curve.points.size()) + "), got " +
                                         std::to_string(curve.weights.size()));
    }
  }
  if (const json* knots = Find(value, "knots")) {
    curve.knots = ReadNumberList(*knots, Member(place, "knots"));
    const std::size_t expected = curve.points.size() + static_cast<std::size_t>(curve.degree) + 1;
    if (curve.knots.size() != expected) {
      Fail(Member(place, "knots"),
           "expected control points + degree + 1 = " + std::to_string(expected) + " knots, got " +
               std::to_string(curve.knots.size()));
    }
  }
  ReadTransform(value, place, curve.transform);
  return curve;
}

ParameterType ReadParameterType(const json& value, const std::string& place) {
  return ReadChoice<ParameterType>(value, place, "type",
                                   {{"bool", ParameterType::kBool},
                                    {"int", ParameterType::kInt},
                                    {"double", ParameterType::kDouble},
                                    {"text", ParameterType::kText}});
}

// Reads one value as the given type; a bool is kept as 0 or 1.
double ReadTypedNumber(ParameterType type, const json& value, const std::string& place) {
  switch (type) {
    case ParameterType::kBool:
      return ReadBool(value, place) ? 1.0 : 0.0;
    case ParameterType::kInt:
      return ReadInteger(value, place, INT32_MIN, INT32_MAX);
    default:
      return ReadNumber(value, place);
  }
}

// The type a plain JSON value stands for: true/false a bool, an integer an int, any other
// number a double, a string text.
ParameterType TypeOfPlainValue(const json& value, const std::string& place) {
  if (value.is_boolean()) {
    return ParameterType::kBool;
  }
  if (value.is_number_integer()) {
    return ParameterType::kInt;
  }
  if (value.is_number()) {
    return ParameterType::kDouble;
  }
  if (value.is_string()) {
    return ParameterType::kText;
  }
  FailType(place,
           "true/false, a number, a string, {\"type\": ..., \"value\": ...}, {\"keys\": ...} or "
           "{\"fcurve\": ...}",
           value);
}

FunctionCurveDescription ReadFunctionCurve(const json& value, const std::string& place) {
  FunctionCurveDescription curve;
  const json* keys = &value;
  std::string keysPlace = place;
  if (!value.is_array()) {
    CheckKeys(value, place, {"keys", "interpolation"},
              "an array of [percentage, value] keys or {\"keys\": ..., \"interpolation\": ...}");
    if (const json* interpolation = Find(value, "interpolation")) {
      curve.interpolation = ReadInterpolation(*interpolation, Member(place, "interpolation"));
    }
    keys = &Require(value, "keys", place);
    keysPlace = Member(place, "keys");
  }
  ReadKeyList(*keys, keysPlace, "percentage",
              [&](double at, const json& keyValue, const std::string& keyPlace) {
                curve.keys.push_back({at, ReadNumber(keyValue, keyPlace)});
              });
  return curve;
}

ParameterValue ReadParameterValue(const json& value, const std::string& place,
                                  bool allowFunctionCurve) {
  ParameterValue parameter;
  if (!value.is_object()) {
    parameter.type = TypeOfPlainValue(value, place);
    if (parameter.type == ParameterType::kText) {
      parameter.text = value.get<std::string>();
    } else {
      parameter.number.constant = ReadTypedNumber(parameter.type, value, place);
    }
    return parameter;
  }
  // Every key of the three forms first, so that a misspelt one is suggested from all of them.
  CheckKeys(value, place, {"type", "value", "keys", "interpolation", "fcurve"},
            "{\"type\": ..., \"value\": ...}, {\"keys\": ...} or {\"fcurve\": ...}");
  if (const json* fcurve = Find(value, "fcurve")) {
    CheckKeys(value, place, {"fcurve"}, "{\"fcurve\": ...}");
    if (!allowFunctionCurve) {
      Fail(place, "an operator parameter takes a plain or keyed value, not a function curve");
    }
    parameter.type = ParameterType::kFunctionCurve;
    parameter.functionCurve = ReadFunctionCurve(*fcurve, Member(place, "fcurve"));
    return parameter;
  }
  if (const json* keys = Find(value, "keys")) {
    CheckKeys(value, place, {"type", "keys", "interpolation"}, "{\"keys\": ...}");
    const std::string keysPlace = Member(place, "keys");
    if (const json* type = Find(value, "type")) {
      parameter.type = ReadParameterType(*type, Member(place, "type"));
      if (parameter.type == ParameterType::kText) {
        Fail(Member(place, "type"), "text cannot be keyed");
      }
    } else {
      // Without a type the keys' values decide: booleans, integers, or (any other) numbers.
      const json& first = ReadArray(*keys, keysPlace, "an array of [frame, value] keys");
      parameter.type = ParameterType::kInt;
      for (const json& key : first) {
        const json* keyValue = key.is_array() && key.size() == 2 ? &key[1] : nullptr;
        if (keyValue != nullptr && keyValue->is_boolean()) {
          parameter.type = ParameterType::kBool;
          break;
        }
        if (keyValue != nullptr && keyValue->is_number_float()) {
          parameter.type = ParameterType::kDouble;
        }
      }
    }
    // Booleans can only step, so theirs is constant unless given, and only "constant" may be
    // given: a "linear" or "cubic" would be asked for and not done (a choice over taking it).
    parameter.number.interpolation = parameter.type == ParameterType::kBool
                                         ? KeyInterpolation::kConstant
                                         : KeyInterpolation::kLinear;
    if (const json* interpolation = Find(value, "interpolation")) {
      const std::string interpolationPlace = Member(place, "interpolation");
      parameter.number.interpolation = ReadInterpolation(*interpolation, interpolationPlace);
      if (parameter.type == ParameterType::kBool &&
          parameter.number.interpolation != KeyInterpolation::kConstant) {
        Fail(interpolationPlace,
             "keyed booleans step from key to key: give \"constant\" or no \"interpolation\"");
      }
    }
    ReadKeyList(*keys, keysPlace, "frame",
                [&](double frame, const json& keyValue, const std::string& keyPlace) {
                  parameter.number.keys.push_back(
                      {frame, ReadTypedNumber(parameter.type, keyValue, keyPlace)});
                });
    parameter.number.constant = parameter.number.keys.front().value;
    return parameter;
  }
  CheckKeys(value, place, {"type", "value"}, "{\"type\": ..., \"value\": ...}");
  parameter.type = ReadParameterType(Require(value, "type", place), Member(place, "type"));
  const json& given = Require(value, "value", place);
  if (parameter.type == ParameterType::kText) {
    parameter.text = ReadString(given, Member(place, "value"));
  } else {
    parameter.number.constant = ReadTypedNumber(parameter.type, given, Member(place, "value"));
  }
  return parameter;
}

std::vector<NamedParameter> ReadParameters(const json& value, const std::string& place,
                                           bool allowFunctionCurve) {
  if (!value.is_object()) {
    FailType(place, "an object of parameter names and values", value);
  }
  std::vector<NamedParameter> parameters;
  for (const auto& entry : value.items()) {
    const std::string parameterPlace = Member(place, entry.key());
    if (entry.key().empty() || entry.key().find('.') != std::string::npos) {
      FailAtKey(parameterPlace, parameterPlace,
                "a parameter name must not be empty nor hold a dot");
    }
    parameters.push_back({entry.key(),
                          ReadParameterValue(entry.value(), parameterPlace, allowFunctionCurve),
                          parameterPlace});
  }
  return parameters;
}

PropertySetDescription ReadPropertySet(const json& value, const std::string& place) {
  CheckKeys(value, place, {"owner", "name", "parameters"},
            "an object {\"owner\": ..., \"name\": ..., \"parameters\": {...}}");
  PropertySetDescription set;
  set.place = place;
  set.owner = ReadName(Require(value, "owner", place), Member(place, "owner"));
  set.name = ReadName(Require(value, "name", place), Member(place, "name"));
  if (const json* parameters = Find(value, "parameters")) {
    set.parameters = ReadParameters(*parameters, Member(place, "parameters"), true);
  }
  return set;
}

std::vector<unsigned char> ReadHexBytes(const json& value, const std::string& place) {
  const std::string text = ReadString(value, place);
  if (text.size() % 2 != 0) {
    Fail(place, "expected hexadecimal bytes (an even number of digits)");
  }
  auto digit = [&](char c) -> unsigned {
    if (c >= '0' && c <= '9') {
      return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
      return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
      return static_cast<unsigned>(c - 'A' + 10);
    }
    Fail(place, "expected hexadecimal bytes, found " + Quoted(std::string(1, c)));
  };
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(digit(text[i]) * 16 + digit(text[i + 1])));
  }
  return bytes;
}

BlobDescription ReadBlob(const json& value, const std::string& place) {
  CheckKeys(value, place, {"owner", "name", "bytes"}, "an object {\"owner\": ..., \"name\": ...}");
  BlobDescription blob;
  blob.place = place;
  blob.owner = ReadName(Require(value, "owner", place), Member(place, "owner"));
  blob.name = ReadName(Require(value, "name", place), Member(place, "name"));
  if (const json* bytes = Find(value, "bytes")) {
    blob.bytes = ReadHexBytes(*bytes, Member(place, "bytes"));
  }
  return blob;
}

CommandDescription ReadCommand(const json& value, const std::string& place) {
  CheckKeys(value, place, {"command", "arguments", "parameters"},
            "an object {\"command\": ..., \"arguments\": [...]}");
  CommandDescription command;
  command.place = place;
  command.name = ReadString(Require(value, "command", place), Member(place, "command"));
  if (command.name.empty()) {
    Fail(Member(place, "command"), "a command name must not be empty");
  }
  const std::string argumentsPlace = Member(place, "arguments");
  if (const json* arguments = Find(value, "arguments")) {
    ReadArray(*arguments, argumentsPlace, "an array of strings");
    for (std::size_t i = 0; i < arguments->size(); ++i) {
      command.arguments.push_back(ReadString((*arguments)[i], Element(argumentsPlace, i)));
    }
  }
  if (const json* parameters = Find(value, "parameters")) {
    command.operatorParameters = ReadParameters(*parameters, Member(place, "parameters"), false);
  }
  return command;
}

VertebraChainDescription ReadVertebraChain(const json& value, const std::string& place) {
  CheckKeys(value, place,
            {"count", "prefix", "curve", "blob", "properties", "placement", "from", "to"},
            "an object {\"count\": ..., \"curve\": ..., \"blob\": ..., \"properties\": ...}");
  VertebraChainDescription chain;
  chain.place = place;
  chain.count = ReadInteger(Require(value, "count", place), Member(place, "count"), 1,
                            kMaxVertebraeInShortForm);
  if (const json* prefix = Find(value, "prefix")) {
    chain.prefix = ReadName(*prefix, Member(place, "prefix"));
  }
  chain.curve = ReadName(Require(value, "curve", place), Member(place, "curve"));
  chain.blob = ReadString(Require(value, "blob", place), Member(place, "blob"));
  chain.properties = ReadString(Require(value, "properties", place), Member(place, "properties"));
  if (const json* placement = Find(value, "placement")) {
    chain.placement = ReadChoice<VertebraPlacement>(
        *placement, Member(place, "placement"), "placement",
        {{"id", VertebraPlacement::kById}, {"percentage", VertebraPlacement::kByPercentage}});
  }
  const bool byPercentage = chain.placement == VertebraPlacement::kByPercentage;
  for (const char* key : {"from", "to"}) {
    if (const json* given = Find(value, key)) {
      if (!byPercentage) {
        Fail(Member(place, key), "only a chain placed by \"percentage\" takes \"from\" and \"to\"");
      }
      (std::string(key) == "from" ? chain.fromPercentage : chain.toPercentage) =
          ReadNumber(*given, Member(place, key));
    }
  }
  return chain;
}

FrameRange ReadFrames(const json& value, const std::string& place) {
  FrameRange frames;
  if (value.is_number()) {
    frames.first = frames.last = ReadInteger(value, place, -1000000, 1000000);
    return frames;
  }
  CheckKeys(value, place, {"first", "last"}, "a frame number or {\"first\": ..., \"last\": ...}");
  frames.first =
      ReadInteger(Require(value, "first", place), Member(place, "first"), -1000000, 1000000);
  frames.last =
      ReadInteger(Require(value, "last", place), Member(place, "last"), -1000000, 1000000);
  if (frames.last < frames.first) {
    Fail(place, "the last frame comes before the first");
  }
  if (frames.last - frames.first >= kMaxFramesInRange) {
    Fail(place, "at most " + std::to_string(kMaxFramesInRange) + " frames");
  }
  return frames;
}

template <typename ReadOne>
void ReadList(const json& document, const char* key, ReadOne readOne) {
  if (const json* list = Find(document, key)) {
    ReadArray(*list, key, "an array");
    for (std::size_t i = 0; i < list->size(); ++i) {
      readOne((*list)[i], Element(key, i));
    }
  }
}

// Names must be unique where the host's naming needs them to be, and what a record refers to by
// name (an owner, a chain's curve) must exist.
void CheckNames(const SceneDescription& scene) {
  std::set<std::string> objectNames;
  std::set<std::string> curveNames;
  auto addObject = [&](const std::string& name, const std::string& place) {
    if (!objectNames.insert(name).second) {
      Fail(place, "an object named " + Quoted(name) + " already exists");
    }
  };
  for (const auto& curve : scene.curves) {
    addObject(curve.name, curve.place);
    curveNames.insert(curve.name);
  }
  for (const auto& object : scene.objects) {
    addObject(object.name, object.place);
  }
  std::set<std::pair<std::string, std::string>> childNames;
  auto addChild = [&](const std::string& owner, const std::string& name, const std::string& place) {
    if (objectNames.count(owner) == 0) {
      Fail(place, "the owner " + Quoted(owner) + " is not an object or curve of the scene");
    }
    if (name == "kine" || name == "crvlist") {
      Fail(place, Quoted(name) + " is the host's own name for an object's part");
    }
    if (!childNames.insert({owner, name}).second) {
      Fail(place, Quoted(owner + "." + name) + " already exists");
    }
  };
  for (const auto& set : scene.propertySets) {
    addChild(set.owner, set.name, set.place);
  }
  for (const auto& blob : scene.blobs) {
    addChild(blob.owner, blob.name, blob.place);
  }
}

SceneDescription ReadDocument(const json& document) {
  CheckKeys(document, "scene",
            {"$schema", "description", "frames", "objects", "curves", "properties", "blobs",
             "commands", "vertebrae"},
            "a JSON object at the top of the file");
  SceneDescription scene;
  // The schema an editor checks the file with; the reader has its own rules.
  if (const json* schema = Find(document, "$schema")) {
    ReadString(*schema, "$schema");
  }
  if (const json* description = Find(document, "description")) {
    scene.description = ReadString(*description, "description");
  }
  if (const json* frames = Find(document, "frames")) {
    scene.frames = ReadFrames(*frames, "frames");
  }
  ReadList(document, "objects", [&](const json& value, const std::string& place) {
    scene.objects.push_back(ReadObject(value, place));
  });
  ReadList(document, "curves", [&](const json& value, const std::string& place) {
    scene.curves.push_back(ReadCurve(value, place));
  });
  ReadList(document, "properties", [&](const json& value, const std::string& place) {
    scene.propertySets.push_back(ReadPropertySet(value, place));
  });
  ReadList(document, "blobs", [&](const json& value, const std::string& place) {
    scene.blobs.push_back(ReadBlob(value, place));
  });
  ReadList(document, "commands", [&](const json& value, const std::string& place) {
    scene.commands.push_back(ReadCommand(value, place));
  });
  if (const json* chains = Find(document, "vertebrae")) {
    std::vector<VertebraChainDescription> read;
    if (chains->is_array()) {
      for (std::size_t i = 0; i < chains->size(); ++i) {
        read.push_back(ReadVertebraChain((*chains)[i], Element("vertebrae", i)));
      }
    } else {
      read.push_back(ReadVertebraChain(*chains, "vertebrae"));
    }
    std::size_t total = 0;
    for (const auto& chain : read) {
      total += static_cast<std::size_t>(chain.count);
      if (total > static_cast<std::size_t>(kMaxVertebraeInShortForm)) {
        Fail("vertebrae", "at most " + std::to_string(kMaxVertebraeInShortForm) +
                              " vertebrae in all short forms together");
      }
      bool curveKnown = false;
      for (const auto& curve : scene.curves) {
        curveKnown = curveKnown || curve.name == chain.curve;
      }
      if (!curveKnown) {
        Fail(Member(chain.place, "curve"), Quoted(chain.curve) + " is not a curve of the scene");
      }
      ExpandVertebraChain(chain, scene);
    }
  }
  CheckNames(scene);
  if (std::optional<SettingKindError> wrong = FitSettingKinds(scene)) {
    Fail(wrong->place, wrong->message);
  }
  return scene;
}

// The steps that a place of the messages above ("curves[0].points[2]", made by Member and
// Element; "vertebrae (vertebra 3)" for a record of a short form) names in the document, as far
// as they lead; `whole` tells whether they name it all.
JsonPath PathOfPlace(const json& document, const std::string& place, bool& whole) {
  JsonPath path;
  whole = true;
  if (place == "scene") {
    return path;
  }
  const json* node = &document;
  std::size_t at = 0;
  while (at < place.size()) {
    if (place[at] == '[' && node->is_array()) {
      const std::size_t close = place.find(']', at);
      std::size_t index = 0;
      bool digits = close != std::string::npos && close > at + 1;
      for (std::size_t i = at + 1; digits && i < close; ++i) {
        digits = place[i] >= '0' && place[i] <= '9' && index < node->size();
        index = index * 10 + static_cast<std::size_t>(place[i] - '0');
      }
      if (!digits || index >= node->size()) {
        break;
      }
      path.push_back({false, {}, index});
      node = &(*node)[index];
      at = close + 1;
      continue;
    }
    if (!node->is_object() || (at > 0 && place[at] != '.')) {
      break;
    }
    const std::size_t from = at > 0 ? at + 1 : 0;
    // The longest key the place goes on with: a (refused) parameter name may hold a dot.
    const std::string* best = nullptr;
    for (const auto& item : node->items()) {
      const std::string& key = item.key();
      const std::size_t after = from + key.size();
      if ((best == nullptr || key.size() > best->size()) &&
          place.compare(from, key.size(), key) == 0 &&
          (after == place.size() || place[after] == '.' || place[after] == '[' ||
           place[after] == ' ')) {
        best = &key;
      }
    }
    if (best == nullptr) {
      break;
    }
    path.push_back({true, *best, 0});
    node = &(*node)[*best];
    at = from + best->size();
  }
  whole = at >= place.size();
  return path;
}

// The reason in a parse error's message, without its tag and position.
std::string ParseErrorReason(const json::exception& error) {
  const std::string what = error.what();
  const std::size_t column = what.find(", column ");
  const std::size_t colon = what.find(": ", column == std::string::npos ? 0 : column);
  const std::size_t tag = what.find("] ");
  if (column != std::string::npos && colon != std::string::npos) {
    return what.substr(colon + 2);
  }
  return what.rfind("[json.exception.", 0) == 0 && tag != std::string::npos ? what.substr(tag + 2)
                                                                            : what;
}

// The error line: the origin, the line and column of `offset` when there is one, the place in
// the scene when there is one, and the message.
SceneReadResult ErrorAt(std::string_view text, const std::string& origin,
                        std::optional<std::size_t> offset, std::string place, std::string message) {
  SceneReadResult result;
  result.error = origin;
  if (offset) {
    const TextPosition position = PositionOfOffset(text, *offset);
    result.line = position.line;
    result.column = position.column;
    result.error += ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
  }
  result.error += ": " + (place.empty() ? "" : place + ": ") + message;
  result.place = std::move(place);
  result.message = std::move(message);
  return result;
}

}  // namespace

SceneReadResult ReadSceneText(std::string_view text, const std::string& origin,
                              ErrorPositions positions) {
  const bool located = positions == ErrorPositions::kGiven;
  auto fail = [&](auto findOffset, std::string place, std::string message) {
    return ErrorAt(text, origin, located ? findOffset() : std::nullopt, std::move(place),
                   std::move(message));
  };
  json document;
  // The parser keeps every open level in memory: a file of brackets alone would take gigabytes.
  struct TooDeep {};
  auto watchDepth = [&](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxJsonNesting) {
      throw TooDeep{};
    }
    return true;
  };
  try {
    document = json::parse(text.begin(), text.end(), watchDepth);
  } catch (const TooDeep&) {
    return fail(
        [&] { return FindTooDeep(text, kMaxJsonNesting); }, "",
        "malformed JSON: nested more than " + std::to_string(kMaxJsonNesting) + " levels deep");
  } catch (const json::parse_error& error) {
    // The parser's byte count is one past the last byte it read, the one it stopped at.
    const std::size_t stopped = error.byte > 0 ? error.byte - 1 : 0;
    return fail([&] { return std::optional<std::size_t>(stopped); }, "",
                "malformed JSON: " + ParseErrorReason(error));
  } catch (const json::exception& error) {
    // Other parser failures (a number beyond the double range) carry no position of their own.
    return fail([&] { return FindMalformed(text); }, "",
                "malformed JSON: " + ParseErrorReason(error));
  } catch (const std::exception& error) {
    return fail([] { return std::optional<std::size_t>(); }, "",
                std::string("malformed JSON: ") + error.what());
  }
  // nlohmann keeps the last of two equal keys silently; a rig must not lose a value that way.
  if (const std::optional<KeyAt> repeated = FindRepeatedKey(text)) {
    return fail([&] { return std::optional<std::size_t>(repeated->offset); }, "",
                "the key " + Quoted(repeated->key) +
                    " appears twice in one object; each key may be given once");
  }
  SceneReadResult result;
  try {
    result.scene = ReadDocument(document);
  } catch (const SceneFileError& error) {
    return fail(
        [&] {
          bool whole = false;
          const JsonPath path = PathOfPlace(document, error.located, whole);
          return FindValueOffset(text, path, error.atKey && whole);
        },
        error.place, error.message);
  } catch (const std::exception& error) {
    return fail([] { return std::optional<std::size_t>(); }, "", error.what());
  }
  return result;
}

namespace {

// A file that cannot be read as a whole: no place in it.
SceneReadResult FileError(const std::string& path, std::string message) {
  SceneReadResult result;
  result.message = std::move(message);
  result.error = path + ": " + result.message;
  return result;
}

// Reads the pieces `readPiece` gives (the bytes put in `piece`, 0 at the end, -1 on an error) up
// to the bound, so that a device or a pipe that never ends (/dev/zero) is refused instead of read
// until memory runs out, and then the scene they hold.
template <typename ReadPiece>
SceneReadResult ReadBounded(const std::string& path, ReadPiece readPiece) {
  std::string text;
  std::vector<char> piece(1 << 16);
  for (;;) {
    const std::ptrdiff_t got = readPiece(piece);
    if (got < 0) {
      return FileError(path, "cannot read the scene file");
    }
    if (got == 0) {
      break;
    }
    text.append(piece.data(), static_cast<std::size_t>(got));
    if (text.size() > kMaxSceneFileBytes) {
      return FileError(path, "the scene file is too large (more than " +
                                 std::to_string(kMaxSceneFileBytes >> 20) + " MiB)");
    }
  }
  return ReadSceneText(text, path);
}

}  // namespace

SceneReadResult ReadSceneFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    return FileError(path, "cannot read the scene file: it is a folder");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return FileError(path, "cannot open the scene file");
  }
  return ReadBounded(path, [&file](std::vector<char>& piece) -> std::ptrdiff_t {
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (file.gcount() > 0) {
      return static_cast<std::ptrdiff_t>(file.gcount());
    }
    return file.bad() ? -1 : 0;
  });
}

SceneReadResult ReadRegularSceneFile(const std::string& path) {
  // Opened without waiting (a pipe with no writer would hold the open for good), then read only if
  // what was opened is a regular file: the path may name something else by now.
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    return FileError(path, "cannot open the scene file");
  }
  struct stat status {};
  SceneReadResult result;
  if (::fstat(file, &status) != 0) {
    result = FileError(path, "cannot read the scene file");
  } else if (S_ISDIR(status.st_mode)) {
    result = FileError(path, "cannot read the scene file: it is a folder");
  } else if (!S_ISREG(status.st_mode)) {
    result = FileError(path,
                       "cannot read the scene file: it is not a regular file (a pipe or a "
                       "device)");
  } else {
    result = ReadBounded(path, [file](std::vector<char>& piece) -> std::ptrdiff_t {
      for (;;) {
        const ssize_t got = ::read(file, piece.data(), piece.size());
        if (got >= 0 || errno != EINTR) {
          return got;
        }
      }
    });
  }
  ::close(file);
  return result;
}

}  // namespace runner
