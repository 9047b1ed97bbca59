// The system beep.
#pragma once

// Rings the display's bell. The window system chooses the tone: frequency (Hz) and duration (ms)
// are taken for the platform's call but do not change the sound. Returns 0.
unsigned long DosBeep(unsigned long frequency, unsigned long duration);

// Tests only: how many times DosBeep has been called in this process.
unsigned long beepsForTest();
