// SPDX-License-Identifier: MIT
#pragma once
// File names are bytes to the system, and need not be valid UTF-8. A QString
// carries such a name without loss: each byte that is not part of valid
// UTF-8 travels as one of U+DC80..U+DCFF, which valid text never holds alone.

#include <QByteArray>
#include <QString>

namespace tk {

// The name for `bytes`, exact: NativeFileName gives the same bytes back.
QString FileNameFromNative(const QByteArray& bytes);
// The bytes to hand the system for `name`.
QByteArray NativeFileName(const QString& name);
// `name` for people: each byte that was not valid UTF-8 shows as U+FFFD.
QString DisplayFileName(const QString& name);

// The picture named on the command line, given as Qt parsed it: the same
// argument from argv, by its exact bytes, when one matches.
QString FileNameArgument(const QString& parsed, int argc, char** argv);

} // namespace tk
