// CValue: conversions between the host's types, and the text of numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "sdk/scene/value.h"

namespace {

using XSI::CValue;

TEST(ValueTest, NumericTypesConvertIntoEachOther) {
  constexpr int kIntMax = std::numeric_limits<int>::max();
  constexpr int kIntMin = std::numeric_limits<int>::min();
  struct Row {
    const char* label;
    CValue value;
    CValue::DataType type;
    bool asBool;
    int asInt;
    float asFloat;
    double asDouble;
  };
  // Conversions to int truncate toward zero and stop at the ends of the int range, where a plain
  // C++ cast would be undefined. 16777217 is 2^24 + 1, which a float's 24-bit significand cannot
  // hold, so it rounds to 16777216. The bool comes from the number itself and not from its int
  // form: 0.1 is true though its int is 0.
  const Row rows[] = {
      {"true", CValue(true), CValue::siBool, true, 1, 1.0f, 1.0},
      {"false", CValue(false), CValue::siBool, false, 0, 0.0f, 0.0},
      {"int 5", CValue(5), CValue::siInt4, true, 5, 5.0f, 5.0},
      {"int 0", CValue(0), CValue::siInt4, false, 0, 0.0f, 0.0},
      {"double 2.75", CValue(2.75), CValue::siDouble, true, 2, 2.75f, 2.75},
      {"double -2.75 truncates", CValue(-2.75), CValue::siDouble, true, -2, -2.75f, -2.75},
      {"float 0.1 widens exactly", CValue(0.1f), CValue::siFloat, true, 0, 0.1f,
       static_cast<double>(0.1f)},
      {"double 0.1 narrows", CValue(0.1), CValue::siDouble, true, 0, 0.1f, 0.1},
      {"int beyond float", CValue(16777217), CValue::siInt4, true, 16777217, 16777216.0f,
       16777217.0},
      {"huge double saturates", CValue(1e300), CValue::siDouble, true, kIntMax,
       std::numeric_limits<float>::infinity(), 1e300},
      {"huge negative saturates", CValue(-1e300), CValue::siDouble, true, kIntMin,
       -std::numeric_limits<float>::infinity(), -1e300},
      {"text does not convert", CValue("12"), CValue::siString, false, 0, 0.0f, 0.0},
      {"empty", CValue(), CValue::siEmpty, false, 0, 0.0f, 0.0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.value.GetType(), row.type) << row.label;
    EXPECT_EQ(static_cast<bool>(row.value), row.asBool) << row.label;
    EXPECT_EQ(static_cast<int>(row.value), row.asInt) << row.label;
    EXPECT_EQ(static_cast<float>(row.value), row.asFloat) << row.label;
    EXPECT_EQ(static_cast<double>(row.value), row.asDouble) << row.label;
  }
  // Kept out of the table because NaN compares unequal even to itself, so the EXPECT_EQ on the
  // double would fail.
  const CValue notANumber(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(static_cast<int>(notANumber), 0);
  EXPECT_TRUE(std::isnan(static_cast<double>(notANumber)));
}

TEST(ValueTest, TextOfNumbersIsTheShortestThatReadsBack) {
  struct Row {
    CValue value;
    const char* text;
  };
  // A float is written by its own precision: 0.1f gives 0.1, while the same number held as a
  // double would need 0.10000000149011612. One third needs 16 digits to read back. The lowest int
  // is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int.
  const Row rows[] = {
      {CValue(0.1), "0.1"},
      {CValue(64.0), "64"},
      {CValue(-0.0), "-0"},
      {CValue(1.0 / 3.0), "0.3333333333333333"},
      {CValue(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
      {CValue(5e-324), "5e-324"},
      {CValue(0.1f), "0.1"},
      {CValue(5), "5"},
      {CValue(-2147483647 - 1), "-2147483648"},
      {CValue(true), "true"},
      {CValue(false), "false"},
      {CValue("spine.crvlist"), "spine.crvlist"},
      {CValue(), ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.value.GetAsText().Str(), row.text) << row.text;
    EXPECT_EQ(static_cast<XSI::CString>(row.value).Str(), row.text) << row.text;
  }

  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> exponent(-300.0, 300.0);
  for (int i = 0; i < 1000; ++i) {
    // Drawing the exponent instead of the number spreads the values over some 600 powers of ten;
    // even indexes are positive and odd ones negative. The seed is fixed, so a failure comes back
    // on the next run.
    const double number = std::pow(10.0, exponent(random)) * (i % 2 == 0 ? 1.0 : -1.0);
    const std::string text = CValue(number).GetAsText().Str();
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), number) << text;
  }
}

TEST(ValueTest, AReferenceReadsAsItsObjectName) {
  host::Host host;
  host.GetScene().AddObject("base");
  XSI::CRef ref;
  ref.Set("base.kine");
  // The text is the full name of the item reached, not the path given to Set: base.kine leads to
  // the global state.
  EXPECT_EQ(CValue(ref).GetAsText().Str(), "base.kine.global");
  EXPECT_EQ(static_cast<XSI::CRef>(CValue(ref)), ref);
  EXPECT_FALSE(static_cast<XSI::CRef>(CValue(1)).IsValid());
}

TEST(ValueTest, EqualityKeepsTypesApart) {
  EXPECT_EQ(CValue(5), CValue(5));
  EXPECT_NE(CValue(5), CValue(5.0));
  EXPECT_NE(CValue(5.0), CValue(5.0f));
  EXPECT_NE(CValue(1), CValue(true));
  EXPECT_NE(CValue("5"), CValue(5));
  EXPECT_EQ(CValue(), CValue());

  // Arrays compare by content: two built separately from equal elements are equal.
  XSI::CValueArray array;
  array.Add(CValue(1));
  array.Add(CValue("a"));
  const CValue held(array);
  XSI::CValueArray same;
  same.Add(CValue(1));
  same.Add(CValue("a"));
  EXPECT_EQ(held, CValue(same));
  array.Add(CValue(2));  // the value holds its own copy
  EXPECT_EQ(held.GetArray().GetCount(), 2);
  EXPECT_NE(held, CValue(array));
}

TEST(ValueTest, ArraysAreReadWithinTheirBounds) {
  XSI::CValueArray array(std::vector<CValue>{CValue(1), CValue(2.5)});
  const CValue held(array);
  EXPECT_EQ(held.GetType(), CValue::siArray);
  ASSERT_EQ(held.GetArray().GetCount(), 2);
  EXPECT_EQ(held.GetArray()[1], CValue(2.5));
  // An index past either end gives an empty value, a value that is no array gives an array of
  // count 0, and an array has no text of its own.
  EXPECT_TRUE(held.GetArray()[2].IsEmpty());
  EXPECT_TRUE(held.GetArray()[-1].IsEmpty());
  EXPECT_EQ(CValue(3).GetArray().GetCount(), 0);
  EXPECT_EQ(held.GetAsText().Str(), "");

  XSI::CRefArray refs;
  EXPECT_FALSE(refs[0].IsValid());
  EXPECT_FALSE(refs[-1].IsValid());
}

// The first reference is kept inside the array and the rest apart: order and bounds hold
// across that seam.
TEST(ValueTest, ReferenceArraysKeepOrderPastTheirInlineReferences) {
  host::Host host;
  std::vector<XSI::CRef> made;
  for (const char* name : {"a", "b", "c", "d"}) {
    made.emplace_back(host.GetScene().AddObject(name));
  }
  const XSI::CRefArray refs(made);
  ASSERT_EQ(refs.GetCount(), 4);
  // Index 0 is the inline reference and 1 to 3 come from the separate storage; index 4, checked
  // last, is past both.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(refs[i], made[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_FALSE(refs[4].IsValid());
}

// Texts up to the inline capacity live inside the CString, longer ones apart; every operation
// gives the same text on both sides of that limit, including a text built from itself.
TEST(ValueTest, TextsKeepTheirContentOnBothSidesOfTheInlineLimit) {
  const std::size_t limit = XSI::CString::kInlineCapacity;
  // The lengths cover the empty text, the longest that fits inline (limit), the first that does
  // not (limit + 1) and one well beyond.
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, limit, limit + 1, 3 * limit}) {
    const std::string text(length, 'x');
    const XSI::CString original(text);
    EXPECT_EQ(original.Str(), text) << length;
    EXPECT_EQ(std::string(original.GetAsciiString()), text) << length;
    EXPECT_EQ(original.Length(), length);

    XSI::CString copy(original);
    XSI::CString assigned("short");
    assigned = original;
    XSI::CString moved(std::move(copy));
    EXPECT_EQ(moved, original) << length;
    EXPECT_EQ(assigned, original) << length;

    XSI::CString self(original);
    // The detour through *& keeps compilers from warning about self-assignment. The append then
    // reads from the very text it is growing: at length limit the doubled text no longer fits
    // inline, so the characters must survive the change to separate storage.
    self = *&self;
    self += self;
    EXPECT_EQ(self.Str(), text + text) << length;
    EXPECT_EQ((original + XSI::CString("y")).Str(), text + "y") << length;

    // A text of each length is replaced by a single letter: a stale length or terminator would
    // show in what is read back.
    XSI::CString shrunk(original);
    shrunk = XSI::CString("z");
    EXPECT_EQ(std::string(shrunk.GetAsciiString()), "z") << length;
  }
}

