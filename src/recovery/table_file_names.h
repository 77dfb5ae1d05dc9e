#pragma once
// File names for the tables of a whole-database dump: one name per table,
// each safe on the common file systems and unique in its directory.
//
// SafeFileStem: the table name with every byte that a file name cannot hold
// everywhere (control bytes, "/", "\", ":", "*", "?", "\"", "<", ">", "|")
// made "_"; a name that is empty, begins with "." or ends with a blank or
// "." gets "_" in front or behind, so it is never hidden, never "." or ".."
// and never loses its end on a file system that trims it; a name longer
// than 200 bytes is cut at a character boundary (bytes of UTF-8 names are
// kept as they stand).
//
// UniqueFileNames: stem + extension for each name, in order; a stem that is
// already taken (letter case ignored for A-Z, since a file system may
// ignore it too) gets "~2", "~3", ... before the extension, the first that
// is free.

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro {

std::string SafeFileStem(std::string_view tableName);

std::vector<std::string> UniqueFileNames(const std::vector<std::string>& tableNames, std::string_view extension);

}  // namespace kelvaro
