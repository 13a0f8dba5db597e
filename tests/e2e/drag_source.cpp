// A small window of another program that starts a real drag of the files
// given, the way a file manager does: a URL list and no plain text. When the
// drag ends it prints what the target did: copy, move, link or ignore.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class Source : public QWidget
{
public:
    explicit Source(const QStringList &paths) : paths(paths) {}

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        const char *name = done == Qt::CopyAction ? "copy"
                           : done == Qt::MoveAction ? "move"
                           : done == Qt::LinkAction ? "link"
                                                    : "ignore";
        std::printf("%s\n", name);
        std::fflush(stdout);
    }

private:
    QStringList paths;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    Source source(paths);
    source.setWindowTitle(QStringLiteral("drag-source"));
    source.setGeometry(20, 20, 120, 120);
    source.show();
    return app.exec();
}
