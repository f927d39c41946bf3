#pragma once
// Damage inside a page that SQLite still finds well-formed (a value's bytes,
// a key's bytes, a cell pointer that still points somewhere plausible) is
// read back by SQLite as sound rows. To catch it, every page of the database
// file carries a checksum of its bytes and its page number in its last
// PAGE_CHECKSUM_BYTES (space SQLite reserves at the end of each page and
// never uses when asked to). A VFS of our own over the system's one writes
// the checksum as each page goes to the database file and verifies it as
// each page is read back from there; a page that fails answers
// SQLITE_IOERR_DATA, so the statement reading it fails and nothing of it is
// served. Pages still in the WAL carry SQLite's own frame checksums and are
// checked again once a checkpoint copies them into the file.
// A file whose header reserves no such space (made before the checksums)
// is read and written as before; the store converts it when it opens.

struct sqlite3;

namespace backend::page_checksums {

inline constexpr int PAGE_CHECKSUM_BYTES = 8;  // reserved at the end of every page

const char* VfsName();  // registers the checksumming VFS on first call (thread-safe); pass to sqlite3_open_v2
bool Checked(sqlite3* db);  // whether the main file of a connection opened with VfsName() carries checksums (its header, as in the file now)

}  // namespace backend::page_checksums
