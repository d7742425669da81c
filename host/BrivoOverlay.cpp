// The cash-reward service's pages: an overlay with the balances and a close button.
#include "host/BrivoHost.h"

namespace host {
void BrivoHost::BuildOverlay() {}
void BrivoHost::UpdateOverlay() {}
void BrivoHost::DestroyOverlay() {}
}  // namespace host
