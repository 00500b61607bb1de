#pragma once
// Opens a web page in the system's browser (on the web build: a new tab). Only plain http
// and https links are handed over, so a link from data can never run a program or open a
// local file. Headless runs open nothing and only record the link.
#include <string>
#include <vector>

namespace Browser {
// An http:// or https:// link with a host and no spaces or control characters.
bool IsWebLink(const std::string& url);
// Refuses anything IsWebLink rejects, with one log line; true when the link was handed on.
bool Open(const std::string& url);
// Links handed on since the last ClearRecord, oldest first.
const std::vector<std::string>& opened();
void ClearRecord();
}  // namespace Browser
