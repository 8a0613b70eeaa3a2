#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zell
{
/** The label under a fader: shows the fader level in dB ("-inf" at -59.5 dB and below) and takes a typed level after
    a double-click. Message thread only. */
class DbReadout : public juce::Label
{
public:
    DbReadout();
    ~DbReadout() override;

    /** Shows a level; skips changes under 0.049 dB and does nothing while the text is being edited. */
    void setDb (double db);

    /** Called with the level the user typed, already limited to -60 .. +6 dB. */
    std::function<void (float)> onValueTyped;

    /** The text a level reads as. */
    static juce::String textFor (double db);

    /** The level typed text asks for, limited to -60 .. +6 dB; none when the text holds no number. */
    static std::optional<float> parseTyped (const juce::String& text);

    static constexpr float minimumDb = -60.0f, maximumDb = 6.0f;

protected:
    void editorShown (juce::TextEditor*) override;

private:
    double lastShown = 1e9;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbReadout)
};
} // namespace zell