// Values hold numbers and references as plain bytes and text and arrays as owned storage: every
// way of copying, moving and assigning between the kinds keeps the value, and a text or array
// assigned over another kind (and the other way) leaves nothing behind.
TEST(ValueTest, CopiesMovesAndAssignmentsKeepEveryKindOfValue) {
  host::Host host;
  host::Object3D* object = host.GetScene().AddObject("thing");
  const std::string longText(3 * XSI::CString::kInlineCapacity, 't');
  // One value of each kind, plus a text too long to be inline. The order matters: the checks after
  // the loops use index 6 for the long text, 7 for the reference and 8 for the array.
  const std::vector<CValue> values = {
      CValue(),
      CValue(true),
      CValue(-7),
      CValue(2.5f),
      CValue(0.1),
      CValue("short"),
      CValue(XSI::CString(longText)),
      CValue(XSI::CRef(object)),
      CValue(XSI::CValueArray({CValue(1), CValue("two"), CValue(3.0)})),
  };
  // Nine values give 81 ordered pairs, so each value is assigned over every other and over its own
  // equal. Every round works on fresh copies, which leaves from and over as they were built.
  for (const CValue& from : values) {
    for (const CValue& over : values) {
      CValue copied(from);
      EXPECT_EQ(copied, from);
      CValue assigned(over);
      assigned = from;
      EXPECT_EQ(assigned, from);
      CValue source(from);
      CValue moved(std::move(source));
      EXPECT_EQ(moved, from);
      CValue moveAssigned(over);
      CValue moveSource(from);
      moveAssigned = std::move(moveSource);
      EXPECT_EQ(moveAssigned, from);
      EXPECT_EQ(moveAssigned.GetType(), from.GetType());
      EXPECT_EQ(moveAssigned.GetAsText(), from.GetAsText());
      CValue self(from);
      self = *&self;
      EXPECT_EQ(self, from);
    }
  }
  // After all rounds the originals must be intact; a copy that shared storage with its source
  // could have changed or freed it.
  EXPECT_EQ(static_cast<XSI::CRef>(values[7]).GetItem(), object);
  EXPECT_EQ(values[6].GetAsText().Str(), longText);
  EXPECT_EQ(values[8].GetArray().GetCount(), 3);
}

// A reference is two plain words, the item's serial and the text it was set from: it names its
// item while the item lives, and no item made later, even in the same place.
TEST(ValueTest, AReferenceNamesItsItemOnlyWhileItLives) {
  host::Host host;
  host.GetScene().AddObject("first");
  XSI::CRef ref;
  ASSERT_TRUE(ref.Set("first").Succeeded());
  const XSI::CRef copy = ref;
  EXPECT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.GetAsText().Str(), "first");
  // Removal does not touch ref or copy: they become invalid because no living item carries their
  // serial.
  ASSERT_TRUE(host.GetScene().RemoveObject("first"));
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.GetItem(), nullptr);
  EXPECT_EQ(copy.GetAsText().Str(), "first");  // the text it was set from
  host.GetScene().AddObject("first");          // may take the same slot and address
  EXPECT_FALSE(copy.IsValid());
  XSI::CRef again;
  ASSERT_TRUE(again.Set("first").Succeeded());
  // Both were set from the same text, but the new item has another serial, and that keeps the
  // references apart.
  EXPECT_NE(again, copy);
  EXPECT_EQ(XSI::CRef(), XSI::CRef());
}

}  // namespace
