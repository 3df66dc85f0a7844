// SPDX-License-Identifier: MIT
#include "editor/file/filedrop.h"

#include "toolkit/filename.h"
#include "toolkit/msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

QString Shown(const QUrl& url)
{
    const QString local = FileDrop::LocalFile(url);
    return local.isEmpty() ? url.toDisplayString() : QDir::toNativeSeparators(tk::DisplayFileName(local));
}

} // namespace

FileDrop::FileDrop(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window), window_(window), open_(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

QString FileDrop::LocalFile(const QUrl& url)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return {};
    // The path's bytes as the URL escapes them: a name that is not UTF-8
    // comes through exact.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return bytes.isEmpty() ? QString() : tk::FileNameFromNative(bytes);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Read as the drag comes in: over X, a Qt source's data can come
        // back empty at the drop itself, though the drop is accepted.
        if (event->type() == QEvent::DragEnter)
            entered_ = e->mimeData() ? e->mimeData()->urls() : QList<QUrl>();
        if (e->mimeData() && e->mimeData()->hasUrls()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return true;
        }
        return false;
    }
    case QEvent::DragLeave: entered_.clear(); return false;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (!e->mimeData() || !e->mimeData()->hasUrls())
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        Dropped(*e->mimeData());
        return true;
    }
    default: return false;
    }
}

void FileDrop::Dropped(const QMimeData& data)
{
    QList<QUrl> urls = data.urls();
    if (urls.isEmpty())
        urls = entered_;
    entered_.clear();
    if (urls.isEmpty())
        return;
    // After the drop has been answered: the source is not kept waiting on a
    // question or a long open.
    QPointer<FileDrop> self(this);
    QTimer::singleShot(0, this, [self, urls] {
        if (self)
            self->OpenFirst(urls);
    });
}

void FileDrop::OpenFirst(const QList<QUrl>& urls)
{
    const QString first = LocalFile(urls.first());
    if (first.isEmpty()) {
        tk::MsgBox(&window_, tk::MsgIcon::Warning, QStringLiteral("Velumbra"),
                   QCoreApplication::translate(
                       "FileDrop", "Cannot open \u201C%1\u201D: only local files and file:// URLs can be opened.")
                       .arg(Shown(urls.first())));
    } else {
        open_(first);
    }
    if (urls.size() < 2)
        return;
    QStringList rest;
    for (qsizetype i = 1; i < urls.size(); ++i)
        rest << QStringLiteral("\u201C%1\u201D").arg(Shown(urls[i]));
    tk::MsgBox(
        &window_, tk::MsgIcon::Warning, QStringLiteral("Velumbra"),
        QCoreApplication::translate("FileDrop", "Velumbra shows one picture at a time; these were not opened: %1.")
            .arg(rest.join(QStringLiteral(", "))));
}
