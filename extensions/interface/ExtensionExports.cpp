/*
 * Answers a host's calls into the extension through plain C functions. What differs between
 * extensions comes from DescribeExtension: two info codes, the run object's description and the
 * size of its data. The other entry points are stubs that ignore their arguments and return a
 * constant or nothing, and no state is kept here between calls. Stubs are grouped by return type,
 * number of parameters and answer, so a name may join a group only when all three match.
 */
#include "interface/ExtensionExports.h"

// One body per group of stubs; the other names of the group are aliases of it.
#define KVX_SAME_BODY_AS(first) __attribute__((alias(#first)))

extern "C" {

// Codes 0, 2 and 6 have the same answer for every extension, 7 and 8 depend on the description,
// and an unlisted code such as 1 or 9 gives 0.
int32_t GetInfos(int32_t code) {
  switch (code) {
    case 0: return 0x300;
    case 2: return 0x100;
    case 6: return 2;
    case 7: return DescribeExtension().infoCode7;
    case 8: return DescribeExtension().infoCode8;
    default: return 0;
  }
}

// The caller provides the structure, which must not be null, and it must have set hostByte before
// the call because that value is read first.
int32_t GetRunObjectInfos(void*, RunObjectInfos* infos) {
  const uint8_t hostByte = infos->hostByte;  // the host's, between priority and preferences
  *infos = DescribeExtension().runObjectInfos;
  // The assignment above replaced the whole structure, this byte included. If the host had 5 here,
  // it finds 5 again whatever the description holds.
  infos->hostByte = hostByte;
  return 1;
}

// The edit data is not looked at, so the size is the same for every object of the extension and
// cannot grow with its settings.
int32_t GetRunObjectDataSize(void*, const EditDataHeader*) { return DescribeExtension().runDataSize; }

// Nothing is created and the arguments are not read; the caller just gets -1.
int32_t CreateObject(intptr_t, intptr_t, intptr_t) { return -1; }

int32_t GetConditionCodeFromMenu(intptr_t, intptr_t) { return -1; }
// The alias attribute needs the target's symbol name, which extern "C" keeps equal to the name
// written here, and a target defined in this same file. Both names then share one address, so a
// change to the first body changes all its aliases. To give one name its own behaviour, replace
// its alias with a body.
int32_t GetActionCodeFromMenu(intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionCodeFromMenu);
int32_t GetExpressionCodeFromMenu(intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionCodeFromMenu);

int32_t LoadObject(intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
int32_t EditObject(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(LoadObject);
int32_t GetFilters(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(LoadObject);

// Same answer as LoadObject, but with three parameters instead of four, hence a body of its own.
int32_t GetConditionMenu(intptr_t, intptr_t, intptr_t) { return 0; }
int32_t GetActionMenu(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);
int32_t GetExpressionMenu(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);
int32_t GetPropValue(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);
int32_t GetPropCheck(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);
int32_t GetPropCreateParam(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);
int32_t EditProp(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionMenu);

int32_t IsTransparent(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }

int32_t UsesFile(intptr_t, intptr_t) { return 0; }
int32_t GetTextCaps(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t GetTextAlignment(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t GetTextClr(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t GetConditionInfos(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t GetActionInfos(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t GetExpressionInfos(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);
int32_t UpdateEditStructure(intptr_t, intptr_t) KVX_SAME_BODY_AS(UsesFile);

// Pausing and continuing do no work here, so whatever the object has running is not held up by
// these calls.
int32_t PauseRunObject(intptr_t) { return 0; }
int32_t ContinueRunObject(intptr_t) KVX_SAME_BODY_AS(PauseRunObject);
int32_t GetDebugTree(intptr_t) KVX_SAME_BODY_AS(PauseRunObject);

// Null goes out for both names, so there is no storage here whose lifetime a caller would depend
// on.
const void* GetDependencies() { return nullptr; }
const void* GetHelpFileName() KVX_SAME_BODY_AS(GetDependencies);

// The answer is 1 whichever property is asked about, and GetProperties hands nothing over besides
// that number.
int32_t GetProperties(intptr_t, intptr_t, intptr_t) { return 1; }
int32_t IsPropEnabled(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetProperties);

// It has the parameters of IsTransparent but answers 1, so the two cannot share a body. Memory the
// arguments may refer to stays as the caller left it.
int32_t GetTextFont(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

int32_t SetTextFont(intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

void GetObjInfos(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}

// Nothing is written through the arguments, so a caller that reads a result afterwards sees what
// it had put there itself.
void GetConditionTitle(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
void GetActionTitle(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionTitle);
void GetParameterString(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionTitle);
void GetExpressionParam(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(GetConditionTitle);

void PutObject(intptr_t, intptr_t, intptr_t, intptr_t) {}
void RemoveObject(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void GetObjectRect(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void UpdateFileNames(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void GetConditionString(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void GetActionString(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void GetExpressionString(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void GetExpressionTitle(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void SetPropValue(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void SetPropCheck(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);
void ReleasePropCreateParam(intptr_t, intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(PutObject);

// No resource is freed here; anything an extension must give back has to be released elsewhere.
void UnloadObject(intptr_t, intptr_t, intptr_t) {}
void PrepareToWriteObject(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void CreateFromFile(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void DuplicateObject(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void SetTextAlignment(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void SetTextClr(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void InitParameter(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void EditParameter(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void StartFrame(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void EndFrame(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void ReleaseProperties(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);
void GetDebugItem(intptr_t, intptr_t, intptr_t) KVX_SAME_BODY_AS(UnloadObject);

// StartApp and EndApp need no pairing, since neither sets up anything.
void StartApp(intptr_t, intptr_t) {}
void EndApp(intptr_t, intptr_t) KVX_SAME_BODY_AS(StartApp);
void EditDebugItem(intptr_t, intptr_t) KVX_SAME_BODY_AS(StartApp);

}  // extern "C"
