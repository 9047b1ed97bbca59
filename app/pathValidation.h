// The test of a search path typed into the parameters dialog.
#pragma once

#include "platform/IString.h"

// 0 when the path may be accepted, -1 when not. Three or more characters: it must name an existing
// file or directory (relative to the current directory). The root "/" is accepted. Any other path of
// fewer than three characters is refused, but for a letter and a colon, which stands for a drive:
// this platform selects none, so that is refused as well.
int validatePath(IString path);
