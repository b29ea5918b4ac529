#include "desktop_events/native_log.h"

#include <cstdio>

namespace desktop_events {

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}
}

void nativeLog(const QString &line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setNativeLogSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}

}
