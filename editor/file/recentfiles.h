// SPDX-License-Identifier: MIT
#pragma once
// "Zuletzt geöffnet": the ten files most recently opened or saved, newest
// first, and the folder the user last worked in; both kept in the user's
// settings, so that every Velumbra shares them and they outlast a restart.
// Settings that are damaged or not Velumbra's own are ignored with a
// warning on stderr.

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;

class RecentFiles {
public:
    static constexpr int kMaxFiles = 10;

    // `open` opens a chosen file as "Öffnen" does.
    explicit RecentFiles(std::function<void(const QString&)> open);

    // The submenu, after "Speichern unter…".
    void createMenu(QMenu* datei);

    // `path` was opened or saved: it goes to the top of the list, and its
    // folder is the last one used.
    void Add(const QString& path);
    // A file was written or chosen in `folder`.
    void UsedFolder(const QString& folder);
    void Clear();

    // As the settings hold them now (another window may have changed them).
    QStringList Files() const;
    QString LastFolder() const;

    // Where a file dialog starts: the folder of `picturePath` when there is
    // one, else the last folder used, else the desktop's Pictures folder,
    // else home. Only folders that exist count.
    QString StartFolder(const QString& picturePath) const;

private:
    void FillMenu(QMenu* menu);

    std::function<void(const QString&)> open_;
};
