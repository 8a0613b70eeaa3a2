/*
 * Ignores both arguments, so a call leaves the window unchanged.
 */
#include "platform/WindowTransitions.h"

namespace zell::platform
{
void WindowTransitions::setDisabled (void*, bool)
{
}
} // namespace zell::platform
