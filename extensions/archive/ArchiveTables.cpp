/*
 * Flattens the entry registries into arrays for the host, an infos array and a routine table for
 * each registry. Both are filled in registry order, so code i means the same entry in each. The
 * pointers stay null until the build runs, and the build needs the registries to be complete.
 */
#include "archive/ArchiveTables.h"

#include <algorithm>
#include <vector>

#include "archive/EntryDef.h"

const uint16_t* ConditionInfos = nullptr;
const uint16_t* ActionInfos = nullptr;
const uint16_t* ExpressionInfos = nullptr;
const ConditionRoutine* ConditionRoutines = nullptr;
const ActionRoutine* ActionRoutines = nullptr;
const ExpressionRoutine* ExpressionRoutines = nullptr;

namespace {

// The arrays live until the process ends: the host keeps their addresses.
template <typename T>
const T* Keep(const std::vector<T>& items) {
  T* kept = new T[items.size()];
  std::copy(items.begin(), items.end(), kept);
  return kept;
}

// Condition 2 with two parameters gives 26020, 26020, 2, its flags, 2, the two types, 26021,
// 26022. A tenth parameter would get the next entry's menu id as its title id.
const uint16_t* MakeInfos(const std::vector<EntryDef*>& defs, uint16_t base, bool titleIds) {
  std::vector<uint16_t> words;
  for (size_t i = 0; i < defs.size(); ++i) {
    const EntryDef& def = *defs[i];
    const auto id = static_cast<uint16_t>(base + 10 * i);
    const auto count = static_cast<uint16_t>(def.paramTypes.size());
    words.insert(words.end(), {id, id, static_cast<uint16_t>(i), def.flags, count});
    words.insert(words.end(), def.paramTypes.begin(), def.paramTypes.end());
    // Zeros are still written for expressions, so every record is 5 + 2k words long.
    for (uint16_t j = 0; j < count; ++j) words.push_back(titleIds ? static_cast<uint16_t>(id + 1 + j) : 0);
  }
  return Keep(words);
}

template <typename Routine>
const Routine* MakeRoutines(const std::vector<EntryDef*>& defs, Routine EntryDef::*routine) {
  std::vector<Routine> table;
  for (const EntryDef* def : defs) table.push_back(def->*routine);
  // Marks the end, as the table carries no length.
  table.push_back(nullptr);
  return Keep(table);
}

}  // namespace

void BuildArchiveTables() {
  ConditionInfos = MakeInfos(ConditionDefs(), kConditionInfosBase, true);
  ActionInfos = MakeInfos(ActionDefs(), kActionInfosBase, true);
  ExpressionInfos = MakeInfos(ExpressionDefs(), kExpressionInfosBase, false);
  ConditionRoutines = MakeRoutines(ConditionDefs(), &EntryDef::conditionRoutine);
  ActionRoutines = MakeRoutines(ActionDefs(), &EntryDef::actionRoutine);
  ExpressionRoutines = MakeRoutines(ExpressionDefs(), &EntryDef::expressionRoutine);
}
