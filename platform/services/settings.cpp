/*
 * Builds one typed table of settings by laying TOML text and environment variables over a table of
 * defaults. load() runs the layers in order: the defaults create the entries and fix their types,
 * and the overlays only replace values in entries that already exist. A layer gathers its problems
 * and throws them together as one SettingsError before it changes an entry, so a failed overlay
 * leaves the object as it was. Secret strings are registered with the log while a layer is read,
 * because SettingsError and describe() pass their text through redact().
 */
#include "platform/services/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "platform/services/log.h"

namespace ff {

namespace {

constexpr std::string_view kTag = "settings";

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string place(std::string_view name, const toml::source_region& where) {
  if (where.begin.line == 0) return std::string(name);
  return fmt::format("{}:{}:{}", name, where.begin.line, where.begin.column);
}

// The case numbers are positions in the SettingValue variant. Reordering its alternatives would
// break this switch, show(), parse_env_value() and the index tests in overlay_string() without a
// compile error.
const char* type_name(const SettingValue& v) {
  switch (v.index()) {
    case 0: return "boolean";
    case 1: return "integer";
    case 2: return "float";
    default: return "string";
  }
}

const char* type_name(toml::node_type t) {
  switch (t) {
    case toml::node_type::table: return "table";
    case toml::node_type::array: return "array";
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    default: return "nothing";
  }
}

// The problem of a top-level key whose value is not a table of settings.
std::string not_a_section(std::string_view name, const toml::key& section, const toml::node& value) {
  return fmt::format("{}: '{}' must be a [section] of settings, not a {}", place(name, section.source()), section.str(),
                     type_name(value.type()));
}

// Tables, arrays, dates and times give nullopt, which both TOML layers turn into a problem that
// names the node's type.
std::optional<SettingValue> scalar_of(const toml::node& node) {
  if (auto s = node.as_string()) return SettingValue(s->get());
  if (auto i = node.as_integer()) return SettingValue(i->get());
  if (auto f = node.as_floating_point()) return SettingValue(f->get());
  if (auto b = node.as_boolean()) return SettingValue(b->get());
  return std::nullopt;
}

void register_if_secret(std::string_view key, const SettingValue& value) {
  if (!Settings::is_secret_key(key)) return;
  if (auto s = std::get_if<std::string>(&value)) log().add_secret(*s);
  // A secret made only of digits may be written without quotes and then arrives as an integer, so
  // its decimal text is registered.
  if (auto i = std::get_if<std::int64_t>(&value)) log().add_secret(std::to_string(*i));
}

// A file that does not parse still may hold secrets, and the parser's message can quote the
// text it choked on. Register anything that looks like the value of a secret key first.
void register_raw_secrets(std::string_view text) {
  while (!text.empty()) {
    // On a last line without a newline, find() gives npos: substr() then takes the rest and text
    // becomes empty, which ends the loop.
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    size_t eq = line.find('=');
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    std::string_view key = trim(line.substr(0, eq));
    // Only the last part of a dotted key counts. For auth."api_key" this leaves "api_key", and the
    // two loops below strip the quotes so that the suffix test sees api_key.
    if (size_t dot = key.rfind('.'); dot != std::string_view::npos) key = trim(key.substr(dot + 1));
    while (!key.empty() && (key.front() == '"' || key.front() == '\'')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == '"' || key.back() == '\'')) key.remove_suffix(1);
    if (!Settings::is_secret_key(key)) continue;
    std::string_view value = trim(line.substr(eq + 1));
    // Stripping every leading quote also covers triple-quoted values. The value ends at the next
    // quote of the same kind, so a # inside it is kept: "ab#c" # note gives ab#c. Without a
    // closing quote the rest of the line is registered, since a missing quote may be the very
    // reason the parse failed.
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
      char quote = value.front();
      while (!value.empty() && value.front() == quote) value.remove_prefix(1);
      if (size_t close = value.find(quote); close != std::string_view::npos)
        value = value.substr(0, close);
    } else if (size_t hash = value.find('#'); hash != std::string_view::npos) {
      // Outside quotes a # starts a comment, so 12345 # old gives 12345.
      value = trim(value.substr(0, hash));
    }
    log().add_secret(value);
  }
}

