#pragma once

namespace zell
{
/** Connects the song model to the program: the model's data folder and settings become the shell's (dataFolder(),
    "Zellbox.settings"), and the song reader asks the arrangement engine's pattern registries. Called once at
    start-up, before any song is read; calling it again changes nothing. Message thread. */
void connectSongModel();
} // namespace zell
