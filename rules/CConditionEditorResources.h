// The dialog templates and control ids of the condition editors, handed to the rule library by
// the window that shows rules (the library holds no resource ids of its own). One record of 36
// values, read by position.
#pragma once

#include "platform/win/WinTypes.h"

class CConditionEditorResources {
 public:
  enum { kCount = 36 };
  // What each position holds; the positions between are not used.
  enum Position {
    SIZE_TEMPLATE = 0,
    VALUE_LIST_TEMPLATE = 1,
    ADD_VALUE_TEMPLATE = 2,       // the small Add dialog of the value list
    CHOICE_TEMPLATE = 3,
    FLAG_TEMPLATE = 4,
    WORDS_TEMPLATE = 5,
    TEXT_TEMPLATE = 6,
    FILE_TEMPLATE = 7,
    OPTIONS_LIST_TEMPLATE = 10,  // the value list with the match check boxes
    DATE_TEMPLATE = 12,
    DAYS_TEMPLATE = 13,
    DATE_SPAN_TEMPLATE = 14,
    MAXIMUM_SPIN = 15,
    MINIMUM_SPIN = 16,
    KILOBYTES_RADIO = 17,
    MEGABYTES_RADIO = 18,
    LIST_BOX = 19,
    ADD_BUTTON = 20,
    REMOVE_BUTTON = 21,
    FILE_TYPES_BUTTON = 22,
    EDIT = 23,
    LABEL = 24,
    COMBO_BOX = 25,
    EXACT_MATCH_CHECK = 26,
    MATCH_CASE_CHECK = 27,
    DATE_CONTROL = 33,
    FROM_DATE_CONTROL = 34,
    TO_DATE_CONTROL = 35,
  };

  CConditionEditorResources();
  // The record of the rule windows' templates (resources/ruleeditors.zbres).
  static CConditionEditorResources Standard();

  LONG Get(Position position) const { return m_nValues[position]; }

  LONG m_nValues[kCount];
};
