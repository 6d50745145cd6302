#pragma once
// The declaration of one condition, action or expression of the archive
// object, and the three registries the declarations enter.
//
// Each EntryDef is a static object of the library; constructing it appends it
// to the registry of its kind, and its position there is its code: the routine
// number the host calls and the condition number the object raises.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "interface/ExtensionInterface.h"

// Parameter type codes: in actions 45 text, 40 file name (text), 22 number;
// in expressions 3 text, 1 number.
inline constexpr uint16_t kParamActionText = 45;
inline constexpr uint16_t kParamActionFileName = 40;
inline constexpr uint16_t kParamActionNumber = 22;
inline constexpr uint16_t kParamExpressionText = 3;
inline constexpr uint16_t kParamExpressionNumber = 1;

// An entry's parameters, in order: two arrays of equal length.
struct ParamList {
  ParamList() = default;
  ParamList(std::initializer_list<std::pair<uint16_t, const char*>> params);

  std::vector<uint16_t> types;
  std::vector<const char*> titles;
};

// Which registry an entry enters, with its routine.
struct AsCondition {
  ConditionRoutine routine;
};
struct AsAction {
  ActionRoutine routine;
};
struct AsExpression {
  ExpressionRoutine routine;
};

class EntryDef {
 public:
  EntryDef(AsCondition condition, uint16_t flags, const char* displayText, const ParamList& params);
  EntryDef(AsAction action, uint16_t flags, const char* displayText, const ParamList& params);
  EntryDef(AsExpression expression, uint16_t flags, const char* displayText, const ParamList& params);
  EntryDef(const EntryDef&) = delete;
  EntryDef& operator=(const EntryDef&) = delete;

  std::vector<uint16_t> paramTypes;
  std::vector<const char*> paramTitles;
  ConditionRoutine conditionRoutine = nullptr;  // set for a condition only
  ActionRoutine actionRoutine = nullptr;        // set for an action only
  ExpressionRoutine expressionRoutine = nullptr;  // set for an expression only
  const char* displayText;
  uint16_t flags;  // handed to the host in the infos arrays

 private:
  EntryDef(uint16_t flags, const char* displayText, const ParamList& params);
};

// The registries, complete once the library's static data is initialised.
std::vector<EntryDef*>& ConditionDefs();
std::vector<EntryDef*>& ActionDefs();
std::vector<EntryDef*>& ExpressionDefs();
