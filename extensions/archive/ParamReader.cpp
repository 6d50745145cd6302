/*
 * Keeps the place in an expression's parameter list as a function pointer that replaces itself
 * after one use.
 */
#include "archive/ParamReader.h"

namespace {

intptr_t FetchNext(ParamReader* reader, intptr_t expressionParam, intptr_t type) {
  return reader->run->runHeader->GetNextExpParam(reader->run, type, expressionParam);
}

intptr_t FetchFirst(ParamReader* reader, intptr_t expressionParam, intptr_t type) {
  // From here on Next goes to FetchNext, until Reset.
  reader->fetch = FetchNext;
  return reader->run->runHeader->GetFirstExpParam(reader->run, type, expressionParam);
}

}  // namespace

ParamReader::ParamReader(RunObjectHeader* run) : run(run), fetch(FetchFirst) {}

void ParamReader::Reset() { fetch = FetchFirst; }
