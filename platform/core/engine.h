// The engine: owns the scene objects, runs frames, schedules calls, steps sequences and
// switches scenes. One frame, in this order (Engine::step is the only place it is written):
//   1. input snapshot for the frame                     (systems: begin_frame)
//   2. zero or more fixed steps of fixed_delta_time:     on_fixed_step, then systems: fixed_step
//      (physics step, then contact notifications)
//   3. on_start for components that became live since the last frame
//   4. on_frame (a frame batch does its members' frames at once, where the first of them due
//      would have been called: frame_batch.h)
//   5. due scheduled calls, in due-time order (ties: order of scheduling)
//   6. due timed sequences resume
//   7. systems: advance (particles, animation and their events), then on_late_frame
//   8. render (the client does it between step() calls; the engine draws nothing)
//   9. end of frame: pending destructions happen, then a requested scene change happens
// Game time only advances by the frame's delta, capped at max_delta (1 s). A delta that is
// zero, negative or not a number counts as 0: the frame still runs (frame count, on_frame,
// next_frame sequences) but game time, fixed steps and timed waits do not advance.
// Objects added or removed while a list is walked are applied after the walk: a component
// that becomes live during a walk is first called in the next walk of that kind.
// Frame and fixed-step callbacks go only to components whose on_start has run. Each walk calls
// components in the order they became live: a loaded or cloned subtree's in scene order,
// after every component already live (one that misses a walk and comes back goes behind).
// A callback that throws is logged (tag "engine", with the component type and object path) and
// the frame carries on; EngineConfig::rethrow_errors makes it propagate instead (strict tests).
// Tearing the engine down frees every object without callbacks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>
#include "platform/core/component.h"
#include "platform/core/layer_matrix.h"
#include "platform/core/registry.h"
#include "platform/core/scene_object.h"
#include "platform/core/sequence.h"
#include "platform/core/type_name.h"
#include "platform/math/random.h"

namespace ff {

class IntStore;

// Engine modules (input, physics, effects, UI) hook into the frame through a system.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void begin_frame(Engine&) {}                  // step 1
  virtual void fixed_step(Engine&, float /*dt*/) {}     // step 2, after components' on_fixed_step
  virtual void advance(Engine&, float /*dt*/) {}        // step 7, before on_late_frame
  virtual void object_destroyed(SceneObject&) {}        // step 9, before the object is freed
  virtual void scene_unloading(Engine&) {}              // step 9, before a scene change
  // A scene file loaded without problems (its objects are built, their on_create not yet run).
  virtual void scene_loaded(Engine&) {}
};

struct EngineConfig {
  uint64_t seed = 1;
  float fixed_delta_time = 0.02f;
  float max_delta_time = 1.0f;
  bool rethrow_errors = false;        // strict mode: a throwing callback propagates out of step()
  std::filesystem::path content_dir;  // where scene and template files live (scene changes need it)
};

