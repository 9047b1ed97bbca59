// The program-wide state and its start values. Everything is set up before main runs; the objects are
// defined in the order they are created, so the process end destroys them in the reverse order.
#include "app/programState.h"

#include "platform/IDate.h"
#include "platform/clock.h"

namespace {
long todayFromClock() {
  const LocalTime now = currentLocalTime();
  return dayNumber(now.year, now.dayOfYear + 1);  // the clock counts the day of the year from 0
}
}  // namespace

std::int32_t caseFlag = 0;
std::int32_t lineFlag = 0;
std::int32_t absFlag = 0;
std::int32_t dirFlag = 0;
std::int32_t notFlag = 0;
std::int32_t nameFlag = 0;
std::int32_t idleFlag = 0;
std::int32_t lessFlag = 0;
std::int32_t moreFlag = 0;
std::int32_t exeFlag = 0;
std::int32_t whereFlag = 0;
std::int32_t clearFlag = 0;

std::int32_t default_color = 0;
std::int32_t daysOld = 0;

std::int32_t Xpoint = 0;
std::int32_t Ypoint = 0;
std::int32_t Xsize = 0;
std::int32_t Ysize = 0;

std::atomic<std::int32_t> searchRunning{0};
std::atomic<std::int32_t> stopRequested{0};

IString dir_text;
IString file_mask;
IString search_text;
IFont displayFont;  // the platform's default font
IString profilePath;

long today = todayFromClock();
