// The catalogue file: a table dump of a header, field descriptors and rows, with
// Windows-1255 text on disk. The writer always writes version 1.91; the reader
// also takes the older versions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue_table.h"

namespace varlo::player {

// Every failure of the catalogue file; the message is the exact user-facing text.
class ECatalogueError : public std::runtime_error {
 public:
  explicit ECatalogueError(const std::string& message) : std::runtime_error(message) {}
};

extern const char* const kCatalogueFileName;  // "VarloPlayer.dat"
extern const char* const kDataIncorrect;      // "The data is incorrect"
extern const char* const kCatalogueTooLarge;

// Far above any real catalogue (about sixty rows, a few kilobytes); beyond
// them a file is refused rather than filling memory.
constexpr std::size_t kMaxCatalogueFileSize = 16u << 20;
constexpr std::size_t kMaxCatalogueRows = 10000;

struct TCatalogueReadResult {
  // In file order, RecId 1, 2, 3, ...
  std::vector<TCatalogueRow> Rows;
  // False when the bytes ended inside the header, a descriptor or a row, or
  // bytes were left unread: the file held more than Rows.
  bool Complete = true;
};

// Raises ECatalogueError kDataIncorrect for a descriptor the catalogue cannot
// hold (a name length above 255 or below 0, an unknown type code, a width that
// does not fit its type, a field matched twice, a negative text length), and
// kCatalogueTooLarge past kMaxCatalogueRows.
TCatalogueReadResult ReadCatalogue(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> WriteCatalogue(const std::vector<TCatalogueRow>& rows);

// The whole file through ReadCatalogue. Raises ECatalogueError with the
// system's file error, or kCatalogueTooLarge past kMaxCatalogueFileSize.
TCatalogueReadResult ReadCatalogueFile(const std::string& path);
// Replaces the file through a temporary file beside it and one rename. Raises
// ECatalogueError (the old file stays as it was) when it cannot.
void WriteCatalogueFile(const std::string& path, const std::vector<TCatalogueRow>& rows);

// Renames path to path + ".bad", or ".bad.2", ".bad.3", ... when taken, never
// replacing a file. Returns the new path; raises ECatalogueError when it cannot.
std::string KeepAsideCatalogueFile(const std::string& path);

}  // namespace varlo::player
