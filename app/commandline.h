// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#pragma once
// What the command line asks for, read before any window system is touched,
// so that --help, --version and a wrong argument need no display.

#include "app/exportrequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum class CommandAction { Run, Help, Version, Export, Error };

struct CommandLine {
    CommandAction action = CommandAction::Run;
    // The picture to open at start, as the bytes of its local file name (a
    // file:// URL already decoded); empty when none was given.
    QByteArray picture;
    // Further pictures: the window shows one at a time, and each of these
    // opens in a Velumbra of its own.
    QList<QByteArray> notOpened;
    // For Export: what to write, with the files named (file:// URLs decoded).
    ExportRequest exportRequest;
    // For Error: what was wrong, in one line.
    QString error;
};

// argv[0] is the program; Qt's own options (-platform, -style, ...) are let
// through for QApplication, which takes them out of argv itself.
CommandLine ParseCommandLine(int argc, const char* const* argv);

QString HelpText();
QString VersionText();
