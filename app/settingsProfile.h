// The settings profile "VELDSPAR.INI": finding it at start-up, reading it into the program-wide
// state and the display, and writing the state back. Every key lives under the application
// "VELDSPAR".
#pragma once

class SearchWindow;

// Sets profilePath: "VELDSPAR.INI" when that file is in the current directory (even read-only);
// else the value of VELDSPAR without its trailing ';' characters, with "VELDSPAR.INI" appended as
// it stands (so the value ends with "/" to name a directory); else "VELDSPAR.INI". Returns
// fileAccess of that path: non-zero when a profile exists there and must be read.
int locateProfile();

// Reads every setting into its variable, each key on its own, gives the display the stored font (a
// size of 0 or below is the default size) and, unless default_color is on, the stored colours. When
// a key is missing or unreadable, or the file is no profile, the others are read all the same; the
// state is then saved to complete the file, every readable value as it was stored, the frame's
// rectangle for unreadable geometry keys and the present values for the rest, and read once more.
// Neither sizes nor moves the frame. Returns 1.
int loadSettings(SearchWindow* window);

// Writes all 24 keys, taking Xpoint, Ypoint, Xsize and Ysize from the frame on the way. Returns 1;
// after a failure (the keys written before it stay) 0, once the beep has sounded and a message box
// has shown the failure's own text.
int saveSettings(SearchWindow* window);
