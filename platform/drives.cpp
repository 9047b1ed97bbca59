/*
 * Answers both drive queries with constants, asking the system nothing.
 */
#include "platform/drives.h"

int currentDrive() { return fixedDriveNumber; }

int changeDrive(int /*drive*/) { return -1; }
