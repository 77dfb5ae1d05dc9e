#pragma once
// The seeds of the export statements target (export_statements_fuzz.cpp):
// tables whose names and values hold what breaks naive quoting ("]", "[",
// '"', "'", blanks, NUL, line breaks, non-ASCII and invalid UTF-8, reserved
// words, statement ends and comments, huge texts), written in the target's
// input layout (fuzz_input.h).

#include <cstddef>
#include <filesystem>

namespace kelvaro::fuzz {

// Writes the seeds into `outDir` as export-<n>; returns how many.
size_t WriteExportSeeds(const std::filesystem::path& outDir);

}  // namespace kelvaro::fuzz
