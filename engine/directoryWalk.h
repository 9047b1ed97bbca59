// The directory walk of one search: depth first, every directory's sub-directories (each with its
// whole subtree) before its own files, in the order the directory search returns them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dosfind.h"

class SearchWindow;

// Every path buffer of the walk, the search-path snapshot included.
constexpr std::size_t pathBufferSize = 512;
// The longest directory path the walk takes: room is left for the "/*.*" it appends and the NUL.
constexpr std::size_t maxWalkPathLength = pathBufferSize - 5;

// The one entry record of the whole search; every find call overwrites it. The scanner reads the
// entry of the file it is given from here.
extern FILEFINDBUF3 findBuffer;
// Calls of tickActivityIcon in this search (reset by the search driver).
extern std::int32_t tickCount;
// The icon the next toggle shows: 0 for icon 100, 1 for icon 101. Reset on entry to every directory.
extern std::int32_t tickState;

// Walks the directory in path, a NUL-terminated buffer of pathBufferSize bytes holding a path of at
// most maxWalkPathLength characters, which it changes in place. Returns 0 after a full walk or a stop,
// 18 when the file pass found nothing, else the code of the directory call that ended the walk.
int walkDirectory(SearchWindow* window, char* path);

// Writes the report's name line for an OS/2 error code.
void reportDosError(std::uint16_t code);

// One tick of the activity indicator: every 40th tick alternates the frame icon.
void tickActivityIcon(SearchWindow* window);
