#pragma once

#include <QImage>
#include <benchmark/benchmark.h>

#include <array>

// The frames a paint benchmark renders into, two in turn. Every iteration paints on a cleared
// frame; after it, outside the timed region, the frame is checked: something was painted and,
// where every iteration changes what is shown, the picture differs from the one before. A view
// that served a kept picture, or ignored the change, fails the benchmark instead of reporting a
// time for work it did not do.
class PaintedFrames
{
public:
    enum class Expect
    {
        painted, // the same picture every iteration, drawn anew
        changed, // a new picture every iteration
    };

    PaintedFrames(QSize size, Expect expect) : m_expect(expect)
    {
        for (QImage& frame : m_frames) {
            frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::transparent);
        }
        m_blank = m_frames[0].copy();
    }

    // This iteration's frame, cleared.
    QImage& current() { return m_frames[m_current]; }

    // Checks this iteration's frame and clears the next one, outside the timed region. False when
    // the check failed the benchmark: the caller's loop must end at once (break).
    bool endIteration(benchmark::State& state)
    {
        state.PauseTiming();
        const QImage& painted = m_frames[m_current];
        const char* failure = nullptr;
        if (painted == m_blank)
            failure = "the iteration painted nothing";
        else if (m_expect == Expect::changed && painted == m_frames[1 - m_current])
            failure = "the iteration painted the picture of the iteration before";
        if (failure) {
            state.SkipWithError(failure);
            return false;
        }
        m_current = 1 - m_current;
        m_frames[m_current].fill(Qt::transparent);
        state.ResumeTiming();
        return true;
    }

private:
    Expect m_expect;
    std::array<QImage, 2> m_frames;
    QImage m_blank;
    int m_current = 0;
};
