// The main program: its start through the port, its fixed sequence from the
// title screen to the closing screen, and the steps of that sequence that
// the tools, tests and benchmarks run on their own.
#pragma once

// The program's first step on any backend: the command line and the
// settings file read through the port (port/startup.h), with the seam's
// console, exit, settings and volume as the port's table.
void StartProgram(int argc, const char* const* argv);
