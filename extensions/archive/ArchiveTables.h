#pragma once
// The tables derived from the entry registries when the library is attached:
// the routine tables the host calls through, and the infos arrays that
// describe each entry to the host's editor. Built once, never freed.
//
// Infos array layout, per entry i of a registry, 16-bit words in this order:
// menu id (base + 10*i), display text id (the same), code i, flags, parameter
// count k, the k parameter types, the k parameter title ids (base + 10*i + 1 + j;
// 0 for expressions). No terminator, no count. Bases: conditions 26000,
// actions 25000, expressions 27000.

#include <cstdint>

#include "interface/ExtensionInterface.h"

inline constexpr uint16_t kConditionInfosBase = 26000;
inline constexpr uint16_t kActionInfosBase = 25000;
inline constexpr uint16_t kExpressionInfosBase = 27000;

extern const uint16_t* ConditionInfos;
extern const uint16_t* ActionInfos;
extern const uint16_t* ExpressionInfos;
// Each holds its registry's routines followed by a null entry.
extern const ConditionRoutine* ConditionRoutines;
extern const ActionRoutine* ActionRoutines;
extern const ExpressionRoutine* ExpressionRoutines;

// Builds the six arrays from the registries; called once at library attach.
void BuildArchiveTables();
