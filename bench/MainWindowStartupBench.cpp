#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

// From the process start of the real program to its start-up log line "  main window: shown", as the program
// itself measures it, on the display of the environment (Xvfb), each start with a data folder of its own so every
// one is a first start. The splash and the made panels of the same starts are reported beside it.
namespace
{
/** The milliseconds of the start-up log line for step, or -1. */
double stepMs (const juce::String& log, const juce::String& step)
{
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line.endsWith ("ms  " + step))
            return line.upToFirstOccurrenceOf (" ms", false, false).trim().getDoubleValue();

    return -1.0;
}
} // namespace

static void mainWindowShown (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    double splashMs = 0, panelsMs = 0;

    for (auto _ : state)
    {
        const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("zellbox-startup-bench", {}, false);
        config.createDirectory();

        juce::ChildProcess program;
        const auto script = "XDG_CONFIG_HOME='" + config.getFullPathName() +
                            "' ZELLBOX_STARTUP_LOG=1 exec '" ZELLBOX_APP_PATH "' 2>/dev/null";

        if (!program.start (juce::StringArray{"/bin/sh", "-c", script}, 0))
        {
            state.SkipWithError ("the program did not start");
            return;
        }

        double shownMs = -1;

        for (int wait = 0; wait < 400 && shownMs < 0; ++wait)
        {
            juce::Thread::sleep (25);
            const auto text =
                config.findChildFiles (juce::File::findFiles, true, "StartupLog.txt")[0].loadFileAsString();
            shownMs = stepMs (text, "  main window: shown");
            splashMs += shownMs >= 0 ? stepMs (text, "splash made") : 0.0;
            panelsMs += shownMs >= 0 ? stepMs (text, "  main window: panels made") : 0.0;
        }

        program.kill();
        program.waitForProcessToFinish (5000);
        config.deleteRecursively();

        if (shownMs < 0)
        {
            state.SkipWithError ("no \"main window: shown\" in the start-up log");
            return;
        }

        state.SetIterationTime (shownMs / 1000.0);
    }

    state.counters["splash_ms"] = benchmark::Counter (splashMs, benchmark::Counter::kAvgIterations);
    state.counters["panels_made_ms"] = benchmark::Counter (panelsMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK (mainWindowShown)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
