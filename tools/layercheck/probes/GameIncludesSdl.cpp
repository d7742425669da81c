// Built by the layering tests and expected NOT to compile: a game file may not reach SDL, because
// linking the engine does not hand its libraries on.
#include <SDL.h>

int ProbeSdl() { return SDL_GetTicks() > 0; }
