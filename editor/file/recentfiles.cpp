// SPDX-License-Identifier: MIT
#include "editor/file/recentfiles.h"

#include "toolkit/filename.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace {

// These names are the format of the stored settings; under a changed name, the list or folder
// saved earlier would no longer be found.
const QString kFilesKey = QStringLiteral("RecentFiles/files");
const QString kFolderKey = QStringLiteral("RecentFiles/lastFolder");

// Each operation opens its own object and lets it go at the end, which also writes out pending
// changes. Nothing is cached in RecentFiles, so entries from another running copy can be seen.
std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(); // the application's one settings file
}

void Warn(const QSettings& s, const QString& what)
{
    // The settings file's name as its exact bytes.
    QByteArray line =
        QCoreApplication::translate("RecentFiles", "velumbra: %1 in %2 are ignored\n").arg(what).toLocal8Bit();
    // "%2" is still in the text after arg, which filled only "%1". The file name is put in after
    // the conversion to the local encoding, so that conversion cannot alter its bytes.
    std::fputs(line.replace("%2", QFile::encodeName(s.fileName())).constData(), stderr);
}

// A name kept in the settings must come back as the same bytes: a name
// that is not valid UTF-8 would not, and is not kept.
bool Keepable(const QString& path)
{
    // A relative name is refused because it would mean another file under another working
    // directory.
    return QFileInfo(path).isAbsolute() && tk::DisplayFileName(path) == path;
}

// Turns whatever the settings hold into a usable list: absolute names, no duplicates, at most
// kMaxFiles. A missing entry is normal and gives an empty list without a warning.
QStringList ReadFiles(const QSettings& s)
{
    if (s.status() != QSettings::NoError) {
        Warn(s, QCoreApplication::translate("RecentFiles", "the settings, which cannot be read,"));
        return {};
    }
    const QVariant v = s.value(kFilesKey);
    if (!v.isValid())
        return {};
    // One entry is read back as a plain string.
    const int type = v.metaType().id();
    if (type != QMetaType::QStringList && type != QMetaType::QString) {
        Warn(s,
             QCoreApplication::translate("RecentFiles", "the recent files, which are not a list of file names,"));
        return {};
    }
    QStringList out;
    bool foreign = false;
    for (const QString& f : v.toStringList()) {
        if (!Keepable(f) || out.contains(f)) {
            // Only noted here, so that several bad entries give one warning. The good entries
            // around them are kept.
            foreign = true;
            continue;
        }
        if (out.size() < RecentFiles::kMaxFiles)
            out << f;
    }
    if (foreign)
        Warn(s, QCoreApplication::translate("RecentFiles", "recent files that are not absolute file names"));
    return out;
}

} // namespace

RecentFiles::RecentFiles(std::function<void(const QString&)> open) : open_(std::move(open))
{
}

void RecentFiles::createMenu(QMenu* datei)
{
    QMenu* menu = datei->addMenu(QCoreApplication::translate("RecentFiles", "&Zuletzt geöffnet"));
    menu->setObjectName(QStringLiteral("mnuRecent"));
    // A QMenu does not show the tool tips of its actions by default, and here they carry the full
    // path.
    menu->setToolTipsVisible(true);
    // Filled as it opens: another Velumbra may have added a file, and a
    // file may have gone since.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { FillMenu(menu); });
    FillMenu(menu);
}

void RecentFiles::FillMenu(QMenu* menu)
{
    menu->clear();
    const QStringList files = Files();
    // A file that is gone stays in the list but is disabled, with the reason in its tool tip;
    // since the menu is refilled on opening, it works again once the file is back.
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        QString name = tk::DisplayFileName(QFileInfo(path).fileName());
        // A single "&" would be taken as the mark of a shortcut letter: "a&b.png" must be given as
        // "a&&b.png" to show as it is.
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The shortcut digit counts from 1 and the tenth entry gets 0: i = 0 gives 1, i = 9 gives
        // 0. The object name below counts from 0.
        const QString number = QString::number((i + 1) % 10);
        QAction* a = menu->addAction(QLatin1Char('&') + number + QLatin1Char(' ') + name);
        a->setObjectName(QStringLiteral("mnuRecent_%1").arg(i));
        const QString shown = QDir::toNativeSeparators(path);
        if (QFileInfo(path).isFile()) {
            a->setToolTip(shown);
        } else {
            a->setEnabled(false);
            a->setToolTip(
                QCoreApplication::translate("RecentFiles", "\u201C%1\u201D is no longer there.").arg(shown));
        }
        QObject::connect(a, &QAction::triggered, menu, [this, path] { open_(path); });
    }
    if (!files.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(QCoreApplication::translate("RecentFiles", "&Liste leeren"));
    clear->setObjectName(QStringLiteral("mnuRecentClear"));
    clear->setEnabled(!files.isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [this] { Clear(); });
}

QStringList RecentFiles::Files() const
{
    return ReadFiles(*OpenSettings());
}

// The folder may have been removed since it was stored; StartFolder checks that before using it.
QString RecentFiles::LastFolder() const
{
    const auto s = OpenSettings();
    const QVariant v = s->value(kFolderKey);
    if (!v.isValid() || s->status() != QSettings::NoError)
        return {};
    if (v.metaType().id() != QMetaType::QString || !QFileInfo(v.toString()).isAbsolute()) {
        Warn(*s,
             QCoreApplication::translate("RecentFiles", "the last folder, which is not an absolute folder name,"));
        return {};
    }
    return v.toString();
}

// The newest file comes first and is listed once: adding b to a, b, c gives b, a, c. The folder is
// stored before the name is tested, so a file whose own name cannot be kept still leaves its
// folder behind.
void RecentFiles::Add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    UsedFolder(QFileInfo(absolute).absolutePath());
    if (!Keepable(absolute))
        return;
    const auto s = OpenSettings();
    QStringList files = ReadFiles(*s);
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > kMaxFiles)
        files.removeLast();
    s->setValue(kFilesKey, files);
}

void RecentFiles::UsedFolder(const QString& folder)
{
    if (Keepable(folder))
        OpenSettings()->setValue(kFolderKey, folder);
}

// Removes the list only; the last folder stays and still serves StartFolder.
void RecentFiles::Clear()
{
    OpenSettings()->remove(kFilesKey);
}

// Takes the first that exists: the picture's own folder, the last one used, the system's pictures
// folder. The home folder is the final answer and is not tested.
QString RecentFiles::StartFolder(const QString& picturePath) const
{
    const auto isFolder = [](const QString& f) { return !f.isEmpty() && QFileInfo(f).isDir(); };
    if (!picturePath.isEmpty()) {
        const QString folder = QFileInfo(picturePath).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    const QString last = LastFolder();
    if (isFolder(last))
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (isFolder(pictures))
        return pictures;
    return QDir::homePath();
}
