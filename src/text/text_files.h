// Directory creation. Reading and writing text files are Generator's
// operations (generator.h).
#pragma once

// Creates the directory `path`; only its last component is created. Returns 0
// on success, otherwise the platform's error code when it is at most 32, and 33
// for every larger code.
int createDirectory(const char* path);
