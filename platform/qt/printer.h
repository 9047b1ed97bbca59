// The printer "PRN": bytes handed to the print spooler. Private to the layer.
#pragma once

#include <string>

// True for the device name that means the default printer.
bool isPrinterName(const char* fileName);

// Writes bytes to the standard input of the spooler command (printerCommandLine, run without a
// shell) and waits for it to end. Blocks for up to the time limit, so callers print from a worker;
// a spooler that has not taken the bytes and ended by then is ended by its process id, with every
// process of its group (what it started and did not set apart). Returns
// false, showing nothing, when it cannot be started, does not take all the bytes, exits with a
// failure or is ended so.
bool sendToPrinter(const std::string& bytes);