// Build index and names of each scene file, read from content/scenes.json.
struct SceneEntry {
  int build_index = -1;
  std::vector<std::string> names;  // first is the main name
  std::filesystem::path file;      // absolute
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- objects ---
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  // Copies the subtree with all components and designer values; references inside it point at
  // the copies. The copy's on_create runs at once if it is active in the hierarchy.
  SceneObject& clone(const SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  SceneObject& clone(const SceneObject& original, SceneObject* parent = nullptr);
  SceneObject* find(std::string_view path) const;  // "Root/Child/..." among scene roots
  template <class T>
  T* find_component() const;  // first T on an active object, scene order
  template <class T>
  std::vector<T*> find_components(bool include_inactive = false) const;
  const std::vector<ObjectId>& roots() const { return roots_; }
  size_t object_count() const { return objects_.size(); }  // every object, templates included
  // Templates live outside the scene: never active, never walked, only cloned.
  SceneObject& template_root();
  SceneObject* find_template(std::string_view name) const;

  // --- time and random ---
  float delta_time() const { return delta_time_; }
  float fixed_delta_time() const { return config_.fixed_delta_time; }
  void set_fixed_delta_time(float dt);
  double time() const { return time_; }  // game seconds since start
  uint64_t frame_count() const { return frame_; }
  bool in_fixed_step() const { return in_fixed_step_; }
  Random& random() { return random_; }
  const EngineConfig& config() const { return config_; }
  void set_content_dir(std::filesystem::path dir) { config_.content_dir = std::move(dir); }

  // --- the frame ---
  void step(float dt);

  // --- scheduled calls and sequences ---
  void schedule(Component& target, std::string_view routine, float delay);
  SequenceHandle start_sequence(Component& owner, Sequence sequence);
  void stop_sequence(uint64_t id);
  bool sequence_running(uint64_t id) const;
  size_t scheduled_count() const;
  size_t sequence_count() const;

  // --- scenes ---
  void set_scene_catalog(std::vector<SceneEntry> entries);
  const std::vector<SceneEntry>& scene_catalog() const { return catalog_; }
  void open_scene(int build_index);        // request, carried out at the end of the frame
  void open_scene(std::string_view name);  // by any of the scene's names
  // Immediate: ends every object not kept across scenes, then loads. For start-up and tests,
  // never from inside a frame (ContractError). Throws LoadError when the file is bad.
  void load_scene_now(const SceneEntry& entry);
  const SceneEntry* find_scene(std::string_view name) const;  // by any name; null when absent
  int scene_index() const { return scene_index_; }
  const std::string& scene_name() const { return scene_name_; }
  bool scene_change_pending() const { return pending_scene_ >= 0; }
  // Which layers meet in the open scene (its file's "physics" block; every pair otherwise).
  const LayerMatrix& scene_layers() const;

  // --- modules ---
  ComponentRegistry& registry() { return registry_; }
  const ComponentRegistry& registry() const { return registry_; }
  void add_system(EngineSystem& system);  // not owned; kept in the order added
  void remove_system(EngineSystem& system);
  // Calls `fn` on each active-and-enabled component of `object` (contact and hit
  // notifications), each call guarded like every other callback; `what` names it in the log.
  void notify_components(SceneObject& object, const char* what, const std::function<void(Component&)>& fn);
  // Typed services (input, physics world, store, camera registry...). Not owned.
  template <class T>
  void provide(T& service) { services_[detail::service_key<T>()] = &service; }
  template <class T>
  void withdraw() { services_.erase(detail::service_key<T>()); }
  template <class T>
  T* find_service() const;
  template <class T>
  T& service() const;  // ContractError naming the type when absent
  IntStore& store() const { return service<IntStore>(); }

  // --- class-wide values ---
  // What every instance of a game class shares for the whole run (a no-repeat draw's last
  // value, say): one value-initialised T per engine, made on first use, kept across scene
  // changes and freed with the engine. Keying it to the engine rather than to the process
  // gives every engine (every test, every headless run) a fresh start.
  template <class T>
  T& class_wide();

  // Observers for the trace: scene changes (after load), with index and name.
  std::function<void(int index, const std::string& name)> on_scene_loaded;

 private:
  friend class SceneObject;
  friend class Component;
  friend struct EngineAccess;  // engine_internal.h: the loader and cloning reach the internals
  std::shared_ptr<void>& class_wide_slot(const void* key);
  // (implementation state lives in engine_internal.h's Impl)
  struct Impl;
  std::unique_ptr<Impl> impl_;
  EngineConfig config_;
  ComponentRegistry registry_;
  Random random_;
  std::unordered_map<uint32_t, std::unique_ptr<SceneObject>> objects_;  // owner, by slot index
  std::vector<ObjectId> roots_;
  std::vector<SceneEntry> catalog_;
  std::unordered_map<const void*, void*> services_;  // keyed by detail::service_key<T>()
  float delta_time_ = 0;
  double time_ = 0;
  uint64_t frame_ = 0;
  bool in_fixed_step_ = false;
  int scene_index_ = -1;
  int pending_scene_ = -1;
  std::string scene_name_;
};

}  // namespace ff

#include "platform/core/engine_impl.h"
