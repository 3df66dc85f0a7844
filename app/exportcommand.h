// SPDX-License-Identifier: MIT
#pragma once
// `velumbra --export`: each picture read, keyed and written as the window's
// export writes it, with no window and no display. One line a picture: on
// standard output the picture, the file written and the counts; on
// standard error the true reason a picture failed. A failed picture does
// not stop the others.

#include "app/exportrequest.h"

#include <QString>

#include <cstdio>

// The file `input` is written to: the request's output, or beside the
// input or in the output folder, named as the window's export names it
// (PICTURE-transparent.png, PICTURE-mask.png, PICTURE-cutout.png) or
// PICTURE.ico.
QString ExportOutputFor(const ExportRequest& request, const QString& input);

// Writes every file of the request; 0 when all were written, 1 when any
// failed. Pictures are read and written several at a time; the keying and
// encoding of each use all of the machine's threads, and where the rule
// keys each pixel by its colour alone (streamedexport.h) they go on while
// the picture decodes. The lines come in the order of the files.
int RunExport(const ExportRequest& request, std::FILE* out, std::FILE* err);
