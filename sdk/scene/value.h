#pragma once
// The host's variant value: what parameters, attributes, ports and arguments carry.
#include <memory>
#include <variant>
#include <vector>

#include "sdk/scene/ref.h"
#include "sdk/scene/string.h"

namespace XSI {

class CValueArray;

// A value of one of the host's types. Numeric values convert into each other; text, references
// and arrays convert only to themselves (any other conversion gives the type's zero value).
class CValue {
 public:
  // Type codes. Callers that hand a code to the host (parameter definitions) write the number.
  enum DataType {
    siEmpty = 0,
    siInt2 = 2,
    siInt4 = 3,
    siFloat = 4,
    siDouble = 5,
    siString = 8,
    siBool = 11,
    siRef = 13,
    siArray = 8204,
  };

  CValue() = default;
  CValue(bool value);                           // NOLINT: the host's values convert implicitly.
  CValue(int value);                            // NOLINT
  CValue(float value);                          // NOLINT
  CValue(double value);                         // NOLINT
  CValue(const char* value);                    // NOLINT
  CValue(const CString& value);                 // NOLINT
  CValue(const CRef& value) : value_(value) {}  // NOLINT
  CValue(const CValueArray& value);             // NOLINT

  // The type code of the value held; a default-made value is siEmpty.
  DataType GetType() const;
  bool IsEmpty() const { return GetType() == siEmpty; }

  // A value read as its own type is returned inline; other conversions take the general path.
  operator bool() const {  // NOLINT
    const bool* exact = std::get_if<bool>(&value_);
    return exact != nullptr ? *exact : ConvertToBool();
  }
  operator int() const {  // NOLINT
    const int* exact = std::get_if<int>(&value_);
    return exact != nullptr ? *exact : ConvertToInt();
  }
  operator float() const {  // NOLINT
    const float* exact = std::get_if<float>(&value_);
    return exact != nullptr ? *exact : ConvertToFloat();
  }
  operator double() const {  // NOLINT
    const double* exact = std::get_if<double>(&value_);
    return exact != nullptr ? *exact : ConvertToDouble();
  }
  operator CRef() const {  // NOLINT
    const CRef* ref = std::get_if<CRef>(&value_);
    return ref != nullptr ? *ref : CRef();
  }
  // Text of the value: numbers in their shortest round-trip decimal form ("64", "0.1"), booleans
  // as "true"/"false", a reference as its object name.
  CString GetAsText() const;
  operator CString() const { return GetAsText(); }  // NOLINT
  const CValueArray& GetArray() const;              // an empty array unless the value is one

  // Equal when of the same type and value (arrays element by element); 1 and 1.0 are unequal.
  bool operator==(const CValue& other) const;
  bool operator!=(const CValue& other) const { return !(*this == other); }

 private:
  bool ConvertToBool() const;
  int ConvertToInt() const;
  float ConvertToFloat() const;
  double ConvertToDouble() const;

  // The array alternative is shared and never changed once made: CValueArray is incomplete here,
  // and copies of a value stay cheap.
  std::variant<std::monostate, bool, int, float, double, CString, CRef,
               std::shared_ptr<const CValueArray>>
      value_;
};

// An ordered list of values, as commands receive their "Arguments".
class CValueArray {
 public:
  CValueArray() = default;
  explicit CValueArray(std::vector<CValue> values) : values_(std::move(values)) {}

  // The number of values.
  int GetCount() const { return static_cast<int>(values_.size()); }
  // Out-of-range indices give an empty value, never a read outside the array.
  const CValue& operator[](int index) const;
  // Appends a copy of `value`.
  void Add(const CValue& value) { values_.push_back(value); }
  // All values in order.
  const std::vector<CValue>& Values() const { return values_; }

 private:
  std::vector<CValue> values_;
};

}  // namespace XSI
