#pragma once
// Hand-over of work to the main thread, the only thread that touches the
// log store, the text logs, the notification queue and the windows.

#include <functional>

namespace norvik {

// Queues fn on the main thread's event loop and returns at once. Posted work
// runs in posting order. An exception escaping fn is reported on standard
// error and dropped: it never crosses back to the poster.
void PostToMain(std::function<void()> fn);

// Runs fn on the main thread and waits for it; runs it directly when already
// there. An exception raised by fn is rethrown in the calling thread.
void CallOnMain(const std::function<void()>& fn);

bool IsMainThread();

// Runs the calls queued so far by PostToMain and CallOnMain, and nothing
// else: no user input, timer or window event. Main thread only.
void RunPostedCalls();

}  // namespace norvik
