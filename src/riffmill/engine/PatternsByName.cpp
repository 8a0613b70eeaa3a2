#include "riffmill/engine/PatternsByName.h"

#include "riffmill/engine/BassPatterns.h"
#include "riffmill/engine/DrumPatterns.h"
#include "riffmill/engine/GuitarPatterns.h"
#include "riffmill/engine/UserPatternRegistry.h"

namespace riffmill
{
namespace
{
void appendShifted (StepList& row, const StepList& half, int shift)
{
    for (auto step : half)
        row.add (step + shift);
}

// Built-in 12/8 patterns hold half a bar; the editor shows the whole bar.
bool isTwelveEightHalf (const juce::String& name)
{
    return name.startsWith ("twelveEight") && !name.endsWith ("B");
}
} // namespace

bool fillPatternByName (const juce::String& name, StepList& snare, StepList& tomHi, StepList& tomMid, StepList& tomLo,
                        StepList& crash, StepList& sideStick, StepList& crashBell)
{
    for (auto* row : {&snare, &tomHi, &tomMid, &tomLo, &crash, &sideStick, &crashBell})
        row->clearQuick();

    DrumFill fill;
    if (const auto* user = detail::findByName (userFillPatterns(), name))
    {
        fill = drumFillFromUser (*user);
    }
    else
    {
        const auto& builtIn = drumFills();
        const auto it = builtIn.find (name);
        if (it == builtIn.end())
            return false;
        fill = it->second;
    }

    snare = fill.snare;
    tomHi = fill.tomHi;
    tomMid = fill.tomMid;
    tomLo = fill.tomLo;
    crash = fill.crash;
    sideStick = fill.sideStick;
    crashBell = fill.crashBell;
    return true;
}

bool drumGrooveByName (const juce::String& name, StepList& kick, StepList& snare, StepList& hat, StepList& openHat,
                       StepList& ride, StepList& sideStick, StepList& rideBell)
{
    for (auto* row : {&kick, &snare, &hat, &openHat, &ride, &sideStick, &rideBell})
        row->clearQuick();

    DrumGroove groove;
    if (const auto* user = detail::findByName (userDrumPatterns(), name))
    {
        groove = drumGrooveFromUser (*user);
    }
    else
    {
        const auto& builtIn = drumGrooves();
        const auto it = builtIn.find (name);
        if (it == builtIn.end())
            return false;
        groove = it->second;

        if (isTwelveEightHalf (name))
        {
            const auto second = builtIn.find (name + "B");
            const auto& half = second != builtIn.end() ? second->second : it->second;
            appendShifted (groove.kick, half.kick, 12);
            appendShifted (groove.snare, half.snare, 12);
            appendShifted (groove.hat, half.hat, 12);
            appendShifted (groove.ride, half.ride, 12);
            appendShifted (groove.openHat, half.openHat, 12);
            appendShifted (groove.sideStick, half.sideStick, 12);
            appendShifted (groove.rideBell, half.rideBell, 12);
        }
    }

    kick = groove.kick;
    snare = groove.snare;
    hat = groove.hat;
    openHat = groove.openHat;
    ride = groove.ride;
    sideStick = groove.sideStick;
    rideBell = groove.rideBell;
    return true;
}

bool drumGroovePercussion (const juce::String& name, std::map<int, StepList>& percussion)
{
    percussion.clear();

    if (const auto* user = detail::findByName (userDrumPatterns(), name))
    {
        percussion = user->perc;
        return true;
    }

    const auto& builtIn = drumGrooves();
    if (const auto it = builtIn.find (name); it != builtIn.end())
    {
        percussion = it->second.perc;
        return true;
    }
    return false;
}

bool guitarPatternByName (const juce::String& name, StepList& steps, juce::Array<int>& voices)
{
    steps.clearQuick();
    voices.clearQuick();

    if (const auto* user = detail::findByName (userGuitarPatterns(), name))
    {
        steps = user->steps;
        voices = user->voices;
        while (voices.size() < steps.size())
            voices.add (6);
        voices.resize (steps.size());
        return true;
    }

    if (name == "fingerpick")
    {
        int treble = 0;
        for (const auto& row : fingerpickSteps())
        {
            steps.add (row.step);
            if (row.token == "b0")
                voices.add (1);
            else if (row.token == "b5")
                voices.add (2);
            else
                voices.add (3 + (treble++ % 3));
        }
        return true;
    }

    if (name == "travis")
    {
        int treble = 0;
        for (const auto& row : travisSteps())
        {
            steps.add (row.step);
            voices.add (row.kind == 0 ? 1 : row.kind == 1 ? 2 : 4 + (treble++ % 2));
        }
        return true;
    }

    if (name == "arpeggio" || name == "palmMute")
    {
        static const int arpeggioVoices[] = {3, 4, 5, 3, 4, 5, 3, 4};
        for (int i = 0; i < 8; ++i)
        {
            steps.add (i * 2);
            voices.add (name == "arpeggio" ? arpeggioVoices[i] : 7);
        }
        return true;
    }

    const auto& builtIn = guitarPatterns();
    const auto it = builtIn.find (name);
    if (it == builtIn.end())
        return false;

    steps = it->second;
    if (name.startsWith ("twelveEight"))
        appendShifted (steps, it->second, 12);

    for (int i = 0; i < steps.size(); ++i)
        voices.add (6);
    return true;
}

bool bassPatternByName (const juce::String& name, StepList& steps, juce::Array<int>& degs)
{
    steps.clearQuick();
    degs.clearQuick();

    if (const auto* user = detail::findByName (userBassPatterns(), name))
    {
        steps = user->steps;
        degs = user->degs;
        return true;
    }

    if (name == "walk")
    {
        steps = {0, 4, 8, 12};
        degs = {0, 4, 7, 9};
        return true;
    }

    const auto& builtIn = bassPatterns();
    const auto it = builtIn.find (name);
    if (it == builtIn.end())
        return false;

    for (const auto& s : it->second)
    {
        steps.add (s.step);
        degs.add (s.code);
    }

    if (isTwelveEightHalf (name))
    {
        const auto second = builtIn.find (name + "B");
        const auto& half = second != builtIn.end() ? second->second : it->second;
        for (const auto& s : half)
        {
            steps.add (s.step + 12);
            degs.add (s.code);
        }
    }
    return true;
}
} // namespace riffmill
