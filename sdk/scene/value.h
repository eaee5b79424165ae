#pragma once
// The host's variant value: what parameters, attributes, ports and arguments carry.
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "sdk/scene/ref.h"
#include "sdk/scene/string.h"

namespace XSI {

class CValueArray;

/// A value of one of the host's types. Numeric values convert into each other; text, references
/// and arrays convert only to themselves (any other conversion gives the type's zero value).
///
/// Values are returned by every parameter read and passed to every call that takes one, so the
/// numbers and references, which are plain words, copy and vanish without a call: only text and
/// arrays take the out-of-line path.
class CValue {
 public:
  /// Type codes. Callers that hand a code to the host (parameter definitions) write the number.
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

  ///@{
  /// A value of the type given: bool, int, float, double, text (from a C string or a CString),
  /// a reference or an array; a default-made value is empty.
  CValue() {}  // NOLINT: the bytes of an empty value are left unwritten.
  CValue(bool value) : tag_(Tag::kBool) { Emplace<bool>(value); }     // NOLINT: the host's values
  CValue(int value) : tag_(Tag::kInt) { Emplace<int>(value); }        // NOLINT  convert implicitly.
  CValue(float value) : tag_(Tag::kFloat) { Emplace<float>(value); }  // NOLINT
  CValue(double value) : tag_(Tag::kDouble) { Emplace<double>(value); }  // NOLINT
  CValue(const char* value);                                             // NOLINT
  CValue(const CString& value);                                          // NOLINT
  CValue(const CRef& value) : tag_(Tag::kRef) { Emplace<CRef>(value); }  // NOLINT
  CValue(const CValueArray& value);                                      // NOLINT
  ///@}

  ///@{
  /// Copies and moves: a value of text or an array owns its copy.
  CValue(const CValue& other) : tag_(other.tag_) {
    if (IsPlain(tag_)) {
      std::memcpy(bytes_, other.bytes_, kPlainBytes);
    } else {
      CopyHeld(other);
    }
  }
  CValue(CValue&& other) noexcept : tag_(other.tag_) {
    if (IsPlain(tag_)) {
      std::memcpy(bytes_, other.bytes_, kPlainBytes);
    } else {
      MoveHeld(other);
    }
  }
  CValue& operator=(const CValue& other) {
    if (this != &other) {
      if (IsPlain(tag_) && IsPlain(other.tag_)) {
        tag_ = other.tag_;
        std::memcpy(bytes_, other.bytes_, kPlainBytes);
      } else {
        Assign(other);
      }
    }
    return *this;
  }
  CValue& operator=(CValue&& other) noexcept {
    if (this != &other) {
      if (IsPlain(tag_) && IsPlain(other.tag_)) {
        tag_ = other.tag_;
        std::memcpy(bytes_, other.bytes_, kPlainBytes);
      } else {
        Assign(std::move(other));
      }
    }
    return *this;
  }
  ~CValue() {
    if (!IsPlain(tag_)) {
      DestroyHeld();
    }
  }
  ///@}

  /// The type code of the value held; a default-made value is siEmpty.
  DataType GetType() const;
  /// Whether the value holds nothing (siEmpty).
  bool IsEmpty() const { return tag_ == Tag::kEmpty; }

  ///@{
  /// A value read as its own type is returned inline; other conversions take the general path.
  operator bool() const {  // NOLINT
    return tag_ == Tag::kBool ? As<bool>() : ConvertToBool();
  }
  operator int() const {  // NOLINT
    return tag_ == Tag::kInt ? As<int>() : ConvertToInt();
  }
  operator float() const {  // NOLINT
    return tag_ == Tag::kFloat ? As<float>() : ConvertToFloat();
  }
  operator double() const {  // NOLINT
    return tag_ == Tag::kDouble ? As<double>() : ConvertToDouble();
  }
  operator CRef() const {  // NOLINT
    return tag_ == Tag::kRef ? As<CRef>() : CRef();
  }
  ///@}
  ///@{
  /// Text of the value: numbers in their shortest round-trip decimal form ("64", "0.1"), booleans
  /// as "true"/"false", a reference as its object name.
  CString GetAsText() const;
  operator CString() const { return GetAsText(); }  // NOLINT
  ///@}
  /// The array held; an empty array unless the value is one.
  const CValueArray& GetArray() const;

  ///@{
  /// Equal when of the same type and value (arrays element by element); 1 and 1.0 are unequal.
  bool operator==(const CValue& other) const;
  bool operator!=(const CValue& other) const { return !(*this == other); }
  ///@}

 private:
  /// What the value holds. Up to kRef the alternatives are trivially copyable and are copied as
  /// bytes; text and arrays own storage.
  enum class Tag : unsigned char { kEmpty, kBool, kInt, kFloat, kDouble, kRef, kString, kArray };
  /// The array alternative is shared and never changed once made: CValueArray is incomplete here,
  /// and copies of a value stay cheap.
  using SharedArray = std::shared_ptr<const CValueArray>;

  static bool IsPlain(Tag tag) { return tag <= Tag::kRef; }
  template <typename T>
  const T& As() const {
    return *std::launder(reinterpret_cast<const T*>(bytes_));
  }
  template <typename T>
  T& As() {
    return *std::launder(reinterpret_cast<T*>(bytes_));
  }
  template <typename T, typename Argument>
  void Emplace(Argument&& argument) {
    new (bytes_) T(std::forward<Argument>(argument));
  }

  void CopyHeld(const CValue& other);
  void MoveHeld(CValue& other) noexcept;
  void DestroyHeld() noexcept;
  void Assign(const CValue& other);
  void Assign(CValue&& other) noexcept;

  bool ConvertToBool() const;
  int ConvertToInt() const;
  float ConvertToFloat() const;
  double ConvertToDouble() const;

  static constexpr std::size_t kBytes =
      sizeof(CString) > sizeof(SharedArray)
          ? (sizeof(CString) > sizeof(CRef) ? sizeof(CString) : sizeof(CRef))
          : (sizeof(SharedArray) > sizeof(CRef) ? sizeof(SharedArray) : sizeof(CRef));
  ///@{
  /// The bytes a plain alternative occupies: a reference is the largest.
  static constexpr std::size_t kPlainBytes = sizeof(CRef) > sizeof(double) ? sizeof(CRef) : 8;
  static constexpr std::size_t kAlign = alignof(CString) > alignof(SharedArray)
                                            ? alignof(CString)
                                            : alignof(SharedArray);
  ///@}

  ///@{
  /// Only the bytes of the alternative held are written; the others are never read as a value.
  alignas(kAlign) unsigned char bytes_[kBytes];
  Tag tag_ = Tag::kEmpty;
  ///@}
};

/// An ordered list of values, as commands receive their "Arguments".
class CValueArray {
 public:
  /// An empty list.
  CValueArray() = default;
  /// The list of `values`, in their order.
  explicit CValueArray(std::vector<CValue> values) : values_(std::move(values)) {}

  /// The number of values.
  int GetCount() const { return static_cast<int>(values_.size()); }
  /// Out-of-range indices give an empty value, never a read outside the array.
  const CValue& operator[](int index) const;
  /// Appends a copy of `value`.
  void Add(const CValue& value) { values_.push_back(value); }
  /// All values in order.
  const std::vector<CValue>& Values() const { return values_; }

 private:
  std::vector<CValue> values_;
};

}  // namespace XSI
