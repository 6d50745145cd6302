/*
 * Builds entry records and enters each in one of three registries as it is constructed. The public
 * constructors delegate the common fields to the private one, then store the routine and append
 * the record's own address, so construction order fixes the codes.
 */
#include "archive/EntryDef.h"

ParamList::ParamList(std::initializer_list<std::pair<uint16_t, const char*>> params) {
  for (const auto& [type, title] : params) {
    types.push_back(type);
    titles.push_back(title);
  }
}

// The parameter lists are copied, but the texts are kept as pointers, so the strings must outlive
// the entry.
EntryDef::EntryDef(uint16_t flags, const char* displayText, const ParamList& params)
    : paramTypes(params.types), paramTitles(params.titles), displayText(displayText), flags(flags) {}

EntryDef::EntryDef(AsCondition condition, uint16_t flags, const char* displayText, const ParamList& params)
    : EntryDef(flags, displayText, params) {
  conditionRoutine = condition.routine;
  // The registry keeps this address, so the entry must not move or end early.
  ConditionDefs().push_back(this);
}

EntryDef::EntryDef(AsAction action, uint16_t flags, const char* displayText, const ParamList& params)
    : EntryDef(flags, displayText, params) {
  actionRoutine = action.routine;
  ActionDefs().push_back(this);
}

EntryDef::EntryDef(AsExpression expression, uint16_t flags, const char* displayText, const ParamList& params)
    : EntryDef(flags, displayText, params) {
  expressionRoutine = expression.routine;
  ExpressionDefs().push_back(this);
}

// Made on first use, so they exist before the first EntryDef enters them and
// outlive every EntryDef.
std::vector<EntryDef*>& ConditionDefs() {
  static std::vector<EntryDef*> defs;
  return defs;
}

std::vector<EntryDef*>& ActionDefs() {
  static std::vector<EntryDef*> defs;
  return defs;
}

std::vector<EntryDef*>& ExpressionDefs() {
  static std::vector<EntryDef*> defs;
  return defs;
}
