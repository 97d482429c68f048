#include "app/desktop/gui_window.h"

#include <GL/glew.h>
#include <cstdlib>
#include <filesystem>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include "platform/services/log.h"

namespace ff::desktop {

namespace {

// A bold face large enough for titles; the GUI library's own small face is the fallback.
constexpr const char* kGameFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kGameFontPixels = 64;

}  // namespace

GuiWindow::GuiWindow(const std::string& title, int width, int height) {
  // Without a display SDL may still start on a video driver nobody sees (offscreen, a bare
  // console): play then runs headless instead, unless that driver was asked for by name.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    throw NoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw NoDisplay(SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
  // No high-density drawable: window points and pixels stay one and the same, as the input
  // bridge counts pointer positions in window points.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!window_) {
    // Some drivers refuse multisampling: try once without it.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  }
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_Quit();
    throw NoDisplay(why);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("no OpenGL 3.3 core context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);
  glewExperimental = GL_TRUE;
  const GLenum glew = glewInit();
  // GLEW 2.2 may report "no GLX display" on EGL-only systems while the functions do load.
  if (glew != GLEW_OK && glew != 4 /* GLEW_ERROR_NO_GLX_DISPLAY */) {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error(std::string("OpenGL functions could not be loaded: ") +
                             reinterpret_cast<const char*>(glewGetErrorString(glew)));
  }
  glGetError();  // glewInit on a core context leaves GL_INVALID_ENUM behind

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the inspector's layout is not saved beside the game
  io.Fonts->AddFontDefault();
  if (std::filesystem::exists(kGameFontFile))
    game_font_ = io.Fonts->AddFontFromFileTTF(kGameFontFile, kGameFontPixels);
  if (!game_font_) {
    log().warn("desktop", std::string("the font ") + kGameFontFile + " is missing; game text uses the small built-in one");
    game_font_ = io.Fonts->Fonts[0];
  }
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  gui_ = true;
}

GuiWindow::~GuiWindow() {
  if (gui_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void GuiWindow::size(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

void GuiWindow::begin_gui_frame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void GuiWindow::end_gui_frame() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void GuiWindow::present() { SDL_GL_SwapWindow(window_); }

}  // namespace ff::desktop
