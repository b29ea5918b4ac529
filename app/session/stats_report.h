#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "session/rtc_types.h"

// Writes the encoder and decoder figures of one statistics snapshot to the
// application log (info) and grades the received picture. Returns
// "FPS: <fps> - Quality:<alta|media|bassa>". The log lines are also appended
// to `lines` when given.
QString parseAndDisplayStats(const QList<rtc::StatsReport> &reports, QStringList *lines = nullptr);
