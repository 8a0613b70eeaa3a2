/*
 * Shows the engine's clip-preparation jobs as a text over a progress bar. A timer polls the job
 * list; refresh stores the text and progress, and paint draws from those alone. The time at which
 * the badge turned visible decides when it may hide again.
 */
#include "timeline/ProxyBusyBadge.h"

#include "engine/BackgroundJobManager.h"
#include "engine/Engine.h"
#include "engine/model/ClipProxies.h"
#include "timeline/TimelineDrawing.h"

namespace zell
{
ProxyBusyBadge::ProxyBusyBadge (engine::Engine& engineToUse)
    : engine (engineToUse)
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    // Runs while the badge is hidden too, since polling is how it notices new work.
    startTimer (250);
}

ProxyBusyBadge::~ProxyBusyBadge()
{
    stopTimer();
}

int ProxyBusyBadge::countProxyJobs (double& meanProgress) const
{
    int count = 0;
    double sum = 0.0;

    for (const auto& job : engine.getBackgroundJobs().getJobs())
    {
        if (job.name.startsWith (engine::ClipProxies::jobNamePrefix))
        {
            ++count;
            // Clamped so that no job can pull the mean out of 0..1: 0.5 and 1.4 give 0.75.
            sum += juce::jlimit (0.0, 1.0, (double)job.progress);
        }
    }

    meanProgress = count > 0 ? sum / count : 1.0;
    return count;
}

void ProxyBusyBadge::refresh()
{
    double mean = 1.0;
    const auto count = countProxyJobs (mean);

    if (count > 0)
    {
        const auto newText = proxyBadgeText (count, mean);

        if (newText != text || mean != progress)
        {
            text = newText;
            progress = mean;
            repaint();
        }

        if (!isVisible())
        {
            setVisible (true);
            shownAt = juce::Time::getMillisecondCounter();
        }

        toFront (false);
    }
    else if (isVisible())
    {
        // Counted from when the badge appeared: one up for 0.5 s stays about another second, one
        // up for longer than 1.5 s goes at the first refresh without jobs.
        if (juce::Time::getMillisecondCounter() - shownAt >= 1500)
        {
            setVisible (false);
        }
        else if (text.containsChar ('('))
        {
            // This text has no '(', so it is set and repainted just once.
            text = "Audio clips ready";
            progress = 1.0;
            repaint();
        }
    }
}

void ProxyBusyBadge::paint (juce::Graphics& g)
{
    // One pixel less than the size, so the outline, centred on half pixels, is not cut off at the
    // edges.
    const auto w = (float)juce::jmax (getWidth() - 1, 0), h = (float)juce::jmax (getHeight() - 1, 0);
    const juce::Colour orange (0xfff5a623);

    g.setColour (juce::Colour (0xff15171c).withAlpha ((juce::uint8)0xe0));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 6.0f);
    g.setColour (orange.withAlpha ((juce::uint8)0xe6));
    g.drawRoundedRectangle (0.5f, 0.5f, w, h, 6.0f, 1.0f);

    const auto barHeight = juce::jmin (h, 2.0f);
    g.setColour (orange);
    g.fillRect (0.5f, h + 0.5f - barHeight, juce::jmax (0.0f, w * (float)progress), barHeight);

    g.setColour (juce::Colour (0xffeceef2));
    g.setFont (juce::Font (13.0f, juce::Font::plain));
    g.drawFittedText (text, 10, 2, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 4),
                      juce::Justification::centredLeft, 1);
}
} // namespace zell
