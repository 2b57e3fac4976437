// The platform's library loader, behind four calls so that each platform has one small file.
#pragma once

#include <string>
#include <vector>

namespace qvhost::loader {

// Opens the library at path; null with a message in error when it cannot be loaded.
void* Open(const std::string& path, std::string& error);

// The address of an exported name, or null.
void* Find(void* library, const char* name);

void Close(void* library);

// Every name the library file at path exports (defined symbols only), read from the file
// itself; empty with a message in error when the file cannot be read.
std::vector<std::string> ExportedNames(const std::string& path, std::string& error);

}  // namespace qvhost::loader
