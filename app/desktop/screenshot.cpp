/*
 * Copies the back buffer into memory with its rows flipped to start at the top, and encodes such
 * pixels as a PNG.
 */
#include "app/desktop/screenshot.h"

#include <GL/glew.h>
#include <cstring>
#include <stb_image_write.h>
#include <stdexcept>

namespace ff::desktop {

std::vector<uint8_t> read_pixels(int width, int height) {
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> bottom_up(row * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The back buffer's content is undefined after a swap, so the read has to happen before it.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  // OpenGL reads from the bottom row up; pictures start at the top.
  std::vector<uint8_t> top_down(bottom_up.size());
  // With a height of 3, output row 0 comes from row 2, row 1 from itself and row 2 from row 0.
  for (size_t y = 0; y < static_cast<size_t>(height); ++y)
    std::memcpy(&top_down[y * row], &bottom_up[(static_cast<size_t>(height) - 1 - y) * row], row);
  for (size_t i = 3; i < top_down.size(); i += 4) top_down[i] = 255;  // the window is opaque
  return top_down;
}

void write_png(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
  // The encoder gets a bare pointer and would read past the end of a short vector. A 540x960
  // picture needs 2,073,600 bytes.
  if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    throw std::runtime_error("the screenshot for " + file.string() + " has the wrong number of pixels");
  if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4))
    throw std::runtime_error("cannot write the screenshot " + file.string());
}

}  // namespace ff::desktop
