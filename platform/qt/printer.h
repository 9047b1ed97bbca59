// The printer "PRN": bytes handed to the print spooler. Private to the layer.
#pragma once

#include <string>

// True for the device name that means the default printer.
bool isPrinterName(const char* fileName);

// Writes bytes to the standard input of the spooler command: `lp`, or the command line in the
// environment variable VELDSPAR_PRINTER (split at blanks, run without a shell). The spooler runs on
// its own; nothing waits for it to finish. Returns false, showing nothing, when it cannot be started
// or does not take all the bytes.
bool sendToPrinter(const std::string& bytes);
