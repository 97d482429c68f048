// The window's picture as a PNG: the frame just drawn, read back before it is shown.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ff::desktop {

// RGBA pixels of the current framebuffer, top row first.
std::vector<uint8_t> read_pixels(int width, int height);

// Writes RGBA pixels (top row first) as a PNG. Throws std::runtime_error naming the file when
// it cannot be written.
void write_png(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace ff::desktop
