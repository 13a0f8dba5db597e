// A small window of another program that starts a real drag of the files
// given, the way a file manager does: a URL list and no plain text. With
// "--text TEXT" it drags that text alone, as an editor drags a selection.
//
// It prints one line per answer the drop target sends back ("status 3
// accepted" or "status 4 refused", counted from 1), so that a test can tell
// when the target has seen the pointer where the test put it, and when the
// drag ends what the target did: copy, move, link or ignore.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace {

// XdndStatus messages reaching this program, as the XDND protocol defines them.
class StatusReporter : public QAbstractNativeEventFilter
{
public:
    StatusReporter()
    {
        xcb_connection_t *c = QX11Info::connection();
        const char name[] = "XdndStatus";
        if (xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)) {
            statusAtom = reply->atom;
            std::free(reply);
        }
    }

    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = static_cast<const xcb_client_message_event_t *>(message);
        if (statusAtom == XCB_NONE || client->type != statusAtom)
            return false;
        // data32[1], bit 0: the target would accept a drop here.
        std::printf("status %d %s\n", ++count, (client->data.data32[1] & 1) ? "accepted" : "refused");
        std::fflush(stdout);
        return false;
    }

private:
    xcb_atom_t statusAtom = XCB_NONE;
    int count = 0;
};

class Source : public QWidget
{
public:
    Source(const QStringList &paths, const QString &text) : paths(paths), text(text) {}

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        if (paths.isEmpty()) {
            data->setText(text);
        } else {
            QList<QUrl> urls;
            for (const QString &path : paths)
                urls << QUrl::fromLocalFile(path);
            data->setUrls(urls);
        }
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
    QString text;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    StatusReporter reporter;
    app.installNativeEventFilter(&reporter);
    QStringList paths;
    QString text;
    if (argc == 3 && qstrcmp(argv[1], "--text") == 0)
        text = QString::fromLocal8Bit(argv[2]);
    else
        for (int i = 1; i < argc; ++i)
            paths << QString::fromLocal8Bit(argv[i]);
    Source source(paths, text);
    source.setWindowTitle(QStringLiteral("drag-source"));
    source.setGeometry(20, 20, 120, 120);
    source.show();
    return app.exec();
}
