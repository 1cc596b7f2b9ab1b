// SPDX-License-Identifier: GPL-3.0-or-later
// DOS memory blocks (int 21h, 48h/49h) and the system's allocation helper.
// Both draw from one budget (ZAMORAX_MEMORY bytes, default generous) and
// both can be made to fail by fault injection ("memblock", "alloc").
#pragma once
#include <cstddef>
#include <cstdint>

// Allocates paragraphs (16 bytes each); returns the block's segment, or 0
// when DOS memory ran out.
uint16_t dosAllocParagraphs(uint16_t paragraphs);
// Frees a block by its segment; 0 / -1 (unknown segment).
int dosFreeParagraphs(uint16_t segment);
// Address of a block's first byte; nullptr for an unknown segment.
void* dosBlockAddress(uint16_t segment);
// Number of blocks currently allocated (tests).
int dosBlocksInUse();

// Heap memory for rows, strings and buffers; nullptr when memory ran out.
void* sysAlloc(size_t bytes);
void sysFree(void* block);
char* sysStrdup(const char* text);              // nullptr when memory ran out
char* sysStrndup(const char* text, size_t max); // at most max bytes, NUL added
// Reads ZAMORAX_MEMORY again (tests); blocks already given stay counted.
void memoryReload();
