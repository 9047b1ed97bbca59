// Drive queries of the standard runtime. This platform has no drive letters: it reports one fixed
// current drive, and no drive can be selected, so a path is never judged by its drive.
#pragma once

// Drive numbers: 1 for A, 2 for B, and so on.
constexpr int fixedDriveNumber = 3;

// The number of the process's current drive: always fixedDriveNumber.
int currentDrive();
// 0 when the drive of that number is now the current drive, non-zero when the system refused the
// number. Here every number is refused, the reported one too: selecting it would let "C:" pass as a
// search path.
int changeDrive(int drive);
