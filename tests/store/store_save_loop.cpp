// Changes the binding of main key 5 through the store again and again and
// prints each value once its save has returned, until it is killed.
// Usage: store_save_loop <config file> <first value>

#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    qInstallMessageHandler(quiet);
    const QString path = QString::fromLocal8Bit(argv[1]);
    for (qint64 value = QByteArray(argv[2]).toLongLong();; ++value) {
        QtXMLHelper(path, keyElementPath(false, 5))
            .setNodeAttribute(QStringLiteral("fullFilePath"), QString::number(value));
        std::printf("%lld\n", static_cast<long long>(value));
        std::fflush(stdout);
    }
}
