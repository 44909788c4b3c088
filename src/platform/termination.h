#pragma once
// Ending the program: a request that the event loop honours when it runs,
// and the immediate end used where the program must stop at once.

namespace norvik {

// Asks the event loop to quit; if it isn't running yet, it quits as soon as
// it starts.
void RequestTermination();
bool TerminationRequested();

// SIGINT and SIGTERM request the program's end like "Fechar" does. Block
// them first thing in main, before any thread starts (a signal landing in a
// database engine thread hangs the engine's shutdown); then, once the
// application object exists, HandleTerminationSignals takes them on a thread
// of its own and hands them to the event loop.
void BlockTerminationSignals();
void HandleTerminationSignals();

// Ends the process at once with the exit code, after flushing standard
// output and error. Tests install a handler that throws instead.
[[noreturn]] void EndProcessNow(int exitCode);
using EndProcessHandler = void (*)(int exitCode);
void SetEndProcessHandler(EndProcessHandler handler);

}  // namespace norvik
