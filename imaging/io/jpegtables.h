// A TIFF page's JPEG tables, read once for all of its blocks.
#pragma once

#include <cstdint>
#include <vector>

// The tables an abbreviated datastream of tables (a TIFF page's JPEGTables)
// leaves a decompressor with, as a datastream of those tables alone: each
// quantization and Huffman table as its last definition there gave it. A
// picture read after either finds the same tables (the start-of-image
// marker of its own data resets everything else those tables could set), so
// the pictures of a page can be read after the few bytes of these however
// long the page's own tables are. Warnings known to make nothing up (bytes
// skipped before a marker) do not stand in the way: a picture read after
// the tables reports none of theirs either (the library starts its count
// anew at the picture's start of image). False where reading the tables
// ends in an error, another warning, or a picture: such tables can only be
// read as they are.
bool JpegCompactTables(const uint8_t* data, int64_t size, std::vector<uint8_t>& compact);
