/*
 * Stops the edit last given to setEdit if it still plays at destruction; the pointer is unowned,
 * so clear it before that edit dies.
 */
#include "tracks/TransportStopper.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

namespace zell
{
TransportStopper::TransportStopper (engine::Engine& engineToUse)
    : engine (engineToUse)
{
}

TransportStopper::~TransportStopper()
{
    if (edit != nullptr && edit->getTransport().isPlaying())
        edit->getTransport().stop (false, false);
}

void TransportStopper::setEdit (engine::Edit* newEdit)
{
    edit = newEdit;
}
} // namespace zell
