// Day numbers: consecutive dates differ by exactly 1 (Julian day numbers), so differences are ages in days.
#pragma once

// From the full year (1997, not 97) and the day of the year, 1 January being day 1.
long dayNumber(int year, int dayOfYear);
// From month (1-12), day of the month (1-31) and full year.
long dayNumber(int month, int day, int year);
