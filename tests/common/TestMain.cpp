// Shared main of every test binary: no display, no sound device, quiet logs unless asked.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Log.h"

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Tests talk to nothing outside this machine: the remote identifier download stays off unless a
  // test points it at its own local server.
  setenv("KNIFE_REMOTE_IDS_URL", "", 1);
  // Many test binaries run at once: the promo material server of each takes a free port (a test
  // that needs one port over two launches picks a free one itself).
  setenv("KNIFE_CROSSPROMO_SERVER_PORT", "0", 1);
  if (!std::getenv("KNIFE_TEST_VERBOSE")) engine::Log::SetQuiet(true);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
