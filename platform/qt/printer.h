// The printer "PRN": bytes handed to the print spooler. Private to the layer.
#pragma once

#include <string>

// True for the device name that means the default printer.
bool isPrinterName(const char* fileName);

// An unnamed file for the text to print, made for the user alone (mode 0600) in $TMPDIR or /tmp and
// gone with its last descriptor; -1 with errno set when none can be made.
int openPrintFile();

// Gives the spooler command (printerCommandLine, run without a shell) the file open on fd, from its
// start, as its standard input, and waits for it to end. Blocks for up to the time limit, so callers
// print from a worker; a spooler that has not ended by then is ended by its process id, with every
// process of its group (what it started and did not set apart). Returns false, showing nothing, when
// it cannot be started, exits with a failure or is ended so. fd stays open.
bool sendToPrinter(int fd);
