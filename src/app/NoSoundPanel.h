#pragma once

#include "app/NoSoundCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zell::nosound
{
/** "Why is there no sound?": the findings of run() as rows, problems first, each with its fix button, under a title
    line that counts them. A fix is followed 300 ms later by a fresh check, so the row of a fixed problem goes by
    itself. Message thread. */
class Panel : public juce::Component
{
public:
    /** One finding: a card with its severity's bar and dot, the title and text, and the fix button when the finding
        names a fix (disabled, saying "Not available yet", while that fix cannot run). */
    class Row : public juce::Component
    {
    public:
        explicit Row (Finding);

        const Finding& getFinding() const noexcept { return finding; }
        juce::TextButton& getButton() noexcept { return button; }
        bool hasButton() const noexcept { return finding.actionLabel.isNotEmpty(); }

        /** The row's height when it is width wide: its text laid out at width - 44, plus room for the button. */
        int heightFor (int width) const;

        /** The colour of bar and dot for a severity. */
        static juce::Colour severityColour (int severity);

        void paint (juce::Graphics&) override;
        void resized() override;

        std::function<void()> onFixed; // after the fix ran

    private:
        juce::AttributedString text() const;

        Finding finding;
        juce::TextButton button;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
    };

    /** Builds the panel at 560 x 520 and runs the checks. */
    explicit Panel (Context);
    ~Panel() override;

    /** Runs the checks again and rebuilds the rows and the title line. */
    void refresh();

    static constexpr int refreshDelayMs = 300;

    const juce::OwnedArray<Row>& getRows() const noexcept { return rows; }
    juce::String getTitleLine() const { return title.getText(); }
    juce::TextButton& getCheckAgainButton() noexcept { return checkAgainButton; }
    juce::TextButton& getAudioSettingsButton() noexcept { return audioSettingsButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    Context context;
    juce::Label title;
    juce::Viewport viewport;
    juce::Component rowContainer;
    juce::OwnedArray<Row> rows;
    juce::TextButton checkAgainButton{"Check again"}, audioSettingsButton{"Audio & input settings..."},
        closeButton{"Close"};

    JUCE_DECLARE_WEAK_REFERENCEABLE (Panel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace zell::nosound
