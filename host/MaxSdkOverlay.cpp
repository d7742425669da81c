// The ad overlay and the banner strip of the ad SDK stand-in. (Drawn once the UI module lands.)
#include "host/MaxSdkHost.h"

namespace host {
void MaxSdkHost::BuildOverlay() {}
void MaxSdkHost::DestroyOverlay() {}
void MaxSdkHost::UpdateOverlay() {}
void MaxSdkHost::UpdateBanner() {}
}  // namespace host
