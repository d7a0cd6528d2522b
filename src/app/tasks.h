#pragma once
// The program's background pools. Captures, pastes and notifications each have a pool of
// their own, so a copy or a paste never waits behind a notification service that is slow
// to answer, nor behind the previews and the other short jobs of the global pool.

class QThreadPool;

namespace tasks {

QThreadPool& captures();
QThreadPool& pastes();
// One thread: notifications reach the service in the order of the copies.
QThreadPool& notifications();

// Waits until no task of any pool, the global one included, is queued or running, serving
// the UI loop meanwhile because a task may be waiting on the UI thread itself. UI thread.
void waitForAll();

}  // namespace tasks
