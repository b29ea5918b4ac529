/*
 * Implements the rate controller. Each receiver report scales a bitrate estimate: a cut on heavy
 * loss or queueing, growth on a clean link. The estimate is clamped to the limits, and shape()
 * maps its share of the maximum to a frame rate and a downscale factor.
 */
#include "session/rate_control.h"

#include <algorithm>

RateControl::RateControl() : RateControl(Limits{}) {}

RateControl::RateControl(Limits limits) : m_limits(limits)
{
    reset();
}

void RateControl::reset()
{
    m_bitrate = m_limits.maxBitrate;
    m_minRtt = -1;
    m_out = shape(m_bitrate);
}

RateControl::Output RateControl::update(double fractionLost, double rttSeconds)
{
    fractionLost = std::clamp(fractionLost, 0.0, 1.0);
    bool queueing = false;
    // An unknown RTP round trip (zero or less) leaves the minimum untouched and never counts as
    // queueing.
    if (rttSeconds > 0) {
        if (m_minRtt < 0 || rttSeconds < m_minRtt)
            m_minRtt = rttSeconds;
        // Round trip far above the best seen: a queue is building up somewhere.
        queueing = rttSeconds > 0.25 && rttSeconds > 2 * m_minRtt;
    }
    // Example: 20% loss at 1,000,000 gives 900,000, while 1% loss gives 1,000,000 × 1.08 + 10,000
    // = 1,090,000 before clamping.
    if (fractionLost > 0.10)
        m_bitrate *= 1.0 - 0.5 * fractionLost;
    else if (queueing)
        m_bitrate *= 0.90;
    else if (fractionLost < 0.02)
        m_bitrate = m_bitrate * 1.08 + 10000;
    // 2..10 % loss: hold.
    m_bitrate = std::clamp(m_bitrate, double(m_limits.minBitrate), double(m_limits.maxBitrate));

    // Example with default limits: at 500,000 (ratio 0.42) shape picks scale 1.0, but a current
    // 1.5 is kept, because 500,000 < 540,000.
    Output next = shape(m_bitrate);
    // Resolution changes cost a key frame: go back up only with some margin.
    if (next.scaleDown < m_out.scaleDown && m_bitrate < 0.45 * m_limits.maxBitrate)
        next.scaleDown = m_out.scaleDown;
    m_out = next;
    return m_out;
}

RateControl::Output RateControl::shape(double bitrate) const
{
    const double r = bitrate / m_limits.maxBitrate;
    Output o;
    o.bitrate = int(bitrate);
    if (r >= 0.6)
        o.fps = m_limits.maxFps;
    else if (r >= 0.3)
        o.fps = std::min(m_limits.maxFps, 10);
    else
        o.fps = std::min(m_limits.maxFps, 7);
    if (r >= 0.35)
        o.scaleDown = 1.0;
    else if (r >= 0.18)
        o.scaleDown = 1.5;
    else
        o.scaleDown = 2.0;
    return o;
}
