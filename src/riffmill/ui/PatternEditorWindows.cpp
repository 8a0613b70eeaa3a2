#include "riffmill/ui/PatternEditorWindows.h"

#include "riffmill/ui/DrumPatternEditorWindow.h"
#include "riffmill/ui/PitchedPatternEditorWindows.h"

namespace riffmill
{
PatternEditorWindows::PatternEditorWindows() = default;

PatternEditorWindows::~PatternEditorWindows()
{
    closeAll();
}

void PatternEditorWindows::closeAll()
{
    drum.reset();
    fill.reset();
    guitar.reset();
    bass.reset();
    melody.reset();
    piano.reset();
}
} // namespace riffmill
