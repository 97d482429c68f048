// The client in a real window, where Xvfb is installed (skipped elsewhere): window events pick
// a gun and an element in the forge, the arena opens, and the screenshot taken there is a real
// picture of it.
#include <gtest/gtest.h>
#include <SDL.h>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stb_image.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "app/desktop/desktop_session.h"
#include "app/desktop/gui_window.h"
#include "app/headless/run_command.h"
#include "app/headless/screen_position.h"
#include "platform/core/engine.h"
#include "platform/fx/camera.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace ff::desktop {
namespace {

// A private X server for this test, on a free display number picked from the process id, so
// tests run side by side by ctest do not meet on one server.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    const int first = 140 + static_cast<int>(getpid() % 400);
    for (int n = first; n < first + 40; ++n)
      if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
          !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
        display_ = ":" + std::to_string(n);
        socket_ = "/tmp/.X11-unix/X" + std::to_string(n);
        break;
      }
    if (display_.empty()) return;
    std::string screen = "1024x1024x24";
    const char* argv[] = {"Xvfb", display_.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      pid_ = 0;
      return;
    }
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Our own server is up: still running (not refused for a taken display) and listening.
  bool ready() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0 && std::filesystem::exists(socket_); }
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_, socket_;
};

void push_mouse(Uint32 type, Vec2 game_pixel, int height) {
  SDL_Event e{};
  const int x = static_cast<int>(game_pixel.x), y = height - static_cast<int>(game_pixel.y);
  if (type == SDL_MOUSEMOTION) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Each session runs on a virtual display of its own, with a store that ends with the run and
// without the player's settings.
class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.ready()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", display.name().c_str(), 1);
    options.store = app::kInMemoryStore;
    options.user_settings = false;
  }
  VirtualDisplay display;
  test::TempDir dir;
  app::RunOptions options;
};

