#pragma once

#include "riffmill/engine/StyleCatalogue.h"
#include "riffmill/engine/UserPatternRegistry.h"

namespace librarytest
{
/** Empties the engine's user libraries and styles, so that no other test sees those of this one. */
inline void clearEngineLibraries()
{
    riffmill::setUserDrumPatterns ({});
    riffmill::setUserFillPatterns ({});
    riffmill::setUserGuitarPatterns ({});
    riffmill::setUserBassPatterns ({});
    riffmill::setUserPianoPatterns ({});
    riffmill::setUserMelodyPatterns ({});
    riffmill::setUserStylePresets ({});
}
} // namespace librarytest
