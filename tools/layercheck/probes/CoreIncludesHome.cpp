// Built by the layering tests and expected NOT to compile: it is built as a file of core/, and the
// home menu stands above the game core, so core/'s library does not see it.
#include "home/MainMenu.h"

int ProbeHomeFromCore() { return 0; }
