// SPDX-License-Identifier: MIT
#pragma once
// What a long export shows while its picture is made and encoded, on a
// thread of its own: the busy pointer at once, and once the export has
// taken about half a second, a small window with a progress bar and a
// button to cancel ("Abbrechen"; Esc cancels too), in the style of the
// open's. The window repaints meanwhile; it takes no other input until the
// export is done. Closing the window meanwhile stops the work as a cancel
// does.

#include "toolkit/pngencoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>

class QProgressDialog;
class QWidget;

class ExportProgress {
    Q_DECLARE_TR_FUNCTIONS(ExportProgress)
public:
    // `window` is the one that writes `path`.
    ExportProgress(QWidget* window, const QString& path);
    ~ExportProgress();
    ExportProgress(const ExportProgress&) = delete;
    ExportProgress& operator=(const ExportProgress&) = delete;

    // Runs `work` on a thread of its own and returns when it is done,
    // raising what it raised; this thread shows the progress meanwhile.
    // `work` tells the encoder's bands through the progress it is handed,
    // which says Stop once the user has cancelled or the window has closed
    // (or gone), and asks it with (0, 0)
    // between the steps before the encode. Where no thread can be started,
    // `work` runs here, untold.
    void Run(const std::function<void(const tk::PngProgress& bands)>& work);

    // How long the encode runs before the progress window shows, in
    // milliseconds; a negative value gives the usual half second. For tests.
    static void SetDelay(int ms);

    // The window closed or went while the work ran: the caller's owner may
    // be gone with it, so nothing of the window is touched after Run.
    bool WindowClosed() const;

private:
    // Shows how far the work is; false once the user has cancelled.
    bool Show(int done, int total);

    QPointer<QWidget> window_;
    bool wasVisible_;
    QString name_;
    QElapsedTimer clock_;
    // A child of the window, which takes it along if it goes first.
    QPointer<QProgressDialog> dialog_;
};
