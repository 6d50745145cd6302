/*
 * Maps a failed check to its fixed text, using the enumerator's value as a table index.
 */
#include "archive/deflate/DeflateCheck.h"

#include <cassert>
#include <cstddef>

namespace deflate {
namespace {

// Must follow the enumerator order: kBadMatch is 1 and picks the second text. The size assertion
// below does not notice swapped entries.
constexpr const char* kMessages[] = {
    "bad pack level",
    "ct_tally: bad match",
    "invalid length",
    "bad compressed size",
    "ct_init: length != 256",
    "ct_init: dist != 256",
    "ct_init: 256+dist != 512",
    "inconsistent bit counts",
    "too many codes",
    "not enough codes",
    "bad d_code",
    "insufficient lookahead",
    "no future",
    "wild scan",
    "more < 2",
};
static_assert(sizeof(kMessages) / sizeof(kMessages[0]) == static_cast<size_t>(DeflateCheck::kCount));

}  // namespace

const char* DeflateCheckMessage(DeflateCheck check) {
  assert(check < DeflateCheck::kCount);
  // String literals live for the whole program, so DeflateErrors can keep this pointer without
  // copying.
  return kMessages[static_cast<size_t>(check)];
}

}  // namespace deflate
