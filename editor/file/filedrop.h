// SPDX-License-Identifier: MIT
#pragma once
// Files dropped on the window: the first local file opens as by "Öffnen";
// the rest are named in a message as not opened; a URL that is no local
// file gets a message saying so. The drop only reads what is dropped; the
// open runs once the drop is over, so that the program the files came from
// does not wait on a question.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

class FileDrop : public QObject {
public:
    // `open` opens a file as "Öffnen" does after its dialog, asking first
    // when the picture has changes.
    FileDrop(QWidget& window, std::function<void(const QString&)> open);

    // The local file `url` names by its exact bytes, or empty when it names
    // none.
    static QString LocalFile(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Dropped(const QMimeData& data);
    void OpenFirst(const QList<QUrl>& urls);

    QWidget& window_;
    std::function<void(const QString&)> open_;
    QList<QUrl> entered_; // what the drag under way offered as it came in
};
