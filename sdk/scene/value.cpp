#include "sdk/scene/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace XSI {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The value as a double when it is numeric (booleans count as 0 and 1).
template <typename Variant>
std::optional<double> AsNumber(const Variant& value) {
  return std::visit(Overloaded{[](bool v) -> std::optional<double> { return v ? 1.0 : 0.0; },
                               [](int v) -> std::optional<double> { return v; },
                               [](float v) -> std::optional<double> { return v; },
                               [](double v) -> std::optional<double> { return v; },
                               [](const auto&) -> std::optional<double> { return std::nullopt; }},
                    value);
}

// Shortest text that reads back to the same number.
template <typename Number>
std::string ShortestText(Number number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

const CValueArray& EmptyArray() {
  static const CValueArray empty;
  return empty;
}

}  // namespace

CValue::CValue(bool value) : value_(value) {}
CValue::CValue(int value) : value_(value) {}
CValue::CValue(float value) : value_(value) {}
CValue::CValue(double value) : value_(value) {}
CValue::CValue(const char* value) : value_(CString(value)) {}
CValue::CValue(const CString& value) : value_(value) {}
CValue::CValue(const CValueArray& value) : value_(std::make_shared<const CValueArray>(value)) {}

CValue::DataType CValue::GetType() const {
  static constexpr DataType kTypes[] = {siEmpty,  siBool,   siInt4, siFloat,
                                        siDouble, siString, siRef,  siArray};
  return kTypes[value_.index()];
}

bool CValue::ConvertToBool() const {
  const std::optional<double> number = AsNumber(value_);
  return number.has_value() && *number != 0.0;
}

// Doubles go to int by truncation towards zero; beyond the int range they saturate and not a
// number gives 0, instead of the undefined conversion.
int CValue::ConvertToInt() const {
  const std::optional<double> number = AsNumber(value_);
  if (!number.has_value() || std::isnan(*number)) {
    return 0;
  }
  if (*number >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (*number <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(*number);
}

// An int reaches float through double exactly, so it is rounded once, as by a direct conversion.
float CValue::ConvertToFloat() const {
  const std::optional<double> number = AsNumber(value_);
  return number.has_value() ? static_cast<float>(*number) : 0.0f;
}

double CValue::ConvertToDouble() const {
  return AsNumber(value_).value_or(0.0);
}

CString CValue::GetAsText() const {
  return std::visit(
      Overloaded{[](std::monostate) { return CString(); },
                 [](bool v) { return CString(v ? "true" : "false"); },
                 [](int v) { return CString(std::to_string(v)); },
                 [](float v) { return CString(ShortestText(v)); },
                 [](double v) { return CString(ShortestText(v)); },
                 [](const CString& v) { return v; }, [](const CRef& v) { return v.GetAsText(); },
                 [](const std::shared_ptr<const CValueArray>&) { return CString(); }},
      value_);
}

const CValueArray& CValue::GetArray() const {
  const auto* array = std::get_if<std::shared_ptr<const CValueArray>>(&value_);
  return array != nullptr ? **array : EmptyArray();
}

bool CValue::operator==(const CValue& other) const {
  if (value_.index() != other.value_.index()) {
    return false;
  }
  if (GetType() == siArray) {
    return GetArray().Values() == other.GetArray().Values();
  }
  return value_ == other.value_;
}

const CValue& CValueArray::operator[](int index) const {
  static const CValue empty;
  if (index < 0 || index >= GetCount()) {
    return empty;
  }
  return values_[static_cast<std::size_t>(index)];
}

}  // namespace XSI
