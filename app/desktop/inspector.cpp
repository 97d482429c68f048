/*
 * Draws a live view of the running scene and writes edits straight back into it, storing a value
 * only on the frame its widget reports a change. Each draw call records the frame time and lists
 * the object tree, then opens a second window if the selected id still resolves. Component fields
 * travel through JSON both ways, and the text set_field returns is kept and shown as a refusal.
 * Every ImGui push, begin or open node must be closed within the same call.
 */
#include "app/desktop/inspector.h"

#include <algorithm>
#include <cstdio>
#include <imgui.h>
#include <nlohmann/json.hpp>
#include <numeric>
#include "app/desktop/field_edit.h"
#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace ff::desktop {

namespace {

using nlohmann::json;

// A kind accepted here needs its own case in field_editor, or it reaches the default there and
// draws nothing. A kind rejected here is shown as read-only text.
bool editable(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
    case FieldKind::Int:
    case FieldKind::Float:
    case FieldKind::String:
    case FieldKind::Vec2:
    case FieldKind::Vec3:
    case FieldKind::Color:
    case FieldKind::Enum:
      return true;
    default:
      return false;
  }
}

bool edit_floats(const char* label, json& value, int count, bool colour) {
  // Missing elements keep these defaults, so a colour stored as [1, 0, 0] is edited with alpha 1
  // and any change writes back four entries. count must not exceed 4.
  float v[4] = {0, 0, 0, 1};
  for (int i = 0; i < count && i < static_cast<int>(value.size()); ++i) v[i] = value[static_cast<size_t>(i)].get<float>();
  bool changed = false;
  if (colour)
    changed = ImGui::ColorEdit4(label, v);
  else if (count == 2)
    changed = ImGui::DragFloat2(label, v, 0.05f);
  else
    changed = ImGui::DragFloat3(label, v, 0.05f);
  if (changed) {
    value = json::array();
    for (int i = 0; i < (colour ? 4 : count); ++i) value.push_back(v[i]);
  }
  return changed;
}

}  // namespace

// Reads the field afresh each frame and lets one widget edit a local copy. The result of set_field
// replaces last_problem_, so an empty one clears an earlier refusal.
void Inspector::field_editor(Component& component, const FieldInfo& field) {
  json value = field.to_json(&component);
  const std::string label = field.name + (field.state ? " (state)" : "") + "##" + field.name;
  bool changed = false;
  if (!editable(field.kind)) {
    const std::string text = value.dump();
    ImGui::TextWrapped("%s: %s", field.name.c_str(), text.size() > 300 ? (text.substr(0, 300) + "...").c_str() : text.c_str());
    return;
  }
  switch (field.kind) {
    case FieldKind::Bool: {
      bool b = value.get<bool>();
      if ((changed = ImGui::Checkbox(label.c_str(), &b))) value = b;
      break;
    }
    case FieldKind::Int: {
      int i = value.get<int>();
      if ((changed = ImGui::DragInt(label.c_str(), &i))) value = i;
      break;
    }
    case FieldKind::Float: {
      float f = value.get<float>();
      if ((changed = ImGui::DragFloat(label.c_str(), &f, 0.01f))) value = f;
      break;
    }
    case FieldKind::String:
    case FieldKind::Enum: {
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, "%s", value.get<std::string>().c_str());
      // Only Enter commits, so a half-typed enum name never reaches set_field. ImGui keeps its own
      // copy while the box is active, so refilling buffer every frame does not undo the typing.
      if ((changed = ImGui::InputText(label.c_str(), buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue)))
        value = std::string(buffer);
      break;
    }
    case FieldKind::Vec2:
      changed = edit_floats(label.c_str(), value, 2, false);
      break;
    case FieldKind::Vec3:
      changed = edit_floats(label.c_str(), value, 3, false);
      break;
    case FieldKind::Color:
      changed = edit_floats(label.c_str(), value, 4, true);
      break;
    default:
      break;
  }
  if (changed) last_problem_ = set_field(component, field, value);
}

void Inspector::component_panel(Component& component, size_t index) {
  const TypeInfo& type = component.type();
  // The index scopes the ids, so two components of the same type do not share widget state.
  ImGui::PushID(static_cast<int>(index));
  bool enabled = component.enabled();
  if (ImGui::Checkbox("##enabled", &enabled)) component.set_enabled(enabled);
  ImGui::SameLine();
  if (ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
    for (const FieldInfo& field : type.fields) field_editor(component, field);
    for (const RoutineInfo& routine : type.routines) {
      if (ImGui::SmallButton(routine.name.c_str())) routine.call(component);
      // Keeps the next button on this row; the NewLine after the loop ends it.
      ImGui::SameLine();
    }
    if (!type.routines.empty()) ImGui::NewLine();
  }
  ImGui::PopID();
}

