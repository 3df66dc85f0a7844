// SPDX-License-Identifier: MIT
#pragma once
// What a long open shows while it works: the busy pointer at once, and
// once the picture has taken about half a second to read, a small window
// with a progress bar and a button to cancel (Esc cancels too). The window
// repaints meanwhile; it takes no other input until the open is done.

#include "loader/loadpicture.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// Thrown out of the loader when the user cancels: the open stops before
// anything of the window has changed.
struct OpenCancelled {};

class OpenProgress {
public:
    // `window` is the one that opens `path`.
    OpenProgress(QWidget* window, const QString& path);
    ~OpenProgress();
    OpenProgress(const OpenProgress&) = delete;
    OpenProgress& operator=(const OpenProgress&) = delete;

    // For the loader: each row read; throws OpenCancelled once the user has
    // cancelled.
    tk::PictureRowObserver Rows();
    // The picture is read: the progress window goes, and with End the busy
    // pointer too (before a message, say). Each may be called again.
    void Read();
    void End();

    // How long reading runs before the progress window shows, in
    // milliseconds; a negative value gives the usual half second. For tests.
    static void SetDelay(int ms);

private:
    void Row(int y);

    QWidget* window_;
    QString name_;
    int rows_ = 0;
    QElapsedTimer clock_;
    qint64 lastLook_ = -1000;
    std::unique_ptr<QProgressDialog> dialog_;
    bool busy_ = false;
};
