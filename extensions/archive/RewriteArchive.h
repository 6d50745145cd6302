#pragma once
// Changing an existing archive: it is rebuilt in memory and then replaces the
// old file.

#include <cstdint>
#include <string>

#include "archive/zipformat/ZipResult.h"

// Rebuilds the archive `archivePath` without its entries named `dropName`
// (ASCII case ignored) and, when `addPath` is not null, with the file
// `addPath` appended under the entry name `dropName`. The old archive is read
// without a password; the new one is unencrypted, re-added entries are
// deflated at `level` and get the current time, the old order is kept and the
// added file comes last. The new archive replaces the old file only once it is
// complete (an unnamed file in the same folder, named and renamed over it
// at the end): on any failure, and when the process is killed part-way, the
// old archive stays as it was and nothing else is left.
// Returns kZipOk, kZipOpenFailed (archive or file to add missing),
// kZipReadFailed (archive unreadable), kZipWriteFailed (no memory output, or
// the file cannot be replaced), or the failing reader or writer result (e.g.
// kZipWrongPassword for an encrypted entry).
ZipResult RewriteArchive(const std::string& archivePath, const std::string& dropName, const char* addPath,
                         int32_t level);
