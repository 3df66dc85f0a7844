// SPDX-License-Identifier: MIT
#pragma once
// Pictures beyond the first on the command line ("open with" on several
// files) each open in a Velumbra of their own, so that every picture gets a
// window.

#include <QByteArray>
#include <QList>
#include <QString>

// The argument that names the local file `name` (its bytes, relative to
// `folder` unless absolute) for a new Velumbra, exact whatever its bytes:
// a file:// URL with every byte outside the unreserved set escaped.
QString NewWindowArgument(const QByteArray& name, const QByteArray& folder);

// Starts `program` once for each of `names`; says on stderr which it could
// not start.
void OpenInNewWindows(const QString& program, const QList<QByteArray>& names);
