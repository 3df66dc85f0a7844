// SPDX-License-Identifier: MIT
// Helper for the real-window tests: a drag of files as a file manager
// starts one, through the X server's drag and drop protocol (XDND).
//
//   dragfiles X,Y URL...
//       shows a small window named "dragfiles" with its top-left corner at
//       X,Y; a press of the left button in it starts a drag of the URLs
//       (text/uri-list), which the pointer then carries where the test
//       moves it. Prints the action the target took ("copy", "move",
//       "link" or "none") once the drag is over, and ends.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setWindowTitle(QStringLiteral("dragfiles"));
        setFixedSize(80, 60);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::darkGreen);
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        const char* name = done == Qt::CopyAction   ? "copy"
                           : done == Qt::MoveAction ? "move"
                           : done == Qt::LinkAction ? "link"
                                                    : "none";
        std::printf("%s\n", name);
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const QStringList at = args.value(0).split(QLatin1Char(','));
    if (args.size() < 2 || at.size() != 2) {
        std::fprintf(stderr, "usage: dragfiles X,Y URL...\n");
        return 2;
    }
    QList<QUrl> urls;
    for (const QString& a : args.mid(1))
        urls << QUrl(a);
    Source source(urls);
    source.move(at[0].toInt(), at[1].toInt());
    source.show();
    return QApplication::exec();
}
