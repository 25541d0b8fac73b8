#pragma once
// The two small helpers of the wire layer that the platform layer has no
// counterpart for: the traffic log's time stamp and a header's include guard.
#include <cstddef>
#include <string>

// "YYYY-MM-DD-hh-mm-ss.uuuuuu" of the local time (milliseconds x 1000 in the
// last field); the length written, or -1 for a null buffer or size 0. The text
// is cut to size - 1 bytes and always terminated.
int FormatTimeStamp(char* buffer, size_t size);
// From a path: the part after the last '\' or '/', upper-cased, '.' -> '_',
// at most maxLength characters.
std::string MakeGuardName(const std::string& path, size_t maxLength);
