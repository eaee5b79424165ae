/*
 * Handles the parts of the variant that need more than a byte copy: text and arrays living in raw
 * storage, and the conversions, text form and comparison that depend on the tag. The tag decides
 * which object the bytes are read and destroyed as, so the two must change together. Conversions
 * between numeric types meet in one helper that widens to double, and each caller narrows the
 * result. Lookups that find nothing return a reference to a static empty object.
 */
#include "sdk/scene/value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace XSI {
namespace {

// Shortest text that reads back to the same number.
template <typename Number>
std::string ShortestText(Number number) {
  // The longest shortest-form double takes 24 characters, as in -2.2250738585072014e-308, so
  // to_chars can't run out of room. It writes no terminator; result.ptr marks the end. Keeping
  // Number as float matters: 0.1f gives "0.1", but widened to double it would give
  // "0.10000000149011612".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

const CValueArray& EmptyArray() {
  static const CValueArray empty;
  return empty;
}

}  // namespace

CValue::CValue(const char* value) : tag_(Tag::kString) {
  Emplace<CString>(CString(value));
}
CValue::CValue(const CString& value) : tag_(Tag::kString) {
  Emplace<CString>(value);
}
CValue::CValue(const CValueArray& value) : tag_(Tag::kArray) {
  // The array is copied once here; later copies of this value only share the pointer.
  Emplace<SharedArray>(std::make_shared<const CValueArray>(value));
}

// Expects `other` to hold text or an array, and this value's bytes to hold no live object, since
// Emplace constructs over them without destroying anything. The caller sets tag_.
void CValue::CopyHeld(const CValue& other) {
  if (other.tag_ == Tag::kString) {
    Emplace<CString>(other.As<CString>());
  } else {
    Emplace<SharedArray>(other.As<SharedArray>());
  }
}

void CValue::MoveHeld(CValue& other) noexcept {
  if (other.tag_ == Tag::kString) {
    Emplace<CString>(std::move(other.As<CString>()));
  } else {
    Emplace<SharedArray>(std::move(other.As<SharedArray>()));
  }
}

void CValue::DestroyHeld() noexcept {
  if (tag_ == Tag::kString) {
    As<CString>().~CString();
  } else if (tag_ == Tag::kArray) {
    As<SharedArray>().~SharedArray();
  }
  // Marks the bytes as dead, so that the destructor doesn't destroy the same object again.
  tag_ = Tag::kEmpty;
}

void CValue::Assign(const CValue& other) {
  // Copying first leaves this value intact if an allocation throws, and keeps `other` readable
  // when it is an element of the array this value is about to release.
  CValue copy(other);
  *this = std::move(copy);
}

void CValue::Assign(CValue&& other) noexcept {
  // The old object must go while tag_ still names its type; after the next assignment the wrong
  // destructor would be chosen.
  if (!IsPlain(tag_)) {
    DestroyHeld();
  }
  tag_ = other.tag_;
  if (IsPlain(tag_)) {
    std::memcpy(bytes_, other.bytes_, kPlainBytes);
  } else {
    MoveHeld(other);
  }
}

CValue::DataType CValue::GetType() const {
  // Indexed by Tag, so the order must follow that enum: kInt is 2 and finds siInt4.
  static constexpr DataType kTypes[] = {siEmpty,  siBool, siInt4,   siFloat,
                                        siDouble, siRef,  siString, siArray};
  return kTypes[static_cast<int>(tag_)];
}

namespace {

// The value as a double when it is numeric (booleans count as 0 and 1); `numeric` says whether.
template <typename Value>
double AsNumber(const Value& value, bool& numeric) {
  numeric = true;
  switch (value.GetType()) {
    case CValue::siBool:
      // Each cast asks for the type actually held, which the operator returns inline; any other
      // cast would come back here through ConvertTo... and recurse.
      return static_cast<bool>(value) ? 1.0 : 0.0;
    case CValue::siInt4:
      return static_cast<int>(value);
    case CValue::siFloat:
      return static_cast<float>(value);
    case CValue::siDouble:
      return static_cast<double>(value);
    default:
      numeric = false;
      return 0.0;
  }
}

}  // namespace

bool CValue::ConvertToBool() const {
  bool numeric = false;
  const double number = AsNumber(*this, numeric);
  // A NaN differs from 0.0 and so converts to true.
  return numeric && number != 0.0;
}

// Doubles go to int by truncation towards zero; beyond the int range they saturate and not a
// number gives 0, instead of the undefined conversion.
int CValue::ConvertToInt() const {
  bool numeric = false;
  const double number = AsNumber(*this, numeric);
  if (!numeric || std::isnan(number)) {
    return 0;
  }
  // Both int limits are exact as doubles, so these tests leave only values that the cast can hold:
  // 3e9 stops here at 2147483647, while -2.9 reaches the cast and gives -2.
  if (number >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (number <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(number);
}

// An int reaches float through double exactly, so it is rounded once, as by a direct conversion.
float CValue::ConvertToFloat() const {
  bool numeric = false;
  const double number = AsNumber(*this, numeric);
  return numeric ? static_cast<float>(number) : 0.0f;
}

double CValue::ConvertToDouble() const {
  bool numeric = false;
  return AsNumber(*this, numeric);
}

CString CValue::GetAsText() const {
  switch (tag_) {
    case Tag::kEmpty:
      return CString();
    case Tag::kBool:
      return CString(As<bool>() ? "true" : "false");
    case Tag::kInt:
      return CString(std::to_string(As<int>()));
    case Tag::kFloat:
      return CString(ShortestText(As<float>()));
    case Tag::kDouble:
      return CString(ShortestText(As<double>()));
    case Tag::kString:
      return As<CString>();
    case Tag::kRef:
      return As<CRef>().GetAsText();
    case Tag::kArray:
      return CString();
  }
  return CString();
}

const CValueArray& CValue::GetArray() const {
  return tag_ == Tag::kArray ? *As<SharedArray>() : EmptyArray();
}

bool CValue::operator==(const CValue& other) const {
  // Comparing tags first lets each case read both sides as one type. Array elements come back
  // through this operator, so nested arrays compare in depth, and a NaN makes its value unequal
  // even to itself.
  if (tag_ != other.tag_) {
    return false;
  }
  switch (tag_) {
    case Tag::kEmpty:
      return true;
    case Tag::kBool:
      return As<bool>() == other.As<bool>();
    case Tag::kInt:
      return As<int>() == other.As<int>();
    case Tag::kFloat:
      return As<float>() == other.As<float>();
    case Tag::kDouble:
      return As<double>() == other.As<double>();
    case Tag::kString:
      return As<CString>() == other.As<CString>();
    case Tag::kRef:
      return As<CRef>() == other.As<CRef>();
    case Tag::kArray:
      return GetArray().Values() == other.GetArray().Values();
  }
  return false;
}

const CValue& CValueArray::operator[](int index) const {
  static const CValue empty;
  if (index < 0 || index >= GetCount()) {
    return empty;
  }
  return values_[static_cast<std::size_t>(index)];
}

}  // namespace XSI
