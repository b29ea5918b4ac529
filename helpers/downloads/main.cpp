// talvion-downloads [--lang=xx] [--port=N] [--hidden]
#include <QApplication>
#include <cstdio>

#include "downloads_window.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString lang = QStringLiteral("en");
    int port = 4040;
    bool hidden = false;
    // Arguments after the program name. Unknown ones are ignored, and a flag given twice keeps its
    // last value.
    for (const QString &a : app.arguments().mid(1)) {
        if (a.startsWith(QLatin1String("--lang=")))
            lang = a.mid(7);
        else if (a.startsWith(QLatin1String("--port=")))
            port = a.mid(7).toInt();
        else if (a == QLatin1String("--hidden"))
            hidden = true;
    }
    DownloadsWindow w(lang);
    // The port bound may be higher than the one asked for when that one is taken. 0 means none of
    // the tried ports was free.
    const int actual = w.listen(port);
    if (!actual) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", actual);
    std::fflush(stdout);
    if (!hidden)
        w.show();
    return app.exec();
}
