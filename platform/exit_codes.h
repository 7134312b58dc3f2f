// Every exit code the game ends with, in one place: 0 for a run that
// ended the orderly way, the codes below, and the run-time's error numbers,
// which are also exit codes (a failed read of the data file ends with the
// system's error number when it is none of these).
#pragma once

// The sound kit failed: "MIDAS Error: " and its message on standard error.
constexpr int SoundKitExitCode = 1;
// A command line that cannot be taken: one line on standard error, before
// anything else happens.
constexpr int CommandLineExitCode = 2;
// No window can be opened.
constexpr int NoDisplayExitCode = 2;
// A recording or a best-games entry to play back that cannot be read: before
// any window.
constexpr int PlaybackUnreadableExitCode = 2;
// The display was lost during the run: the X server ended, the connection
// to it broke, or it refused a request. The run still ends the orderly way,
// with the closing screen.
constexpr int DisplayLostExitCode = 3;
// A recording that did not play out as it was recorded, after the closing
// screen.
constexpr int PlaybackMismatchExitCode = 4;

// The run-time's error numbers (platform/runtime_error.h).
constexpr int RunTimeDiskRead = 100;      // the file ended inside a block
constexpr int RunTimeDiskWrite = 101;     // a console write failed
constexpr int RunTimeFileNotOpen = 103;   // the file could not be opened
constexpr int RunTimeHeapOverflow = 203;  // an allocation could not be met
