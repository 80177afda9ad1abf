// The record of the condition editors' templates and control ids.
#include "rules/CConditionEditorResources.h"

// Fills a record of LONG values in two passes: the constructor zeroes every slot, then Standard
// overwrites the positions its table names. A position missing from that table, such as
// FILE_TYPES_BUTTON (22), therefore reads as 0 through Get.
CConditionEditorResources::CConditionEditorResources() {
  for (int i = 0; i < kCount; ++i) m_nValues[i] = 0;
}

CConditionEditorResources CConditionEditorResources::Standard() {
  static const struct {
    Position position;
    LONG value;
  } kStandard[] = {
      {SIZE_TEMPLATE, 174},      {VALUE_LIST_TEMPLATE, 173}, {ADD_VALUE_TEMPLATE, 149},   {CHOICE_TEMPLATE, 172},
      {FLAG_TEMPLATE, 171},      {WORDS_TEMPLATE, 175},      {TEXT_TEMPLATE, 149},        {FILE_TEMPLATE, 9101},
      {OPTIONS_LIST_TEMPLATE, 9102}, {DATE_TEMPLATE, 9103},  {DAYS_TEMPLATE, 9104},       {DATE_SPAN_TEMPLATE, 176},
      {MAXIMUM_SPIN, 1130},      {MINIMUM_SPIN, 1129},       {KILOBYTES_RADIO, 1132},     {MEGABYTES_RADIO, 1133},
      {LIST_BOX, 1126},          {ADD_BUTTON, 1118},         {REMOVE_BUTTON, 9},          {EDIT, 1066},
      {LABEL, 1065},             {COMBO_BOX, 1134},          {EXACT_MATCH_CHECK, 1135},   {MATCH_CASE_CHECK, 1136},
      {DATE_CONTROL, 1142},      {FROM_DATE_CONTROL, 1140},  {TO_DATE_CONTROL, 1141},
  };
  CConditionEditorResources record;
  // Each entry carries its own position, so the table's order is free: the SIZE_TEMPLATE entry
  // puts 174 into slot 0.
  for (const auto& entry : kStandard) record.m_nValues[entry.position] = entry.value;
  return record;
}
