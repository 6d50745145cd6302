#pragma once
// The entry points a host binds by name in every extension object.
//
// The extension_interface library defines the exports whose bodies are the
// same in every object: GetInfos, GetRunObjectInfos and GetRunObjectDataSize
// answer from the object's ExtensionDescription, and the editor-time and
// unused run-time entry points are stubs with fixed answers. Stubs with the
// same arguments and answer are one body under several names.
//
// Each object defines DescribeExtension() and the entry points marked "object"
// below, and links this library whole into its module.

#include <cstdint>

#include "interface/ExtensionInterface.h"

#define KVX_EXPORT __attribute__((visibility("default")))

// What an object answers through the shared exports.
struct ExtensionDescription {
  int32_t infoCode7;  // GetInfos(7)
  int32_t infoCode8;  // GetInfos(8): 1 for an object whose texts are UTF-16
  // Every field of RunObjectInfos except hostByte is copied to the host's record.
  RunObjectInfos runObjectInfos;
  int32_t runDataSize;  // bytes of run data per instance, header included
};

// Defined by each object. Called only after the module has been attached.
ExtensionDescription DescribeExtension();

extern "C" {

// Information value for `code`: 0 -> 0x300, 2 -> 0x100, 6 -> 2, 7 and 8 per
// object, any other code 0.
KVX_EXPORT int32_t GetInfos(int32_t code);
// Fills the host's record (all but hostByte); returns 1.
KVX_EXPORT int32_t GetRunObjectInfos(void* host, RunObjectInfos* infos);
// Size of the run data, whatever the edit data.
KVX_EXPORT int32_t GetRunObjectDataSize(void* host, const EditDataHeader* editData);

// Object: before the first instance / after the last; return 0.
KVX_EXPORT int32_t Initialize(void* host, int32_t quiet);
KVX_EXPORT int32_t Free(void* host);
// Object: instance lifecycle and per-frame calls.
KVX_EXPORT int32_t CreateRunObject(RunObjectHeader* run, EditDataHeader* editData, CreateObjectInfo* create);
KVX_EXPORT int32_t DestroyRunObject(RunObjectHeader* run, int32_t fast);
KVX_EXPORT int32_t HandleRunObject(RunObjectHeader* run);
KVX_EXPORT int32_t DisplayRunObject(RunObjectHeader* run);

// Stubs, grouped by arguments (pointer-sized words) and answer.
// 3 words, -1.
KVX_EXPORT int32_t CreateObject(intptr_t, intptr_t, intptr_t);
// 2 words, -1.
KVX_EXPORT int32_t GetConditionCodeFromMenu(intptr_t, intptr_t);
KVX_EXPORT int32_t GetActionCodeFromMenu(intptr_t, intptr_t);
KVX_EXPORT int32_t GetExpressionCodeFromMenu(intptr_t, intptr_t);
// 4 words, 0.
KVX_EXPORT int32_t LoadObject(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t EditObject(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetFilters(intptr_t, intptr_t, intptr_t, intptr_t);
// 3 words, 0.
KVX_EXPORT int32_t GetConditionMenu(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetActionMenu(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetExpressionMenu(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetPropValue(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetPropCheck(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t GetPropCreateParam(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t EditProp(intptr_t, intptr_t, intptr_t);
// 5 words, 0.
KVX_EXPORT int32_t IsTransparent(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// 2 words, 0.
KVX_EXPORT int32_t UsesFile(intptr_t, intptr_t);
KVX_EXPORT int32_t GetTextCaps(intptr_t, intptr_t);
KVX_EXPORT int32_t GetTextAlignment(intptr_t, intptr_t);
KVX_EXPORT int32_t GetTextClr(intptr_t, intptr_t);
KVX_EXPORT int32_t GetConditionInfos(intptr_t, intptr_t);
KVX_EXPORT int32_t GetActionInfos(intptr_t, intptr_t);
KVX_EXPORT int32_t GetExpressionInfos(intptr_t, intptr_t);
KVX_EXPORT int32_t UpdateEditStructure(intptr_t, intptr_t);
// 1 word, 0.
KVX_EXPORT int32_t PauseRunObject(intptr_t);
KVX_EXPORT int32_t ContinueRunObject(intptr_t);
KVX_EXPORT int32_t GetDebugTree(intptr_t);
// No arguments, null: no dependency list, no help file.
KVX_EXPORT const void* GetDependencies();
KVX_EXPORT const void* GetHelpFileName();
// 3 words, 1.
KVX_EXPORT int32_t GetProperties(intptr_t, intptr_t, intptr_t);
KVX_EXPORT int32_t IsPropEnabled(intptr_t, intptr_t, intptr_t);
// 5 words, 1.
KVX_EXPORT int32_t GetTextFont(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// 4 words, 1.
KVX_EXPORT int32_t SetTextFont(intptr_t, intptr_t, intptr_t, intptr_t);
// 7 words, no result.
KVX_EXPORT void GetObjInfos(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// 5 words, no result.
KVX_EXPORT void GetConditionTitle(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetActionTitle(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetParameterString(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetExpressionParam(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
// 4 words, no result.
KVX_EXPORT void PutObject(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void RemoveObject(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetObjectRect(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void UpdateFileNames(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetConditionString(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetActionString(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetExpressionString(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetExpressionTitle(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void SetPropValue(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void SetPropCheck(intptr_t, intptr_t, intptr_t, intptr_t);
KVX_EXPORT void ReleasePropCreateParam(intptr_t, intptr_t, intptr_t, intptr_t);
// 3 words, no result.
KVX_EXPORT void UnloadObject(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void PrepareToWriteObject(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void CreateFromFile(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void DuplicateObject(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void SetTextAlignment(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void SetTextClr(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void InitParameter(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void EditParameter(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void StartFrame(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void EndFrame(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void ReleaseProperties(intptr_t, intptr_t, intptr_t);
KVX_EXPORT void GetDebugItem(intptr_t, intptr_t, intptr_t);
// 2 words, no result.
KVX_EXPORT void StartApp(intptr_t, intptr_t);
KVX_EXPORT void EndApp(intptr_t, intptr_t);
KVX_EXPORT void EditDebugItem(intptr_t, intptr_t);

}  // extern "C"
