// A test engine over a temporary content folder.
//
//   ff::test::TestEngine t;                     // strict: a throwing callback fails the step
//   t.engine.registry().add<MyComponent>();
//   t.write_template("Bullet", R"({"components": [{"type": "MyComponent"}]})");
//   ff::SceneObject& root = t.load_scene(R"({"objects": [{"name": "A"}]})");  // first top object
//   t.run_frames(30);                           // 30 frames of 1/60 s
//   auto problems = t.problems_of(R"({"objects": [...]})");  // validation only, nothing kept
//
// Scene files go to <temp>/scenes/<name>.json, templates to <temp>/templates/<Name>.json, so
// file names in load problems read "scenes/test.json".
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "platform/core/engine.h"
#include "platform/core/scene_loader.h"
#include "tests/support/temp_dir.h"

namespace ff::test {

inline EngineConfig strict_config() {
  EngineConfig c;
  c.rethrow_errors = true;
  return c;
}

class TestEngine {
 public:
  explicit TestEngine(EngineConfig config = strict_config()) : engine(with_content(std::move(config), dir.path())) {}

  TempDir dir;
  Engine engine;

  const std::filesystem::path& content_dir() const { return dir.path(); }

  std::filesystem::path write_scene(std::string_view name, std::string_view json) {
    return dir.write("scenes/" + std::string(name) + ".json", json);
  }
  std::filesystem::path write_template(std::string_view name, std::string_view json) {
    return dir.write("templates/" + std::string(name) + ".json", json);
  }

  // Writes and opens a scene at once (as the current scene, index -1). Returns its first top
  // object. Throws LoadError like the engine does.
  SceneObject& load_scene(std::string_view json, std::string_view name = "test") {
    SceneEntry entry;
    entry.names = {std::string(name)};
    entry.file = write_scene(name, json);
    engine.load_scene_now(entry);
    if (engine.roots().empty()) throw std::runtime_error("the scene has no objects");
    for (ObjectId id : engine.roots())
      if (SceneObject* o = object_table::find(id); o && !o->kept_across_scenes()) return *o;
    return *object_table::find(engine.roots().front());
  }

  // The problems a scene file would have (nothing is kept).
  std::vector<LoadProblem> problems_of(std::string_view json, std::string_view name = "test") {
    return validate_content_file(engine, write_scene(name, json), dir.path());
  }

  void run_frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine.step(dt);
  }

 private:
  static EngineConfig with_content(EngineConfig c, const std::filesystem::path& dir) {
    c.content_dir = dir;
    return c;
  }
};

}  // namespace ff::test
