// Writing a whole buffer to a descriptor.
#pragma once

#include <cstddef>

// Writes all size bytes, going on after interruptions; false with errno set on an error, EIO when a
// write takes nothing and tells no error. Async-signal-safe.
bool writeAll(int fd, const void* data, std::size_t size);
