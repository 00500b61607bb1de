#pragma once
// Logging: everything goes to standard error, one line per message (standard output
// belongs to the console protocol). Tests can capture lines with Log::SetSink.
#include <functional>
#include <string>

namespace Log {
void Info(const std::string& line);
void Warn(const std::string& line);
void Error(const std::string& line);
// Prints the line only the first time it is seen.
void Once(const std::string& line);
void SetSink(std::function<void(const std::string&)> sink);  // nullptr restores stderr
}  // namespace Log
