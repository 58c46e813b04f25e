// Reading one archive entry into memory without trusting the size its directory records: a few
// bytes of input can claim gigabytes, so memory grows only with the bytes that really come out of
// the entry, and never past the recorded size.
#pragma once

#include <zip.h>

#include <cstdint>
#include <vector>

namespace engine {

// Reads the open entry `file` to its end into `out`. True when exactly `expected` bytes came out
// (reading past them is what makes the archive library check the entry's checksum); false for a
// damaged, shorter or longer entry, with `out` holding what was read.
bool ReadZipEntryFully(zip_file_t* file, zip_uint64_t expected, std::vector<std::uint8_t>& out);

}  // namespace engine