TEST_F(WindowSession, WindowClicksForgeAGunTheArenaOpensAndItsScreenshotShowsIt) {
  options.store_values = {"CurrentLevel=3"};
  options.seconds = 20;
  options.trace = (dir.path() / "trace.jsonl").string();
  app::WindowOptions window;
  // Wall-clock frames, as a player has them: the recording carries each frame's delta, and the
  // replay below shows it is enough to play the same game again.
  window.fixed_dt = false;
  window.screenshot = (dir.path() / "arena.png").string();
  window.after_scene = "arena";
  window.screenshot_after = 1.0;
  window.record = (dir.path() / "session.jsonl").string();

  std::ostringstream out, err;
  auto session = std::make_unique<DesktopSession>(options, window, out, err);
  // Click the level's pistol at 1.5 s and its pinata at 2 s, where the window shows them.
  struct Click {
    double at;
    const char* object;
    int stage = 0;  // 0 waiting, 1 pressed, 2 released
  };
  std::vector<Click> clicks = {{1.5, "Forge/Catalogue/Guns/Pistol"}, {2.0, "Forge/Catalogue/Elements/Pinata"}};
  std::string problem;
  session->before_pass = [&](DesktopSession& s) {
    int w = 0, h = 0;
    s.window().size(w, h);
    for (Click& c : clicks) {
      if (c.stage == 2 || s.host().time() + 1e-9 < c.at) continue;
      const SceneObject* object = s.host().engine().find(c.object);
      std::string why;
      const auto at = object ? app::screen_position_of(s.host().engine(), *object, why) : std::nullopt;
      if (!at) {
        problem = std::string(c.object) + " is not on the screen: " + why;
        c.stage = 2;
        continue;
      }
      if (c.stage == 0) {
        push_mouse(SDL_MOUSEMOTION, *at, h);
        push_mouse(SDL_MOUSEBUTTONDOWN, *at, h);
      } else {
        push_mouse(SDL_MOUSEBUTTONUP, *at, h);
      }
      ++c.stage;
      break;
    }
  };
  const int status = session->run();
  ASSERT_EQ(status, 0) << err.str() << out.str();
  EXPECT_EQ(problem, "");
  const Camera* camera = Camera::main(session->host().engine());
  ASSERT_NE(camera, nullptr);
  const Color sky = camera->background;
  const SceneObject* floor = session->host().engine().find("Ground/Floor");
  ASSERT_NE(floor, nullptr);
  const Color ground = floor->drawable().color;
  const uint64_t frames = session->host().engine().frame_count();
  session.reset();

  std::ifstream trace(options.trace);
  std::stringstream trace_text;
  trace_text << trace.rdbuf();
  EXPECT_NE(trace_text.str().find(R"("scene":{"index":2,"name":"arena"})"), std::string::npos) << trace_text.str();
  std::ifstream recording(window.record);
  std::stringstream recording_text;
  recording_text << recording.rdbuf();
  EXPECT_NE(recording_text.str().find(R"("mouse": {"button": 0, "down": true})"), std::string::npos);
  EXPECT_NE(recording_text.str().find(R"(, "dt": )"), std::string::npos) << "no frame delta was recorded";

  // The recording replayed headless is the same game: the same trace, record for record.
  app::RunOptions replay = options;
  replay.seconds.reset();
  replay.frames = frames;
  replay.script = window.record;
  replay.trace = (dir.path() / "replay.jsonl").string();
  std::ostringstream replay_out, replay_err;
  ASSERT_EQ(app::run_command(replay, replay_out, replay_err), 0) << replay_err.str();
  std::ifstream replay_trace(replay.trace);
  std::stringstream replay_text;
  replay_text << replay_trace.rdbuf();
  EXPECT_EQ(replay_text.str(), trace_text.str());

  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(window.screenshot.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no readable screenshot";
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  std::set<uint32_t> colours;
  size_t sky_pixels = 0, floor_pixels = 0;
  auto near = [](unsigned char byte, float channel) { return std::abs(byte - channel * 255) <= 3; };
  for (int i = 0; i < w * h; ++i) {
    const unsigned char* p = pixels + 3 * i;
    colours.insert(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    if (near(p[0], sky.r) && near(p[1], sky.g) && near(p[2], sky.b)) ++sky_pixels;
    // Light and shade change a colour's brightness, not its hue: a floor pixel points the same
    // way as the floor's colour.
    const float pr = p[0], pg = p[1], pb = p[2];
    const float length = std::sqrt(pr * pr + pg * pg + pb * pb) *
                         std::sqrt(ground.r * ground.r + ground.g * ground.g + ground.b * ground.b);
    if (length > 0 && (pr * ground.r + pg * ground.g + pb * ground.b) / length > 0.995f) ++floor_pixels;
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 200u) << "the screenshot is nearly one flat colour";
  EXPECT_GT(sky_pixels, 0u) << "the arena camera's background is nowhere in the picture";
  EXPECT_LT(sky_pixels, static_cast<size_t>(w * h)) << "the picture is only the background";
  EXPECT_GT(floor_pixels, static_cast<size_t>(w * h) / 4) << "the arena's floor covers less than a quarter of the picture";
}

void push_key(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Resizing the window resizes the game's screen and the picture; the client's own keys (the
// inspector's) stay with the client while game keys reach the game.
TEST_F(WindowSession, TheScreenFollowsTheWindowAndClientKeysStayWithTheClient) {
  options.scene = "playground";
  options.seconds = 10;
  app::WindowOptions window;
  window.fixed_dt = true;
  window.screenshot = (dir.path() / "resized.png").string();
  window.screenshot_after = 0.5;
  window.record = (dir.path() / "session.jsonl").string();

  std::ostringstream out, err;
  auto session = std::make_unique<DesktopSession>(options, window, out, err);
  int pass = 0;
  session->before_pass = [&](DesktopSession& s) {
    ++pass;
    if (pass == 2) SDL_SetWindowSize(s.window().sdl(), 600, 800);
    if (pass == 10) {
      push_key(SDL_KEYDOWN, SDLK_F1);
      push_key(SDL_KEYUP, SDLK_F1);
      push_key(SDL_KEYDOWN, SDLK_a);
    }
  };
  ASSERT_EQ(session->run(), 0) << err.str();
  const InputSnapshot& snapshot = session->host().input().snapshot();
  EXPECT_EQ(snapshot.screen_width(), 600);
  EXPECT_EQ(snapshot.screen_height(), 800);
  EXPECT_TRUE(snapshot.key_held("a"));
  EXPECT_FALSE(snapshot.key_held("f1"));
  EXPECT_TRUE(session->inspector_shown());
  session.reset();

  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(window.screenshot.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  stbi_image_free(pixels);
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 800);
  std::ifstream recording(window.record);
  std::stringstream text;
  text << recording.rdbuf();
  EXPECT_NE(text.str().find("the window became 600x800 pixels"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(R"("key": {"a": "down"})"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("f1"), std::string::npos) << text.str();
}

// Window options that cannot be honoured fail with a message naming them, never as success.
TEST_F(WindowSession, WindowOptionsThatCannotBeHonouredFailNamingThem) {
  options.scene = "playground";
  struct Row {
    const char* what;
    std::string screenshot, after_scene;
    double seconds;
    int status;
    std::string message;
  };
  const std::string unwritable = (dir.path() / "no such folder" / "shot.png").string();
  const Row rows[] = {
      {"an unknown scene to count from", (dir.path() / "a.png").string(), "nowhere", 5, 2, "nowhere"},
      {"a screenshot nobody can write", unwritable, "", 5, 1, unwritable},
      {"a run shorter than the wait", (dir.path() / "b.png").string(), "arena", 0.5, 1, "never opened"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    app::WindowOptions window;
    window.fixed_dt = true;
    window.screenshot = r.screenshot;
    window.after_scene = r.after_scene;
    window.screenshot_after = 0.2;
    options.seconds = r.seconds;
    std::ostringstream out, err;
    const auto status = window_play(options, window, out, err);
    ASSERT_TRUE(status.has_value()) << out.str();
    EXPECT_EQ(*status, r.status) << err.str();
    EXPECT_NE(err.str().find(r.message), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace ff::desktop
