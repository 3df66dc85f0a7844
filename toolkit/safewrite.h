// SPDX-License-Identifier: MIT
#pragma once
// Puts bytes into a file whole or not at all, so that no failure (a full
// disk, no permission, a crash half way) costs the user the file that was
// there, and so that every name of the file sees the new contents.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tk {

// Writes `bytes` to `path`. Returns an empty string on success, else why it
// failed as a phrase ("no space left on device").
//
// - A file reached through symbolic links is written where the links end,
//   so each link still leads to it.
// - A file with one name is replaced by a complete new file written beside
//   it, synced, given the old file's permissions and owner, and renamed
//   over it.
// - A file with other hard links is written through, so that the other
//   names see the new contents too: the new contents first go completely
//   to a file beside it (proving the disk takes them), the old contents are
//   kept in a backup file beside it, and only then is the file itself
//   rewritten. A failure while rewriting puts the old contents back; the
//   backup is removed once the file holds the new contents.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);

// For tests: called before each write(2) with the bytes written so far to
// the file being written; a nonzero return fails that write with that errno.
using WriteFault = std::function<int(const QString& file, qint64 written)>;
void SetWriteFault(WriteFault fault);

} // namespace tk
