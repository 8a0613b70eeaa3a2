#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A two-channel level meter in dB (-60 at the bottom, +6 at the top) with a held peak per channel that drops to the
    current level after 1200 ms, and a clip latch per channel that only a click or the owner clears. The owner
    pushes levels on its own timer. Message thread only. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override;

    /** Pushes the current levels; held peaks and clip latches follow them. Repaints when what it shows changed. */
    void setLevels (float leftDb, float rightDb);

    /** Both levels and peaks back to -60; the clip latches and peak times stay. Repaints when that changed what it
        shows. */
    void reset();

    float getLeftLevel() const noexcept { return leftLevel; }
    float getRightLevel() const noexcept { return rightLevel; }
    float getLeftPeak() const noexcept { return leftPeak; }
    float getRightPeak() const noexcept { return rightPeak; }

    /** Clip latches; owners that reset a peak clear them too. */
    bool clipLeft = false, clipRight = false;

    /** The millisecond clock the peak hold runs on; empty means the framework's high-resolution counter. */
    std::function<double()> clock;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** The fraction of a meter's height a level fills: -60 dB is 0, +6 dB is 1. */
    static float norm (float db) noexcept { return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 66.0f); }

private:
    float leftLevel = -60.0f, rightLevel = -60.0f;
    float leftPeak = -60.0f, rightPeak = -60.0f;
    float leftPeakTime = 0.0f, rightPeakTime = 0.0f;

    /** What the meter draws: levels and peaks held to its scale, and the clip latches. */
    struct Shown
    {
        float left, right, leftPeak, rightPeak;
        bool clipLeft, clipRight;

        bool operator!= (const Shown& other) const noexcept
        {
            return left != other.left || right != other.right || leftPeak != other.leftPeak ||
                   rightPeak != other.rightPeak || clipLeft != other.clipLeft || clipRight != other.clipRight;
        }
    };

    Shown shown() const noexcept;
    std::optional<Shown> painted;
    void repaintWhenChanged();

    static void drawBar (juce::Graphics&, int x, int y, int w, int h, float level, float peak, bool clip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

namespace zell
{
/** The dB scale beside a level meter: ticks and labels for 0, -12, -24, -48, -6 and +6 dB drawn in area, aligned to
    meterBounds (same coordinates); labels that would crowd one already drawn are left out, in that order. Draws
    nothing beside a meter 50 px high or less, or in an area narrower than 14 px. */
void drawDbScale (juce::Graphics&, juce::Rectangle<int> area, juce::Rectangle<int> meterBounds);

/** One mark of the dB scale: its tick row and, when its label has room, the label's top. */
struct DbScaleMark
{
    int db = 0, y = 0;
    bool labelled = false;
    int labelTop = 0;
};

/** The marks drawDbScale draws, in drawing order; none where it draws nothing. */
std::vector<DbScaleMark> dbScaleMarks (juce::Rectangle<int> area, juce::Rectangle<int> meterBounds);

/** The snowflake mark of a frozen track around a centre; leaves the context's colour set to the icon colour. */
void drawFreezeIcon (juce::Graphics&, float centreX, float centreY, float radius);
} // namespace zell
