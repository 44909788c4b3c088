#pragma once
// Ending the program: a request that the event loop honours when it runs,
// and the immediate end used where the program must stop at once.

namespace norvik {

// Asks the event loop to quit; if it isn't running yet, it quits as soon as
// it starts.
void RequestTermination();
bool TerminationRequested();

// Ends the process at once with the exit code, after flushing standard
// output and error. Tests install a handler that throws instead.
[[noreturn]] void EndProcessNow(int exitCode);
using EndProcessHandler = void (*)(int exitCode);
void SetEndProcessHandler(EndProcessHandler handler);

}  // namespace norvik
