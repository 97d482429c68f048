// Scene and template files (format: content/README.md). Loading runs in three passes per file
// so that references may point anywhere in the file, forwards included:
//   1. build every object and component (placing templates by cloning them),
//   2. set the designer fields, resolving references,
//   3. check minimum list lengths and each type's own validate rule.
// Every problem is collected with its file and place. A load with problems discards all it
// built (new templates included) and throws LoadError; callbacks run only after a clean load.
#include "platform/core/scene_loader.h"

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <nlohmann/json.hpp>
#include "platform/core/engine_internal.h"
#include "platform/core/reflection.h"

namespace ff {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The root place "/" counts as empty, so join("/", "name") gives "/name" rather than "//name",
// while join("/objects/0", "tag") gives "/objects/0/tag".
std::string join(const std::string& place, const std::string& key) { return (place == "/" ? "" : place) + "/" + key; }

// The short name used in problem reports: content/scenes/boot.json becomes scenes/boot.json. A
// file outside the content directory (its relative path would start with "..") or one whose
// relative path cannot be found keeps its full path.
std::string relative_name(const fs::path& file, const fs::path& content_dir) {
  std::error_code ec;
  fs::path rel = content_dir.empty() ? file : fs::relative(file, content_dir, ec);
  if (ec || rel.empty() || *rel.begin() == "..") return file.generic_string();
  return rel.generic_string();
}

class Loader;

// One file being loaded: the objects it declares and how its references resolve.
class FileContext final : public RefResolver {
 public:
  FileContext(Loader& loader, std::string rel) : loader_(loader), rel_(std::move(rel)) {}
  const std::string& rel() const { return rel_; }

  ObjectId resolve_object(const Json& spec, const std::string& place) override;
  Component* resolve_component(const Json& spec, const std::string& type_name, const std::string& place) override;
  void problem(const std::string& place, const std::string& message) override;

  // Work left over from pass 1 for pass 2. Both pointers are borrowed: the component belongs to
  // its scene object and the fields lie inside the parsed document, so that document must outlive
  // finish_file.
  struct Pending {
    Component* component;
    const Json* fields;  // an object of field: value (a component entry, or overrides)
    std::string place;
  };
  // The top objects of this file, in file order; path references start their search here.
  std::vector<SceneObject*> roots;
  // Filled in pass 1 from the "id" keys and read in pass 2 by "#id" references. It covers this
  // file only, so two files may use the same id.
  std::unordered_map<std::string, ObjectId> ids;
  std::vector<Pending> pending;
  // Where to report a problem found in pass 3, when the JSON entry is no longer at hand.
  std::unordered_map<const Component*, std::string> places;

