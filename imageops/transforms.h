// The transforms of an image block: invert, the two flips, the three
// rotations, scale, fatten, trace edges and smudge. Pure functions over
// image blocks (1 = white, 0 = black); the Edit-menu commands that apply them
// to the floating selection are the tools'.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "canvas/image_block.h"

namespace imageops {

// --- Block operations ---

// Every row byte complemented, fill bits included.
void invert(canvas::ImageBlock& b);
// Rows exchanged top for bottom; an odd height keeps its middle row.
void flip_vertical(canvas::ImageBlock& b);
// Pixels mirrored left for right in every row; the fill bits end up clear.
void flip_horizontal(canvas::ImageBlock& b);

// The block turned by 90 (counterclockwise), 180 or 270 (clockwise)
// degrees; the quarter turns swap width and height. Fill bits are clear.
// Nothing for another angle or when the result cannot be one block.
std::optional<canvas::ImageBlock> rotate(const canvas::ImageBlock& b, int degrees);
// Bytes a block of width x height takes, header included.
size_t block_bytes(int width, int height);
// Bytes the rotated block takes, header included (for the limit and the heap).
size_t rotated_size(const canvas::ImageBlock& b, int degrees);

// n x factor truncated toward zero, from the exact product (not the product
// rounded to a double): 10 x 0.3 is 2.
int scaled_length(int n, double factor);
// Source index of each of `count` destination columns (or rows): an
// accumulator from 0.0 growing by `step` (1 / factor), truncated, and held
// below `source_length`.
std::vector<uint16_t> sample_map(int count, double step, int source_length);
// Nearest-neighbour resampling to new_width x new_height by the maps of
// 1 / sx and 1 / sy. Nothing when a side is 0 or the block would be too large.
std::optional<canvas::ImageBlock> scale(const canvas::ImageBlock& b, int new_width, int new_height, double sx,
                                        double sy);

// Black grown by one pixel in all eight directions; fill bits set.
canvas::ImageBlock fatten(const canvas::ImageBlock& b);
// The white pixels that touch black (8-connected): a ring just outside every
// shape, the shapes themselves white; fill bits set.
canvas::ImageBlock trace_edges(const canvas::ImageBlock& b);
// Every pixel, in raster order, copied up and/or left by 0 or 1 at random:
// two draws of `next_random` per pixel, each (value mod 2) - 1. A target
// outside the block is not written; fill bits are kept.
canvas::ImageBlock smudge(const canvas::ImageBlock& b, int (*next_random)());

}  // namespace imageops
