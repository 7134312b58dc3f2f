// Steps that must run before the real platform ends the process (PlatformExit
// with a kit still open, for example after a run-time error): the sound kit
// registers the stop of its timer thread and audio device here.
#pragma once

using ShutdownStep = void (*)();

// Registers a step once (registering it again changes nothing); at most 8.
void AddShutdownStep(ShutdownStep step);
// Runs the registered steps, last registered first, and forgets them.
void RunShutdownSteps();
