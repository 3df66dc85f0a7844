// SPDX-License-Identifier: MIT
#pragma once
// What a long export shows while the PNG is encoded: the busy pointer at
// once, and once the encode has taken about half a second, a small window
// with a progress bar and a button to cancel ("Abbrechen"; Esc cancels
// too), in the style of
// the open's. The window repaints meanwhile; it takes no other input until
// the export is done.

#include "toolkit/pngencoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <memory>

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

    // For the encoder: the bands done; Stop once the user has cancelled.
    tk::PngProgress Bands();

    // How long the encode runs before the progress window shows, in
    // milliseconds; a negative value gives the usual half second. For tests.
    static void SetDelay(int ms);

private:
    tk::PngGoOn Band(int done, int total);

    QWidget* window_;
    QString name_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};
