// Folding the write-ahead logs of phone images into the image files.
//
// An image is kept in SQLite's WAL mode, and the device library keeps its connections for the
// whole life of the process, so what a process wrote may still sit in "IMAGE-wal" when it ends.
// The next process that opens the image reads it from there, but a copy or move of the image
// file alone would lose it. The tool therefore folds the log in before it ends.
#pragma once

#include <string>

#include "platform/win/WinTypes.h"

// Checkpoints every phone image of the folder completely and empties its log. 0, or the code
// with *problem naming the image.
[[nodiscard]] DWORD CheckpointImages(const std::string& folder, std::string* problem);