void Inspector::object_panel(SceneObject& object) {
  ImGui::Text("%s", object.path().c_str());
  bool active = object.active_self();
  if (ImGui::Checkbox("active", &active)) object.set_active(active);
  ImGui::SameLine();
  ImGui::Text("tag \"%s\"  layer %d", object.tag().c_str(), object.layer());
  Transform& t = object.transform();
  Vec3 p = t.local_position(), e = t.local_euler(), s = t.local_scale();
  if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.set_local_position(p);
  if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) t.set_local_euler(e);
  if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.set_local_scale(s);
  Drawable& d = object.drawable();
  if (d.shape != Shape::None && ImGui::CollapsingHeader("drawn as", ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::Text("%s%s%s%s", shape_name(d.shape), d.emissive ? ", emissive" : "", d.label.empty() ? "" : ", label ",
                d.label.c_str());
    // d refers to the object's own drawable, so these widgets write into it directly, without a
    // setter or set_field.
    ImGui::ColorEdit4("color", &d.color.r);
    ImGui::DragFloat3("size", &d.size.x, 0.02f);
    ImGui::Checkbox("emissive", &d.emissive);
  }
  for (size_t i = 0; i < object.components().size(); ++i) component_panel(*object.components()[i], i);
  if (!last_problem_.empty()) ImGui::TextColored({1, 0.4f, 0.3f, 1}, "refused: %s", last_problem_.c_str());
}

void Inspector::tree_node(SceneObject& object) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (object.child_count() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (object.id() == selected_) flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.active_in_hierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4{0.55f, 0.55f, 0.55f, 1});
  const bool open = ImGui::TreeNodeEx(reinterpret_cast<void*>(static_cast<uintptr_t>(object.id().index)), flags, "%s",
                                      object.name().c_str());
  // Popped before the children are visited, so each picks its own colour. The condition must match
  // the one at the push to keep ImGui's stack balanced.
  if (!object.active_in_hierarchy()) ImGui::PopStyleColor();
  // Both queries refer to the last item drawn, so they must run before the children. A click on
  // the arrow folds the node without selecting it.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
    selected_ = object.id();
    last_problem_.clear();
  }
  if (open) {
    for (size_t i = 0; i < object.child_count(); ++i) tree_node(object.child(i));
    ImGui::TreePop();
  }
}

std::string Inspector::draw(Engine& engine, const FrameStats& stats) {
  // The cursor only grows and the modulo picks the slot, so call 121 overwrites slot 0. Until the
  // ring is full, filled limits the average to slots already written.
  frame_ms_[frame_cursor_++ % frame_ms_.size()] = stats.frame_seconds * 1000;
  const size_t filled = std::min(frame_cursor_, frame_ms_.size());
  const float average = std::accumulate(frame_ms_.begin(), frame_ms_.begin() + static_cast<long>(filled), 0.0f) /
                        static_cast<float>(std::max<size_t>(filled, 1));
  std::string open_scene;

  ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({330, 430}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.88f);
  if (ImGui::Begin("Scene")) {
    ImGui::Text("%s (build index %d)  frame %llu  t %.2f s", engine.scene_name().c_str(), engine.scene_index(),
                static_cast<unsigned long long>(engine.frame_count()), engine.time());
    ImGui::Text("frame %.2f ms (avg %.2f ms, %.0f fps)", stats.frame_seconds * 1000, average,
                average > 0 ? 1000 / average : 0.0);
    // Starting at the cursor's slot, the next to be overwritten, puts the newest sample at the
    // right edge. The scale reaches twice the average but at least 20 ms, so a 5 ms average plots
    // against 20.
    ImGui::PlotLines("##frames", frame_ms_.data(), static_cast<int>(frame_ms_.size()), static_cast<int>(frame_cursor_ % frame_ms_.size()),
                     nullptr, 0, std::max(average * 2, 20.0f), {0, 32});
    ImGui::Text("objects %zu  shapes %zu  particles %zu  ui %zu", engine.object_count(), stats.shapes, stats.particles,
                stats.ui_items);
    ImGui::Text("open:");
    for (const SceneEntry& entry : engine.scene_catalog()) {
      ImGui::SameLine();
      // The click is only remembered and returned, so this loop does not switch scenes mid-draw.
      // Each entry needs at least one name.
      if (ImGui::SmallButton(entry.names.front().c_str())) open_scene = entry.names.front();
    }
    ImGui::Separator();
    ImGui::BeginChild("tree");
    for (ObjectId id : engine.roots())
      if (SceneObject* root = object_table::find(id)) tree_node(*root);
    ImGui::EndChild();
  }
  ImGui::End();

  // Looked up every frame instead of holding a pointer, so the window disappears once the id no
  // longer resolves.
  if (SceneObject* object = object_table::find(selected_)) {
    ImGui::SetNextWindowPos({8, 446}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({330, 480}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.88f);
    if (ImGui::Begin("Object")) object_panel(*object);
    ImGui::End();
  }
  return open_scene;
}

}  // namespace ff::desktop
