#pragma once
// The seeds of the large-value fetch target (lob_fetch_fuzz.cpp), cut from a
// real data file: the file is scanned, the rows of its tables read, and for
// each large-value cell of an image, text, ntext, varbinary, varchar or
// nvarchar column (LobMarker and the pointer's hex) the value is fetched
// with every page it reads recorded. A fetch that succeeds on at most four
// pages becomes one seed: the selector byte (the type, the pointer's length),
// the pointer's bytes and the pages in the order first read (torn bits
// restored, as the fetch saw them). At most two seeds of each pointer kind
// (text pointer, in-row root, row-overflow pointer) and column type are cut
// from one file.

#include <cstddef>
#include <filesystem>
#include <string>

namespace kelvaro::fuzz {

// Writes the seeds of `file` into `outDir` as <stem>-<n>; returns how many.
size_t WriteLobSeeds(const std::filesystem::path& file, const std::filesystem::path& outDir,
                     const std::string& stem);

}  // namespace kelvaro::fuzz
