// SPDX-License-Identifier: MIT
#pragma once
// The recovery file: a header that says which picture it holds and the key
// rule its panels were keyed by (a file without one holds the default
// rule's), then every panel's pixels tile by tile, each distinct tile once
// (solid tiles as their word, tiles shared between panels as a reference,
// others compressed), and a checksum over everything.
//
// Writing runs on any thread once the pictures are worked out
// (tk::WorkOut), and replaces the file atomically: a temporary file
// written, synced and renamed over the old one. Reading checks everything
// before it hands anything back, so a damaged file changes nothing.

#include "editor/recovery/recoverycopy.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>

// Writes `copy` to `path`; the empty string, or a phrase saying why not.
// Once `stop` is set (from any thread) the write ends early, and the copy
// there before stays as it was.
QString WriteRecoveryFile(const RecoveryCopy& copy, const QString& path, const std::atomic<bool>* stop = nullptr);

// Why a file gave no copy: a damaged or foreign file is to be set aside;
// one that could not be read now, or wanted more memory than there is,
// may be tried again later.
enum class RecoveryFault { None, Damaged, Unreadable, Memory };

struct RecoveryRead {
    std::optional<RecoveryCopy> copy;
    QString why; // when there is no copy: a phrase saying why
    RecoveryFault fault = RecoveryFault::None;
};
// Reads only the header. `panels`: how many panels a copy of this window
// holds; a file with another number is not one of ours.
RecoveryRead ReadRecoveryInfo(const QString& path, std::size_t panels);
// Reads the whole copy. Interface thread: the pictures are built there.
RecoveryRead ReadRecoveryFile(const QString& path, std::size_t panels);
