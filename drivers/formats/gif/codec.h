// The GIF codec behind the GIF driver, as plain functions over the image
// information record and a host file, so it can be tested without the module.
//
// Reading takes the first image of a GIF whose colour map (its local map, or
// else the global one) holds two colours, in either order, interlaced or
// not; the brighter colour is white. An image with a larger map is described
// with its bits per pixel and decoded only as grey rows (INKM_FLAGS_GREY),
// inkm_grey of each index's colour. Writing makes GIF89a, or GIF87a
// when the GIF option of the configuration block asks for it, with a
// black-and-white global map and nothing else: the two kinds of file differ
// in their signature only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "inkm_driver.h"

namespace gif_codec {

// The GIF option word sits at this offset of the configuration block; its
// bit 12 set means "write GIF87a".
inline constexpr size_t kOptionOffset = 36;
inline constexpr uint16_t kGif87a = 0x1000;

// Takes the save option out of the configuration block (entry 3). A block
// too short to hold it leaves the default: GIF89a.
void configure(const uint8_t* config, size_t size);
// The GIF option word save rows obeys.
uint16_t option();

uint16_t read_header(uint8_t* info, const char* path);
uint16_t load_rows(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
uint16_t save_rows(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);

// What a colour index (0 or 1) becomes in a program row.
enum class Ink : uint8_t { Black, White };
using Inks = std::array<Ink, 2>;

// Inks of a two-colour map, RGB triples: of two different colours the
// brighter is white; two equal ones go by brightness alone.
Inks map_inks(std::span<const uint8_t, 6> rgb);

// The rows of an interlaced image in the order they are stored: every 8th
// from 0, every 8th from 4, every 4th from 2, every 2nd from 1. Returns the
// row that the `n`th stored row is, for an image of `height` rows.
uint32_t interlaced_row(uint32_t n, uint32_t height);

}  // namespace gif_codec
