// The archive object's own answers to the host's entry points; the shared ones
// come from the extension interface library.

#include "archive/ArchiveRunData.h"
#include "archive/ArchiveTables.h"
#include "archive/ArchiveWorker.h"
#include "archive/EntryDef.h"
#include "interface/ExtensionExports.h"
#include "interface/ObjectResources.h"

namespace {

constexpr int32_t kArchiveInfoCode7 = 248;
constexpr uint32_t kArchiveOptions = 0x100;
constexpr uint8_t kArchiveWindowProcPriority = 100;
constexpr uint16_t kArchivePreferences = 32;
constexpr uint32_t kArchiveIdentifier = 0x41524F42;
constexpr uint16_t kArchiveVersion = 1;

const ObjectResources resources(u"Archive Object");

}  // namespace

// Routine tables and counts come from the registries filled in ArchiveEntries.cpp, so a new entry
// there needs no change here. Fields not set below go out as zero.
ExtensionDescription DescribeExtension() {
  ExtensionDescription description{};
  description.infoCode7 = kArchiveInfoCode7;
  description.infoCode8 = 0;  // 8-bit texts
  RunObjectInfos& infos = description.runObjectInfos;
  infos.conditionRoutines = ConditionRoutines;
  infos.actionRoutines = ActionRoutines;
  infos.expressionRoutines = ExpressionRoutines;
  infos.conditionCount = static_cast<uint16_t>(ConditionDefs().size());
  infos.actionCount = static_cast<uint16_t>(ActionDefs().size());
  infos.expressionCount = static_cast<uint16_t>(ExpressionDefs().size());
  infos.editDataSize = sizeof(ArchiveEditData);
  infos.options = kArchiveOptions;
  infos.windowProcPriority = kArchiveWindowProcPriority;
  infos.preferences = kArchivePreferences;
  infos.identifier = kArchiveIdentifier;
  infos.version = kArchiveVersion;
  // CreateRunObject allocates no ArchiveRunData but writes straight into the one it reaches
  // through ArchiveRun, so this size must follow the struct.
  description.runDataSize = sizeof(ArchiveRunData);
  return description;
}

extern "C" {

int32_t Initialize(void*, int32_t) { return 0; }

int32_t Free(void*) { return 0; }

// The instance owns the ParamReader until DestroyRunObject. Every expression uses it without a
// null check, so it must exist before the first one runs. The multi-threading option is copied
// here, and RunJob reads that copy for each long action.
int32_t CreateRunObject(RunObjectHeader* run, EditDataHeader* editData, CreateObjectInfo*) {
  ArchiveRunData* data = ArchiveRun(run);
  data->paramReader = new ParamReader(run);
  data->multiThreading = reinterpret_cast<ArchiveEditData*>(editData)->multiThreading;
  return 0;
}

// Frees only what belongs to the instance. The current archive, queues and password are shared by
// the process and outlive it.
int32_t DestroyRunObject(RunObjectHeader* run, int32_t) {
  ArchiveRunData* data = ArchiveRun(run);
  // A worker of this instance still uses the run data: wait until it is done.
  WaitForWorker(run);
  delete data->paramReader;
  data->paramReader = nullptr;
  return 0;
}

int32_t HandleRunObject(RunObjectHeader*) { return 1; }

int32_t DisplayRunObject(RunObjectHeader*) { return 0; }

}  // extern "C"
