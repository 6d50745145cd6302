#include "archive/zipread/ZipHandle.h"

ZipResult CheckZipHandle(const ZipHandle* handle, ZipHandleKind wanted) {
  if (handle == nullptr) return kZipBadArgument;
  if (handle->kind != kZipHandleReader && handle->kind != kZipHandleWriter) return kZipBadArgument;
  if (handle->kind != wanted) return kZipWrongKind;
  // A handle of the right kind without its implementation cannot be used.
  if (wanted == kZipHandleReader ? handle->reader == nullptr : handle->writer == nullptr) return kZipBadArgument;
  return kZipOk;
}