 private:
  ObjectId resolve_path(const std::string& path, const std::string& place);
  Loader& loader_;
  std::string rel_;
};

// "line L, column C" of a parser's 1-based byte position in text.
std::string line_and_column(const std::string& text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The state of one load, shared by the requested file and all template files it pulls in:
// problems, created objects and template bookkeeping. What belongs to a single file (roots, ids,
// pending fields) lives in a FileContext instead, so a nested template load cannot mix its names
// with those of the file that asked for it.
class Loader {
 public:
  Loader(Engine& engine, fs::path content_dir) : engine_(engine), content_dir_(std::move(content_dir)) {}

  Engine& engine() { return engine_; }
  std::vector<LoadProblem> problems;
  std::vector<ObjectId> created;  // top objects this load made (scene roots, new templates)

  // Parses a file; reports and returns null JSON (discarded) when it cannot.
  Json read(const fs::path& file, const std::string& rel) {
    std::ifstream in(file);
    if (!in) {
      problems.push_back({rel, "/", "cannot read the file " + file.string()});
      return Json(Json::value_t::discarded);
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    try {
      return Json::parse(s);
    } catch (const Json::parse_error& err) {
      std::string what = err.what();
      // The parser's message starts with its own code and position. Only the part from "syntax
      // error" on is kept, as the position is worked out above from err.byte.
      if (auto cut = what.find("syntax error"); cut != std::string::npos) what = what.substr(cut);
      problems.push_back({rel, "/", "not valid JSON at " + line_and_column(s, err.byte) + ": " + what});
    } catch (const Json::out_of_range& err) {
      // A number too large even for a double: the parser quotes its text but not where it stood.
      const std::string what = err.what();
      // The number is taken from between the first and last quote, so '1e999' yields 1e999. With
      // no quotes, a single quote or nothing between them, the whole message is reported instead.
      const size_t open = what.find('\''), close = what.rfind('\'');
      if (open == std::string::npos || close <= open + 1) {
        problems.push_back({rel, "/", "not valid JSON: " + what});
      } else {
        const std::string number = what.substr(open + 1, close - open - 1);
        // find gives a 0-based offset and line_and_column wants a 1-based byte, hence at + 1
        // below. The place is that of the first match of these digits in the text.
        const size_t at = s.find(number);
        const std::string where = at == std::string::npos ? "" : " at " + line_and_column(s, at + 1);
        problems.push_back({rel, "/", "not valid JSON" + where + ": the number " + number + " is out of range"});
      }
    }
    return Json(Json::value_t::discarded);
  }

  // The template object named `name`, loading content/templates/<name>.json the first time.
  SceneObject* template_object(const std::string& name, FileContext& from, const std::string& place, bool for_placing) {
    // This must come before the lookup in the engine: a template still being loaded may already be
    // found there, and placing it would copy a half-built object. If A places B and B places A,
    // loading_ holds A and B, and the report reads "A -> B -> A".
    for (const auto& loading : loading_)
      if (loading == name) {
        if (!for_placing) return engine_.find_template(name);  // a reference to it is fine
        std::string chain;
        for (const auto& l : loading_) chain += l + " -> ";
        from.problem(place, "template '" + name + "' is placed inside itself (" + chain + name + ")");
        return nullptr;
      }
    if (failed_.count(name)) return nullptr;  // already reported
    // A template the engine already has is used as it is; its file is not read again.
    if (SceneObject* t = engine_.find_template(name)) return t;
    // The name becomes a file name below, so path separators and dots are refused: "Enemy.json"
    // and "../Enemy" both stop here.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
      from.problem(place, "'" + name + "' is not a template name");
      return nullptr;
    }
    fs::path file = content_dir_ / "templates" / (name + ".json");
    if (!fs::exists(file)) {
      from.problem(place, "no template '" + name + "' (templates/" + name + ".json does not exist)");
      failed_.insert(name);
      return nullptr;
    }
    // An object coming back does not prove success, since build goes on after many problems.
    // Comparing the counts also catches problems in templates nested inside this one. The faulty
    // object stays in created and is thrown away with the rest of the load.
    size_t before = problems.size();
    SceneObject* t = load_template_file(file, name);
    if (problems.size() != before || !t) {
      failed_.insert(name);
      return nullptr;
    }
    return t;
  }

  // Runs all passes for the template before returning, so whoever places it copies finished field
  // values.
  SceneObject* load_template_file(const fs::path& file, const std::string& name) {
    const std::string rel = relative_name(file, content_dir_);
    Json doc = read(file, rel);
    if (doc.is_discarded()) return nullptr;
    FileContext ctx(*this, rel);
    if (!doc.is_object()) {
      ctx.problem("/", "a template file holds one object {\"name\": ..., ...}");
      return nullptr;
    }
    if (doc.contains("name") && doc["name"] != name)
      ctx.problem("/name", "the template in templates/" + name + ".json must be named '" + name + "' (or leave the name out)");
    // The name stays on the list through finish_file too, because references resolved there may
    // lead back to this template or load others that place it.
    loading_.push_back(name);
    SceneObject* t = build(doc, "/", &engine_.template_root(), ctx, name);
    // created covers the clean-up of a failed load, while ctx.roots lets references inside the
    // template find their target by path.
    if (t) {
      created.push_back(t->id());
      ctx.roots.push_back(t);
    }
    finish_file(ctx);
    loading_.pop_back();
    return t;
  }

  // Pass 1 for one object (and its children). Returns null when it could not be made at all.
  SceneObject* build(const Json& j, const std::string& place, SceneObject* parent, FileContext& ctx,
                     const std::string& default_name = {}) {
    // The early returns below are for entries from which no object can be made. Smaller faults are
    // reported and the build goes on, so that one load shows as many problems as it can.
    if (!j.is_object()) {
      ctx.problem(place, "expected an object {\"name\": ..., ...}, got " + std::string(j.type_name()));
      return nullptr;
    }
    SceneObject* o = nullptr;
    if (j.contains("place")) {
      const Json& which = j["place"];
      if (!which.is_string()) {
        ctx.problem(join(place, "place"), "expected a template name");
        return nullptr;
      }
      SceneObject* t = template_object(which.get<std::string>(), ctx, join(place, "place"), true);
      // Nothing is reported here: template_object has done so, now or when the template first
      // failed.
      if (!t) return nullptr;
      o = &EngineAccess::copy_subtree(engine_, *t, parent);
      // The copied components have no JSON entry in this file, so they get a place that names the
      // template. Overrides applied further down replace it for the components they touch.
      name_placed_components(*o, "", join(place, "(template " + which.get<std::string>() + ")"), ctx);
      if (!default_name.empty()) o->set_name(default_name);
    } else {
      std::string name = default_name;
      if (j.contains("name")) {
        if (j["name"].is_string() && !j["name"].get<std::string>().empty())
          name = j["name"].get<std::string>();
        else
          ctx.problem(join(place, "name"), "expected a non-empty name");
      }
      if (name.empty()) {
        // Going on as "(unnamed)" lets the rest of the object be checked too; the recorded problem
        // already rules out keeping the load.
        ctx.problem(place, "an object needs a \"name\"");
        name = "(unnamed)";
      }
      o = &engine_.create_object(name, parent);
    }
    // Comes last because children need this object as their parent and overrides need the copied
    // components to be there.
    apply_properties(*o, j, place, ctx);
    return o;
  }

  // Checks: minimum list lengths and validate rules, for every component the file made.
  void finish_file(FileContext& ctx) {
    // Resolving a reference here may load another template file, but that file fills its own
    // context, so this list does not grow while it is being walked.
    for (const auto& p : ctx.pending) apply_fields(*p.component, *p.fields, p.place, ctx);
    // Walks the whole tree under each root, not just the pending entries. Components copied from a
    // template are therefore checked again with their overrides in place.
    std::vector<SceneObject*> todo(ctx.roots.begin(), ctx.roots.end());
    while (!todo.empty()) {
      SceneObject* o = todo.back();
      todo.pop_back();
      for (const auto& c : o->components()) check_component(*c, ctx);
      for (size_t i = 0; i < o->child_count(); ++i) todo.push_back(&o->child(i));
    }
  }

 private:
  // rel_path is the path below the placed object and place stays the same all the way down. For a
  // Health component on Body/Gun the result is "/objects/2/(template
  // Enemy)/Body/Gun/components/Health".
  void name_placed_components(SceneObject& o, const std::string& rel_path, const std::string& place, FileContext& ctx) {
    std::string here = rel_path.empty() ? place : join(place, rel_path);
    for (const auto& c : o.components()) ctx.places[c.get()] = join(join(here, "components"), c->type().name);
    for (size_t i = 0; i < o.child_count(); ++i)
      name_placed_components(o.child(i), rel_path.empty() ? o.child(i).name() : rel_path + "/" + o.child(i).name(), place, ctx);
  }

  void apply_properties(SceneObject& o, const Json& j, const std::string& place, FileContext& ctx) {
    const bool placed = j.contains("place");
    // items() walks the keys of this JSON type in sorted order, not in file order, so no branch
    // may rely on another key having been handled. That is why placed is worked out up front.
    for (const auto& [key, value] : j.items()) {
      const std::string at = join(place, key);
      // For an object that is not placed, build has already read the name. A placed one was given
      // its name by the copy, so it is changed here.
      if (key == "place" || key == "name") {
        if (key == "name" && placed) {
          if (value.is_string() && !value.get<std::string>().empty())
            o.set_name(value.get<std::string>());
          else
            ctx.problem(at, "expected a non-empty name");
        }
      } else if (key == "id") {
        // When an id is repeated, emplace leaves the first owner in the map and reports failure,
        // which becomes the problem.
        if (!value.is_string() || value.get<std::string>().empty())
          ctx.problem(at, "expected a non-empty string");
        else if (!ctx.ids.emplace(value.get<std::string>(), o.id()).second)
          ctx.problem(at, "id '" + value.get<std::string>() + "' is used twice in this file");
      } else if (key == "tag") {
        std::string tag;
        detail::read_value(tag, value, ctx, at);
        o.set_tag(tag);
      } else if (key == "layer") {
        int32_t layer = 0;
        detail::read_value(layer, value, ctx, at);
        // Out-of-range numbers are reported and never reach set_layer.
        if (layer < 0 || layer > 31) ctx.problem(at, "a layer is a whole number from 0 to 31");
        else o.set_layer(layer);
      } else if (key == "active") {
        bool active = true;
        detail::read_value(active, value, ctx, at);
        o.set_active(active);
      } else if (key == "keep_across_scenes") {
        bool keep = false;
        detail::read_value(keep, value, ctx, at);
        // Having a parent rules out children and also the top object of a template, which is built
        // under the template root. A value of false changes nothing.
        if (keep && o.parent()) ctx.problem(at, "only objects at the top of a scene can be kept across scenes");
        else if (keep) o.keep_across_scenes();
      } else if (key == "position") {
        Vec3 v = o.transform().local_position();
        detail::read_value(v, value, ctx, at);
        o.transform().set_local_position(v);
      } else if (key == "rotation") {
        Vec3 v{};
        detail::read_value(v, value, ctx, at);
        o.transform().set_local_euler(v);
      } else if (key == "scale") {
        // A single number scales all three axes alike: 2 becomes {2, 2, 2}.
        Vec3 v = o.transform().local_scale();
        if (value.is_number()) {
          float s = 1;
          detail::read_value(s, value, ctx, at);
          v = {s, s, s};
        } else {
          detail::read_value(v, value, ctx, at);
        }
        o.transform().set_local_scale(v);
      } else if (key == "draw") {
        read_drawable(o.drawable(), value, at, ctx);
      } else if (key == "components") {
        // The two forms are not interchangeable. A placed object takes a map that changes
        // components it already has, while a new object takes a list of components to create.
        if (placed) override_components(o, value, at, ctx);
        else add_components(o, value, at, ctx);
      } else if (key == "children") {
        if (!value.is_array()) {
          ctx.problem(at, "expected a list of objects");
          continue;
        }
        // On a placed object these come in addition to the children copied from the template. A
        // null result needs no handling, as its problem is already recorded.
        for (size_t i = 0; i < value.size(); ++i) build(value[i], detail::index_place(at, i), &o, ctx);
      } else {
        ctx.problem(at, "unknown key '" + key + "' (name, id, tag, layer, active, keep_across_scenes, position, "
                        "rotation, scale, draw, components, children" + (placed ? ", place" : "") + ")");
      }
    }
  }

  // Touches only the keys that are present, so a placed object keeps the rest of its template's
  // drawable.
  void read_drawable(Drawable& d, const Json& j, const std::string& place, FileContext& ctx) {
    if (!j.is_object()) {
      ctx.problem(place, "expected {\"shape\": ..., \"color\": [r, g, b, a], ...}");
      return;
    }
    for (const auto& [key, value] : j.items()) {
      const std::string at = join(place, key);
      if (key == "shape") {
        if (!value.is_string() || !shape_from_name(value.get<std::string>(), d.shape))
          ctx.problem(at, "unknown shape " + value.dump() + " (none, box, sphere, capsule, cylinder, plane, ground)");
      } else if (key == "color") {
        detail::read_value(d.color, value, ctx, at);
      } else if (key == "size") {
        detail::read_value(d.size, value, ctx, at);
      } else if (key == "label") {
        detail::read_value(d.label, value, ctx, at);
      } else if (key == "emissive") {
        detail::read_value(d.emissive, value, ctx, at);
      } else {
        ctx.problem(at, "unknown key '" + key + "' (shape, color, size, label, emissive)");
      }
    }
  }

  void add_components(SceneObject& o, const Json& list, const std::string& place, FileContext& ctx) {
    if (!list.is_array()) {
      ctx.problem(place, "expected a list of components [{\"type\": ..., field: value}, ...]");
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string at = detail::index_place(place, i);
      const Json& c = list[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.problem(at, "expected {\"type\": \"ComponentName\", field: value, ...}");
        continue;
      }
      const std::string type_name = c["type"].get<std::string>();
      const TypeInfo* type = engine_.registry().find(type_name);
      // A registered type without a create function cannot be made from data and is reported like
      // an unknown one.
      if (!type || !type->create) {
        ctx.problem(join(at, "type"), "unknown component type '" + type_name + "'");
        continue;
      }
      std::unique_ptr<Component> made = type->create();
      // Read now rather than in pass 2, so the component has its enabled state before it joins the
      // object. apply_fields skips the key for that reason.
      if (c.contains("enabled")) {
        bool enabled = true;
        detail::read_value(enabled, c["enabled"], ctx, join(at, "enabled"));
        made->set_enabled(enabled);
      }
      // The object keeps its components through unique_ptr, so this reference stays good when more
      // are added and can be stored until pass 2.
      Component& added = o.add_component(std::move(made));
      ctx.places[&added] = at;
      ctx.pending.push_back({&added, &c, at});
    }
  }

  // {"Type": {field: value}} on a placed template: changes the first component of that type.
  void override_components(SceneObject& o, const Json& map, const std::string& place, FileContext& ctx) {
    if (!map.is_object()) {
      ctx.problem(place, "on a placed template, expected {\"ComponentType\": {field: value, ...}, ...}");
      return;
    }
    // The key is a type name, so when an object has two components of one type, the second cannot
    // be reached from here.
    for (const auto& [type_name, fields] : map.items()) {
      const std::string at = join(place, type_name);
      Component* target = o.component_named(type_name);
      if (!target) {
        ctx.problem(at, "the placed template has no " + type_name + " component");
        continue;
      }
      if (!fields.is_object()) {
        ctx.problem(at, "expected {field: value, ...}");
        continue;
      }
      if (fields.contains("enabled")) {
        // Starts from the state copied from the template, not from true.
        bool enabled = target->enabled();
        detail::read_value(enabled, fields["enabled"], ctx, join(at, "enabled"));
        target->set_enabled(enabled);
      }
      // Replaces the template place noted by name_placed_components, so later problems point at
      // the override in this file.
      ctx.places[target] = at;
      ctx.pending.push_back({target, &fields, at});
    }
  }

  void apply_fields(Component& c, const Json& fields, const std::string& place, FileContext& ctx) {
    const TypeInfo& type = c.type();
    for (const auto& [key, value] : fields.items()) {
      // Both keys were dealt with when the component was made or overridden.
      if (key == "type" || key == "enabled") continue;
      const std::string at = join(place, key);
      const FieldInfo* f = type.find_field(key);
      if (!f) {
        std::string names;
        // The hint lists only what data may set; run-time state is left out, in line with the
        // refusal below.
        for (const auto& field : type.fields)
          if (!field.state) names += (names.empty() ? "" : ", ") + field.name;
        ctx.problem(at, "unknown field '" + key + "' of " + type.name + (names.empty() ? " (it has none)" : " (fields: " + names + ")"));
        continue;
      }
      if (f->state) {
        ctx.problem(at, "'" + key + "' of " + type.name + " is run-time state; it cannot be set in data");
        continue;
      }
      f->from_json(static_cast<Component*>(&c), value, ctx, at);
    }
  }

  void check_component(Component& c, FileContext& ctx) {
    auto it = ctx.places.find(&c);
    // A component without a recorded place is reported by its object's path and its type name.
    const std::string place = it != ctx.places.end() ? it->second : c.object().path() + "/" + c.type().name;
    const TypeInfo& type = c.type();
    // The length is read from the component, not from the JSON, so a list the data never mentions
    // is caught too: with a minimum of 2 and nothing given, an empty list is reported as having 0
    // entries.
    for (const auto& f : type.fields)
      if (!f.state && f.length && f.options.min_length > 0) {
        size_t n = f.length(static_cast<Component*>(&c));
        if (n < f.options.min_length)
          ctx.problem(join(place, f.name), type.name + "." + f.name + " needs at least " +
                                               std::to_string(f.options.min_length) + " entries, has " + std::to_string(n));
      }
    if (type.validate) {
      // The rule may name a field or leave where empty to speak of the component as a whole.
      Validation v([&](const std::string& where, const std::string& message) {
        ctx.problem(where.empty() ? place : join(place, where), message);
      });
      // An exception from a type's rule becomes one more problem, so the remaining components
      // still get checked.
      try {
        type.validate(c, v);
      } catch (const std::exception& ex) {
        ctx.problem(place, type.name + " could not check its values: " + ex.what());
      }
    }
  }

  Engine& engine_;
  fs::path content_dir_;
  std::vector<std::string> loading_;  // templates being loaded, outermost first
  // Templates that failed in this load. A broken template placed by fifty objects is then reported
  // once, not fifty times.
  std::set<std::string> failed_;
};

void FileContext::problem(const std::string& place, const std::string& message) {
  loader_.problems.push_back({rel_, place.empty() ? "/" : place, message});
}

ObjectId FileContext::resolve_path(const std::string& path, const std::string& place) {
  // A "#" reference is looked up by id alone; if that fails there is no second try by name.
  if (!path.empty() && path[0] == '#') {
    auto it = ids.find(path.substr(1));
    if (it != ids.end()) return it->second;
    problem(place, "no object with id '" + path.substr(1) + "' in this file");
    return {};
  }
  // "Enemy/Body/Gun" splits into "Enemy" and "Body/Gun". A plain "Enemy" leaves rest empty, for
  // which find_path returns the root itself.
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
  // Roots may share a name. Each match is tried in turn, and the first one that has the rest of
  // the path wins.
  for (SceneObject* r : roots)
    if (r->name() == first)
      if (SceneObject* hit = r->find_path(rest)) return hit->id();
  // Objects kept from an earlier scene can be named too.
  if (SceneObject* other = loader_.engine().find(path); other && other->root().kept_across_scenes()) return other->id();
  problem(place, "no object at '" + path + "' in this file");
  return {};
}

ObjectId FileContext::resolve_object(const Json& spec, const std::string& place) {
  // null is a proper value meaning no object, so it gives an empty id without a problem.
  if (spec.is_null()) return {};
  if (spec.is_string()) return resolve_path(spec.get<std::string>(), place);
  if (spec.is_object()) {
    if (spec.contains("ref") && spec["ref"].is_string()) return resolve_path(spec["ref"].get<std::string>(), place);
    if (spec.contains("template") && spec["template"].is_string()) {
      // Yields the template object itself, not a copy. Passing false for for_placing allows a
      // template to refer to itself or to one that is still loading.
      SceneObject* t = loader_.template_object(spec["template"].get<std::string>(), *this, place, false);
      return t ? t->id() : ObjectId{};
    }
  }
  problem(place, "expected a reference: \"Path/To/Object\", \"#id\", {\"ref\": ...}, {\"template\": \"Name\"} or null; got " +
                     spec.dump());
  return {};
}

Component* FileContext::resolve_component(const Json& spec, const std::string& type_name, const std::string& place) {
  // A null reference and one that failed both end up without an object. The failure has been
  // reported by then, so neither adds a problem here.
  SceneObject* o = object_table::find(resolve_object(spec, place));
  if (!o) return nullptr;
  if (Component* c = o->component_named(type_name)) return c;
  problem(place, "object '" + o->path() + "' has no " + type_name + " component");
  return nullptr;
}

// A scene's "physics" block: {"layers_that_never_meet": [[a, b], ...]}, each layer 0..31.
void read_physics(const Json& j, FileContext& ctx, LayerMatrix& layers) {
  if (!j.is_object()) {
    ctx.problem("/physics", "expected {\"layers_that_never_meet\": [[a, b], ...]}");
    return;
  }
  for (const auto& [key, value] : j.items()) {
    const std::string at = join("/physics", key);
    if (key != "layers_that_never_meet") {
      ctx.problem(at, "unknown key '" + key + "' (layers_that_never_meet)");
      continue;
    }
    if (!value.is_array()) {
      ctx.problem(at, "expected a list of layer pairs [[a, b], ...]");
      continue;
    }
    for (size_t i = 0; i < value.size(); ++i) {
      const std::string pair_at = detail::index_place(at, i);
      const Json& pair = value[i];
      // The bounds are tested on the 64-bit value before set_meet is given an int.
      auto is_layer = [](const Json& n) {
        return n.is_number_integer() && n.get<int64_t>() >= 0 && n.get<int64_t>() < LayerMatrix::kLayers;
      };
      if (!pair.is_array() || pair.size() != 2 || !is_layer(pair[0]) || !is_layer(pair[1])) {
        ctx.problem(pair_at, "expected a pair of layers [a, b], each a whole number from 0 to 31; got " + pair.dump());
        continue;
      }
      // Pairs are written as they are read, even if a later one is faulty; load passes the matrix
      // on only when there were no problems.
      layers.set_meet(pair[0].get<int>(), pair[1].get<int>(), false);
    }
  }
}

// Loads a scene or template file; keeps it only when `keep` and there were no problems.
std::vector<LoadProblem> load(Engine& engine, const fs::path& file, const fs::path& content_dir, bool keep) {
  Loader loader(engine, content_dir);
  // Must stand before the first object is built, since building already adds components and
  // changes activity.
  LifecycleHold hold(engine);
  const std::string rel = relative_name(file, content_dir);
  Json doc = loader.read(file, rel);
  FileContext ctx(loader, rel);
  // Scene settings are gathered in locals, so a failed load leaves the engine's own values alone.
  // Zero means the file gave no step.
  float fixed_delta = 0;
  LayerMatrix layers;
  // The "objects" key alone tells the two kinds apart: any other JSON object is taken as a
  // template and named after its file, so Enemy.json gives Enemy.
  const bool is_template = !doc.is_discarded() && doc.is_object() && !doc.contains("objects");
  if (!doc.is_discarded()) {
    if (is_template) {
      SceneObject* t = loader.build(doc, "/", &engine.template_root(), ctx, file.stem().string());
      if (t) {
        loader.created.push_back(t->id());
        ctx.roots.push_back(t);
      }
    } else if (!doc.is_object() || !doc["objects"].is_array()) {
      ctx.problem("/", "a scene file is {\"objects\": [...]} (a template file is one object)");
    } else {
      // The keys come sorted, so "objects" is built before "templates" is read. That works because
      // placing a template loads it on demand.
      for (const auto& [key, value] : doc.items()) {
        if (key == "objects") {
          for (size_t i = 0; i < value.size(); ++i)
            if (SceneObject* o = loader.build(value[i], detail::index_place("/objects", i), nullptr, ctx)) {
              loader.created.push_back(o->id());
              ctx.roots.push_back(o);
            }
        } else if (key == "fixed_delta_time") {
          detail::read_value(fixed_delta, value, ctx, "/fixed_delta_time");
          // Zero is refused and 1 is allowed.
          if (!(fixed_delta > 0 && fixed_delta <= 1)) ctx.problem("/fixed_delta_time", "expected seconds between 0 and 1");
        } else if (key == "physics") {
          read_physics(value, ctx, layers);
        } else if (key == "templates") {
          if (!value.is_array()) ctx.problem("/templates", "expected a list of template names");
          for (size_t i = 0; value.is_array() && i < value.size(); ++i) {
            // Listed templates are only loaded; none is placed in the scene.
            if (!value[i].is_string()) ctx.problem(detail::index_place("/templates", i), "expected a template name");
            else loader.template_object(value[i].get<std::string>(), ctx, detail::index_place("/templates", i), false);
          }
        } else {
          ctx.problem("/" + key, "unknown key '" + key + "' (objects, templates, fixed_delta_time, physics)");
        }
      }
    }
    // Runs even after problems in pass 1, so that bad fields and references show up in the same
    // report. doc must still be alive here, as the pending entries point into it.
    loader.finish_file(ctx);
  }
  if (!keep || !loader.problems.empty()) {
    // Newest first. Only what this load made is listed, so templates the engine had before stay.
    // Going through ids means an object that is already gone is skipped.
    for (auto it = loader.created.rbegin(); it != loader.created.rend(); ++it)
      if (SceneObject* o = object_table::find(*it)) EngineAccess::discard_now(engine, *o);
    // The hold ends only after the discard, so the dropped objects are gone when callbacks are let
    // through.
    hold.end();
    return loader.problems;
  }
  // From here on the load is kept. The step and the layers are handed over before the hold ends,
  // so on_create already runs under the scene's settings.
  if (fixed_delta > 0) engine.set_fixed_delta_time(fixed_delta);
  for (SceneObject* r : ctx.roots) EngineAccess::refresh(engine, *r);
  if (!is_template) EngineAccess::scene_loaded(engine, layers);
  hold.end();  // on_create for the whole scene, then on_enable
  return {};
}

}  // namespace

void load_scene_file(Engine& engine, const fs::path& file, const fs::path& content_dir) {
  std::vector<LoadProblem> problems = load(engine, file, content_dir, true);
  if (!problems.empty()) throw LoadError(std::move(problems));
}

// Builds everything just as a real load does and then discards it, even when there were no
// problems.
std::vector<LoadProblem> validate_content_file(Engine& engine, const fs::path& file, const fs::path& content_dir) {
  return load(engine, file, content_dir, false);
}

}  // namespace ff
