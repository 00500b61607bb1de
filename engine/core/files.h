#pragma once
// Files of the content folder: where an asset path points, and reading a whole file.
#include <string>

// An asset path ("prefabs/hook.json") under Application::contentPath; absolute paths stay.
std::string ContentFile(const std::string& assetPath);
// The whole file as bytes; false when it cannot be opened.
bool ReadTextFile(const std::string& file, std::string& out);