// Returns nullopt only after adding a problem, so callers can throw as soon as there is no table.
// The messages are stored unredacted here; the SettingsError constructor scrubs them later, which
// works only because the secrets were registered first.
std::optional<toml::table> parse_toml(std::string_view text, std::string_view name,
                                      std::vector<std::string>& problems) {
  try {
    return toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    register_raw_secrets(text);
    problems.push_back(fmt::format("{}: {}", place(name, e.source()), e.description()));
  } catch (const std::exception& e) {
    register_raw_secrets(text);
    problems.push_back(fmt::format("{}: cannot parse settings: {}", name, e.what()));
  }
  return std::nullopt;
}

// Throws when the file cannot be opened instead of returning empty text, which would parse as a
// valid layer with no settings.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw SettingsError({fmt::format("{}: cannot read settings file: {}", file.string(),
                                     std::strerror(errno))});
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw SettingsError({fmt::format("{}: error while reading settings file", file.string())});
  return text.str();
}

// Only the type held by like matters, not its value. The result has that same type, or is nullopt
// when the text does not fit it.
std::optional<SettingValue> parse_env_value(std::string_view text, const SettingValue& like) {
  switch (like.index()) {
    case 0: {
      std::string v = lower(trim(text));
      if (v == "true" || v == "1" || v == "yes" || v == "on") return SettingValue(true);
      if (v == "false" || v == "0" || v == "no" || v == "off") return SettingValue(false);
      return std::nullopt;
    }
    case 1: {
      std::string_view v = trim(text);
      std::int64_t out = 0;
      auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      // The whole trimmed text must be consumed and fit in 64 bits. " 42 " gives 42, while "42ms"
      // is refused because parsing stops at the m, and an empty value is refused too.
      if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
      return SettingValue(out);
    }
    case 2: {
      std::string_view v = trim(text);
      double out = 0;
      auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
      if (v.empty() || ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
      return SettingValue(out);
    }
    // Strings are taken as they are, without trimming, so an empty variable overrides the setting
    // with an empty string.
    default: return SettingValue(std::string(text));
  }
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string show(const SettingValue& v) {
  switch (v.index()) {
    case 0: return std::get<bool>(v) ? "true" : "false";
    case 1: return std::to_string(std::get<std::int64_t>(v));
    case 2: return fmt::format("{}", std::get<double>(v));
    default: return quote_text(std::get<std::string>(v));
  }
}

// Joins the problems with newlines for what(). Redaction runs on the joined text, after the whole
// list is complete.
std::string join_redacted(const std::vector<std::string>& problems) {
  std::string all;
  for (const auto& p : problems) {
    if (!all.empty()) all += '\n';
    all += p;
  }
  return redact(all);
}

}  // namespace

// The base class is initialised before problems_, so join_redacted() still reads the full list
// before it is moved away. Each stored problem is then redacted separately, because problems()
// hands them out without going through what().
SettingsError::SettingsError(std::vector<std::string> problems)
    : std::runtime_error(join_redacted(problems)), problems_(std::move(problems)) {
  for (auto& p : problems_) p = redact(p);
}

// Compares endings without regard to case: API_KEY and appToken match, token_count does not. An
// ordinary word with such an ending, like monkey, is also treated as secret.
bool Settings::is_secret_key(std::string_view key) {
  std::string k = lower(key);
  for (std::string_view end : {"key", "token", "secret", "password"}) {
    if (k.size() >= end.size() && k.compare(k.size() - end.size(), end.size(), end) == 0)
      return true;
  }
  return false;
}

// Characters other than letters and digits become underscores, so section log with key app-token
// gives FORGEFIRE_LOG_APP_TOKEN.
std::string Settings::env_name(std::string_view section, std::string_view key) {
  std::string name = "FORGEFIRE_";
  auto add = [&name](std::string_view part) {
    for (unsigned char c : part) name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  };
  add(section);
  name += '_';
  add(key);
  return name;
}

// Accepts whatever sections and keys the text has, since this layer defines them. The type each
// value has here is the one that later layers must match.
Settings Settings::load_from_string(std::string_view text, std::string_view name) {
  std::vector<std::string> problems;
  auto doc = parse_toml(text, name, problems);
  if (!doc) throw SettingsError(std::move(problems));

  Settings s;
  for (auto&& [section_key, section_node] : *doc) {
    std::string section(section_key.str());
    const toml::table* table = section_node.as_table();
    if (!table) {
      problems.push_back(not_a_section(name, section_key, section_node));
      continue;
    }
    // An empty table still creates its section, so an overlay that names it gets warnings for its
    // unknown keys rather than one for the section.
    Section& out = s.sections_[section];
    for (auto&& [key, node] : *table) {
      auto value = scalar_of(node);
      if (!value) {
        problems.push_back(fmt::format(
            "{}: '{}.{}' must be a string, integer, float or boolean, not a {}",
            place(name, key.source()), section, key.str(), type_name(node.type())));
        continue;
      }
      // Must run before the next statement moves the value out.
      register_if_secret(key.str(), *value);
      out[std::string(key.str())] = Entry{std::move(*value), std::string(name)};
    }
  }
  // Checked only after the whole document has been walked, so one exception reports each bad key
  // and section; the partly filled s is discarded.
  if (!problems.empty()) throw SettingsError(std::move(problems));
  return s;
}

Settings Settings::load_defaults_file(const std::filesystem::path& file) {
  return load_from_string(read_file(file), file.string());
}

// Works in two phases: the loop only collects changes, problems and warnings, and entries are
// written after it has found no problem. Call it on an object that already has its defaults, as
// without them each section is unknown.
void Settings::overlay_string(std::string_view text, std::string_view name) {
  std::vector<std::string> problems;
  auto doc = parse_toml(text, name, problems);
  if (!doc) throw SettingsError(std::move(problems));

  struct Change {
    Entry* target;
    SettingValue value;
  };
  // The pointers to entries stay valid because nothing is inserted into or erased from sections_
  // before the changes are applied.
  std::vector<Change> changes;
  std::vector<std::string> warnings;
  for (auto&& [section_key, section_node] : *doc) {
    std::string_view section = section_key.str();
    auto found = sections_.find(section);
    if (found == sections_.end()) {
      warnings.push_back(fmt::format("{}: unknown setting '{}' (ignored)",
                                     place(name, section_key.source()), section));
      continue;
    }
    const toml::table* table = section_node.as_table();
    if (!table) {
      problems.push_back(not_a_section(name, section_key, section_node));
      continue;
    }
    for (auto&& [key, node] : *table) {
      auto entry = found->second.find(key.str());
      if (entry == found->second.end()) {
        warnings.push_back(fmt::format("{}: unknown setting '{}.{}' (ignored)",
                                       place(name, key.source()), section, key.str()));
        continue;
      }
      auto value = scalar_of(node);
      // Registered before the type check, so a secret of the wrong type is known to the log before
      // the error is raised.
      if (value) register_if_secret(key.str(), *value);
      const SettingValue& like = entry->second.value;
      // Lets a user write 3 where the default is 2.5; it is stored as 3.0. The reverse is refused:
      // 2.5 over an integer default is a type problem, as it would lose the fraction.
      if (value && value->index() == 1 && like.index() == 2)
        value = SettingValue(static_cast<double>(std::get<std::int64_t>(*value)));
      if (!value || value->index() != like.index()) {
        problems.push_back(fmt::format("{}: '{}.{}' must be a {}, not a {}",
                                       place(name, key.source()), section, key.str(),
                                       type_name(like), type_name(node.type())));
        continue;
      }
      changes.push_back({&entry->second, std::move(*value)});
    }
  }
  // Throwing here also drops the collected warnings, so a rejected layer leaves no trace in
  // warnings() or the log.
  if (!problems.empty()) throw SettingsError(std::move(problems));
  for (auto& c : changes) *c.target = Entry{std::move(c.value), std::string(name)};
  for (auto& w : warnings) {
    log().warn(kTag, w);
    warnings_.push_back(std::move(w));
  }
}

void Settings::overlay_file(const std::filesystem::path& file) {
  overlay_string(read_file(file), file.string());
}

// Walks the known settings and asks for each one's variable, so a variable that matches no setting
// goes unnoticed. Like overlay_string(), it applies the changes only when no value failed.
void Settings::overlay_environment(const EnvLookup& env) {
  if (!env) return;
  std::vector<std::string> problems;
  struct Change {
    Entry* target;
    SettingValue value;
    std::string source;
  };
  std::vector<Change> changes;
  for (auto& [section, keys] : sections_) {
    for (auto& [key, entry] : keys) {
      std::string name = env_name(section, key);
      auto text = env(name);
      if (!text) continue;
      // Comes before parsing, so that text which turns out to be invalid is registered too. The
      // problem built below also leaves out the text of a secret key.
      if (is_secret_key(key)) log().add_secret(*text);
      auto value = parse_env_value(*text, entry.value);
      if (!value) {
        problems.push_back(fmt::format("{}: '{}.{}' must be a {}{}", name, section, key,
                                       type_name(entry.value),
                                       is_secret_key(key) ? "" : ", not " + quote_text(*text)));
        continue;
      }
      changes.push_back({&entry, std::move(*value), "environment " + name});
    }
  }
  if (!problems.empty()) throw SettingsError(std::move(problems));
  for (auto& c : changes) *c.target = Entry{std::move(c.value), std::move(c.source)};
}

// The order of the calls sets the precedence, because a later layer replaces what an earlier one
// stored. A user file named explicitly must be readable, while the default one may be absent.
Settings Settings::load(const SettingsSources& sources) {
  Settings s = load_defaults_file(sources.defaults_file);
  if (sources.user_file) {
    s.overlay_file(*sources.user_file);
  } else if (sources.use_default_user_file) {
    std::optional<std::filesystem::path> user;
    try {
      // A null env switches off overrides but not the search for the user's file, which then uses
      // the process environment. Having no usable home directory is not an error: user stays empty
      // and the file layer is skipped.
      user = default_user_settings_file(sources.env ? sources.env : EnvLookup(system_env));
    } catch (const std::runtime_error& e) {
      log().debug(kTag, fmt::format("no user settings file: {}", e.what()));
    }
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be checked counts as absent.
    if (user && std::filesystem::exists(*user, ec)) s.overlay_file(*user);
  }
  s.overlay_environment(sources.env);
  return s;
}

const Settings::Entry* Settings::find(std::string_view section, std::string_view key) const {
  auto s = sections_.find(section);
  if (s == sections_.end()) return nullptr;
  auto k = s->second.find(key);
  return k == s->second.end() ? nullptr : &k->second;
}

// Looks the entry up again to name its actual type. It does not return, which is why the getters
// can end with a call to it and no return statement.
void Settings::type_mismatch(std::string_view section, std::string_view key,
                             const char* wanted) const {
  const Entry* e = find(section, key);
  throw SettingsError({fmt::format("setting '{}.{}' is a {}, not a {}", section, key,
                                   e ? type_name(e->value) : "nothing", wanted)});
}

bool Settings::has(std::string_view section, std::string_view key) const {
  return find(section, key) != nullptr;
}

std::string Settings::get_string(std::string_view section, std::string_view key,
                                 std::string_view fallback) const {
  const Entry* e = find(section, key);
  if (!e) return std::string(fallback);
  if (auto v = std::get_if<std::string>(&e->value)) return *v;
  type_mismatch(section, key, "string");
}

std::int64_t Settings::get_int(std::string_view section, std::string_view key,
                               std::int64_t fallback) const {
  const Entry* e = find(section, key);
  if (!e) return fallback;
  if (auto v = std::get_if<std::int64_t>(&e->value)) return *v;
  type_mismatch(section, key, "integer");
}

double Settings::get_double(std::string_view section, std::string_view key,
                            double fallback) const {
  const Entry* e = find(section, key);
  if (!e) return fallback;
  if (auto v = std::get_if<double>(&e->value)) return *v;
  // A default written as 2 is stored as an integer, so a caller that wants a float must be able to
  // read it as 2.0.
  if (auto v = std::get_if<std::int64_t>(&e->value)) return static_cast<double>(*v);
  type_mismatch(section, key, "float");
}

bool Settings::get_bool(std::string_view section, std::string_view key, bool fallback) const {
  const Entry* e = find(section, key);
  if (!e) return fallback;
  if (auto v = std::get_if<bool>(&e->value)) return *v;
  type_mismatch(section, key, "boolean");
}

std::string Settings::source_of(std::string_view section, std::string_view key) const {
  const Entry* e = find(section, key);
  return e ? e->source : std::string();
}

std::vector<std::string> Settings::describe() const {
  std::vector<std::string> lines;
  for (const auto& [section, keys] : sections_) {
    for (const auto& [key, entry] : keys) {
      std::string value = is_secret_key(key) ? "***" : show(entry.value);
      // Redacts the finished line as well, because a setting whose key does not look secret may
      // contain a registered secret in its value.
      lines.push_back(redact(fmt::format("{}.{} = {}  # {}", section, key, value, entry.source)));
    }
  }
  return lines;
}

// Falls back to info when no layer defines the level. The target is changed only after the name
// has parsed, so an unknown level leaves it as it was.
void apply_log_settings(const Settings& settings, Log& target) {
  std::string name = settings.get_string("log", "level", "info");
  auto level = parse_log_level(name);
  if (!level) {
    throw SettingsError({fmt::format("{}: 'log.level' must be debug, info, warn or error, not {}",
                                     settings.source_of("log", "level"), quote_text(name))});
  }
  target.set_min_level(*level);
}

}  // namespace ff
