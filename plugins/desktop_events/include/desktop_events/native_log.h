#pragma once
#include <QString>
#include <functional>

namespace desktop_events {

// The plug-in's diagnostics: plain lines on standard output. A sink set here
// (tests) receives the lines instead.
void nativeLog(const QString &line);
void setNativeLogSink(std::function<void(const QString &line)> sink);

}
