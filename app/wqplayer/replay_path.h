#pragma once
// The replay named on the player's command line.
#include <string>

// The arguments after the program's name joined with blanks (a path with
// blanks typed without quotes arrives split), made absolute against the
// folder the program was started in, since the player then works in its own.
// Empty without arguments.
std::string ReplayPathFromArgs(int argc, const char* const* argv, const std::string& startFolder);
