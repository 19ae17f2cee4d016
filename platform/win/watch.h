// Descriptors the message loop watches: input from outside the window
// system (another program's link) that must wake a task waiting for a
// message.
//
// A watched descriptor is polled whenever a task looks for messages and
// while every task waits (with the display's own input). When it is
// readable, or has hung up, its procedure runs, as the task that happens to
// run: it should read what came and post a message to a window of the task
// that handles it, never call into a program directly.
#pragma once

namespace win {

using ReadyProc = void (*)(int fd, void* arg);
void WatchDescriptor(int fd, ReadyProc ready, void* arg);
void UnwatchDescriptor(int fd);

namespace watch {
// Polls the watched descriptors (and `extraFd` when not -1) up to `ms`
// milliseconds (-1 without end, 0 a look) and runs the procedures of those
// ready; true when `extraFd` is readable. For the queue and the displays.
bool Poll(long ms, int extraFd = -1);
// Some descriptor is watched.
bool Any();
}  // namespace watch

}  // namespace win
