#pragma once
// What differs between the desktop program and the browser build, in one place. Everything else
// in the engine and above it is the same code on both.
//
// - The frame loop: the desktop calls the frame function back to back (the engine paces windowed
//   runs itself); the browser calls it from its animation frames and steps the game at the fixed
//   step for the time that has passed, since a page may not block.
// - Threads: the browser build has one thread. Work that would run on a thread of its own runs on
//   the main thread instead (a job inline, a delayed answer from a timer between frames).
// - Saves: the browser keeps files in memory; the frame loop copies the save folder to the page's
//   persistent storage (IndexedDB) after every frame that wrote to it (a store commit, a ledger
//   row, the clock), so a reload or a closed tab keeps them.
#include <functional>
#include <memory>
#include <string>

namespace engine::platform {

// True on the desktop; false in the browser build.
bool HasThreads();

// Runs `frame` until it returns false, then `finished`. `fixedDt` is the game's step: in the
// browser one animation frame runs as many steps as the time since the last one holds (at most a
// few, so a tab that was in the background does not run minutes at once). The desktop returns
// once `finished` has run. In the browser this returns at once, before the first frame, and the
// page runs the loop from then on: everything the two functions use must be owned by them (the
// caller's stack is gone by the time they run).
void RunLoop(std::function<bool()> frame, double fixedDt, std::function<void()> finished = {});

// Calls `fn` after `seconds` of wall time, on the main thread between frames in the browser, on a
// thread of its own on the desktop. Dropping the returned token (or resetting it) cancels a call
// that has not run yet.
std::shared_ptr<void> CallLater(double seconds, std::function<void()> fn);

// True where the display's frames drive the loop (the browser): the engine must not wait out a
// frame itself there.
bool FramesFromDisplay();

// Where the page came from ("http://127.0.0.1:8123"); "" on the desktop. Material the page serves
// beside itself is fetched from there.
std::string PageOrigin();

}  // namespace engine::platform
