// Program-wide state shared by the window and the search engine. Written on the user-interface thread
// while no job runs; a running worker only reads it (but for the run state, see below). No locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/IFont.h"
#include "platform/IString.h"

// Option flags, named after their profile keys. 0 is off, every other value on.
extern std::int32_t caseFlag;
extern std::int32_t lineFlag;
extern std::int32_t absFlag;
extern std::int32_t dirFlag;
extern std::int32_t notFlag;
extern std::int32_t nameFlag;
extern std::int32_t idleFlag;
extern std::int32_t lessFlag;
extern std::int32_t moreFlag;
extern std::int32_t exeFlag;
extern std::int32_t whereFlag;
extern std::int32_t clearFlag;

extern std::int32_t default_color;  // the display shows the default colours
extern std::int32_t daysOld;        // the age mask in days; never stored

extern IString dir_text;     // search path: empty, or ending with the separator
extern IString file_mask;
extern IString search_text;  // exactly as typed

// Frame position (lower-left corner) and size; meaningful only after a profile load or a save.
extern std::int32_t Xpoint;
extern std::int32_t Ypoint;
extern std::int32_t Xsize;
extern std::int32_t Ysize;

extern IFont displayFont;
extern IString profilePath;

extern long today;  // day number of the local date; taken again at every search start

// Run state: the only values that cross threads while a job runs, each read and written whole.
extern std::atomic<std::int32_t> searchRunning;
extern std::atomic<std::int32_t> stopRequested;
