// Standard input as a run's input, read once into one buffer.
//
// A text run hands the engine its input as one C string, so the whole input
// must be in memory before the run starts. A pipe does not say how long it
// is: growing one buffer as the bytes arrive copies it again at every step
// and, for a moment, holds the old buffer beside the new one. Here the bytes
// are gathered in pages of their own, taken straight from the system, and
// moved into one buffer of the exact size at the end, each page given back
// as soon as it is copied: the peak stays at the input plus one page. A
// regular file behind standard input is measured and read straight into its
// buffer. The input's bound (2 GiB, see foundation/boundedread.h) holds for
// both.
#pragma once

#include <optional>
#include <string>

// Everything standard input yields, or empty with the reason in `error` (the
// system's reason, or that the input is too large for a run).
std::optional<std::string> ReadStandardInput(std::string& error);

// Whether `word` names a standard stream in place of a file ("-").
bool NamesStandardStream(const std::string& word);
