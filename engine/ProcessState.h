#pragma once
// Process-wide state of the modules above the engine (single instances, counters, the last run's
// caches) and the one reset each such module registers. Every engine runs the resets as it starts,
// so a second engine in one process (the tests, the benchmarks, a restarted frame loop) starts as a
// fresh launch does, and what to reset is known only to the module that keeps it.
#include <cstdint>
#include <functional>

namespace engine {

// Registers the reset of one module's process-wide fields; it must put them back to their values
// at launch. Returns true, so a module registers from a namespace-scope initialiser in the file
// that defines its fields (that file is linked whenever the fields are):
//   const bool kResetRegistered = engine::RegisterProcessReset("PropCtrl", [] { ... });
bool RegisterProcessReset(const char* owner, std::function<void()> reset);

// Runs every registered reset, in registration order. Engines call it as they start; a fixture may
// call it once its engine is gone, so that nothing of a test outlives it.
void ResetProcessState();

// The running engine's serial (distinct for every engine made in this process), or 0 with none.
// State kept across frames that belongs to one engine records the serial it was made under.
uint64_t CurrentEngineSerial();

// Ids handed out by one engine (components, routines, tweens) start at this base, so an id kept
// from an earlier engine never names something of a later one.
inline uint64_t EngineIdBase(uint64_t serial) { return serial << 40; }

}  // namespace engine
