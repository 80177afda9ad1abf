// Owned property values of the MAPI stand-in, their conversion to and from SPropValue, their
// byte form (recipient rows, attachments, embedded messages) and the evaluation of
// restrictions and sort orders over rows of them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/MapiDefs.h"

namespace platform {

// One property. Integer-like types (I2, LONG, BOOLEAN, I8, SYSTIME as the 64-bit FILETIME,
// ERROR) keep their value in `i`; floats in `d`; STRING8, UNICODE (as UTF-8) and BINARY in `s`;
// multi-valued types one element per entry of `mv` (numbers as their little-endian bytes).
struct Prop {
  ULONG tag = 0;
  int64_t i = 0;
  double d = 0;
  std::string s;
  std::vector<std::string> mv;

  static Prop Long(ULONG tag, LONG v);
  static Prop Bool(ULONG tag, bool v);
  static Prop String(ULONG tag, std::string v);
  static Prop Unicode(ULONG tag, std::string utf8);
  static Prop Binary(ULONG tag, std::string bytes);
  static Prop Time(ULONG tag, int64_t filetime);
  static Prop Error(ULONG tag, SCODE code);
  ULONG Type() const { return PROP_TYPE(tag); }
  ULONG Id() const { return PROP_ID(tag); }
};

// Properties of one object keyed by property ID.
using PropMap = std::map<ULONG, Prop>;
using PropRow = std::vector<Prop>;

Prop FromSPropValue(const SPropValue& v);
// A text value as the other width (STRING8 in the 8-bit code page, UNICODE as UTF-8; multi-valued
// likewise); any other value keeps its bytes and takes the type.
Prop ConvertText(const Prop& p, ULONG want_type);
// Fills `out` from `p`; text, bytes and lists are allocated with MAPIAllocateMore on `root`.
// The value is returned as `want_type` where the two convert (STRING8/UNICODE), else as stored.
void ToSPropValue(const Prop& p, SPropValue* out, void* root);
// A row of columns as one MAPIAllocateBuffer block: each column from `props` (by ID, of the
// column's type or PT_UNSPECIFIED), or PT_ERROR/MAPI_E_NOT_FOUND when the row lacks it; a
// property ID that `over` holds is taken from there instead. Returns the number of missing
// columns.
ULONG BuildRow(const std::vector<ULONG>& columns, const PropMap& props, LPSPropValue* out,
               const PropMap* over = nullptr);
// The property `tag` of `props` in the asked type; nullptr when missing or of another type.
const Prop* FindProp(const PropMap& props, ULONG tag);

// Compares two values of one type: <0, 0, >0. Values of different types compare by type.
int CompareProps(const Prop& a, const Prop& b, bool ignore_case = false);

// Byte form of a property list (little-endian; tag, then the value by type).
void EncodeProps(const PropMap& props, std::string& out);
bool DecodeProps(const std::string& in, size_t& pos, PropMap& props);
void PutU32(std::string& out, uint32_t v);
void PutU64(std::string& out, uint64_t v);
void PutBytes(std::string& out, const std::string& bytes);
bool GetU32(const std::string& in, size_t& pos, uint32_t& v);
bool GetU64(const std::string& in, size_t& pos, uint64_t& v);
bool GetBytes(const std::string& in, size_t& pos, std::string& bytes);

// A restriction copied out of the caller's SRestriction.
struct Restriction {
  ULONG rt = RES_AND;
  ULONG relop = 0;     // property, compare, size, bitmask (relBMR)
  ULONG tag = 0;       // property, content, bitmask, size, exist, compare (first)
  ULONG tag2 = 0;      // compare (second)
  ULONG fuzzy = 0;     // content
  ULONG mask = 0;      // bitmask
  ULONG cb = 0;        // size
  Prop value;          // property, content
  std::vector<Restriction> sub;  // and, or, not (one)
};

// MAPI_E_INVALID_PARAMETER / MAPI_E_TOO_COMPLEX for a malformed or unsupported restriction.
HRESULT CopyRestriction(const SRestriction* in, Restriction& out);
bool Matches(const Restriction& r, const PropMap& row);

struct SortKey {
  ULONG tag;
  bool descending;
};
// True when `a` sorts before `b`; missing values sort last.
bool SortsBefore(const std::vector<SortKey>& keys, const PropMap& a, const PropMap& b);

}  // namespace platform
