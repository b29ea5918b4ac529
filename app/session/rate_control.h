#pragma once

// Sender-side adaptation of the one video encoding ("balanced" degradation):
// webrtcbin has no bandwidth estimator, so the bitrate follows the receiver
// reports (loss fraction and round-trip time), and the frame rate and then the
// resolution step down with it. Never exceeds the configured caps; recovers
// gradually when the link is clean again.
class RateControl {
public:
    struct Limits {
        int maxBitrate = 1200000;
        int maxFps = 15;
        int minBitrate = 150000;
    };
    struct Output {
        int bitrate = 0;
        int fps = 0;
        double scaleDown = 1.0;   // 1.0 = full size, 2.0 = half width and height
        bool operator==(const Output &o) const
        {
            return bitrate == o.bitrate && fps == o.fps && scaleDown == o.scaleDown;
        }
    };

    RateControl();
    explicit RateControl(Limits limits);
    void reset();

    // One receiver report. fractionLost in [0, 1] since the previous report,
    // rttSeconds < 0 when unknown.
    Output update(double fractionLost, double rttSeconds);
    Output current() const { return m_out; }
    const Limits &limits() const { return m_limits; }

private:
    Output shape(double bitrate) const;
    Limits m_limits;
    double m_bitrate;
    double m_minRtt = -1;
    Output m_out;
};
