// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#pragma once
// "Über Velumbra": the program's name, version, what it does and its
// licence.

class QMainWindow;
class QMessageBox;
class QWidget;

// The box, not yet shown; the caller owns it.
QMessageBox* CreateAboutBox(QWidget* parent);
// Shows the box and waits until it is closed.
void ShowAbout(QWidget* parent);
// "&Hilfe" with "Über Velumbra", added after the window's other menus.
void CreateHelpMenu(QMainWindow& window);
