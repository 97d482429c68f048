// The game's window: an SDL window with an OpenGL 3.3 core context (functions through GLEW)
// and the inspector library's context and back ends, made and torn down together.
#pragma once
#include <SDL.h>
#include <stdexcept>
#include <string>

struct ImFont;

namespace ff::desktop {

// There is no display to open a window on (or it refused): play may run headless instead.
class NoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GuiWindow {
 public:
  // Throws NoDisplay when SDL's video cannot start or no window opens, std::runtime_error
  // when OpenGL 3.3 core is not available.
  GuiWindow(const std::string& title, int width, int height);
  ~GuiWindow();
  GuiWindow(const GuiWindow&) = delete;
  GuiWindow& operator=(const GuiWindow&) = delete;

  SDL_Window* sdl() const { return window_; }
  // Drawable size in pixels (the game's screen size).
  void size(int& width, int& height) const;
  // The face the game's text is drawn with (loaded large, scaled down per element).
  ImFont* game_font() const { return game_font_; }

  void begin_gui_frame();
  void end_gui_frame();  // renders the GUI's draw lists over what is drawn
  void present();

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  ImFont* game_font_ = nullptr;
  bool gui_ = false;
};

}  // namespace ff::desktop
