// The accelerator tables: the layer's own key dispatch for frames. Private to the layer.
#pragma once

#include <QString>

#include "platform/resources.h"

// The command of the first entry that matches a key press (Qt key code, the text it typed and its
// modifiers as AcceleratorEntry::Modifier bits); 0 when none does. A character entry matches the
// typed character, its case included, with the same Alt and Ctrl state (Shift is in the character's
// case); a virtual-key entry matches its key with exactly its modifiers.
unsigned long matchAccelerator(const AcceleratorTable& table, int qtKey, const QString& text, unsigned modifiers);

// Installs, once, the filter that turns key presses of frames with an accelerator table into
// commands, also while a pull-down of the frame's menu bar is open. A key whose command belongs to
// an unavailable menu item is swallowed and does nothing.
void installAcceleratorKeys();
