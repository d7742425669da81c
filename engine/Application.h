#pragma once
// Calls the platform makes for the app as a whole. On a phone these hand a link to the system
// browser or store; on the desktop the system browser opens it; with no window (tests, the bot,
// headless runs) the link is only logged and recorded, so nothing leaves the machine.
#include <string>
#include <vector>

namespace engine::Application {

// Opens `url` in the system's browser (or store). Only http(s) and market links are handed on;
// anything else is refused with a log line (a link from outside must not start a program).
// Returns false when the link was refused or the platform could not open it.
bool OpenURL(const std::string& url);
// Every link handed to OpenURL in this process, refused ones excluded, oldest first.
const std::vector<std::string>& OpenedURLs();
void ClearOpenedURLs();

}  // namespace engine::Application
