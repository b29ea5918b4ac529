#pragma once
#include <QString>

#include "session/rtc_types.h"

// Rewrites every video section of an SDP so that it offers VP8 and its
// retransmission format only. Sections without VP8 stay as they are; when no
// section changes (or the text does not parse) the text is returned untouched.
QString fixSdpText(const QString &sdp);
rtc::SessionDescription fixSdp(const rtc::SessionDescription &description);
