/*
 * Carries out get, set and list on an integer store file, each returning 0, or 1 after printing a
 * message. Reading treats a missing file as an empty store, while setting opens the store
 * directly. The three actions catch StoreError themselves, but parse_key_value throws
 * std::invalid_argument for its caller to handle.
 */
#include "app/headless/store_command.h"

#include <charconv>
#include <memory>
#include <stdexcept>
#include <system_error>
#include "platform/store/int_store.h"

namespace ff::app {

namespace {

constexpr const char* kRange = "a whole number from -2147483648 to 2147483647";

// Opens the store for reading; null (an empty store) when there is no file yet.
std::unique_ptr<IntStore> open_existing(const std::filesystem::path& file) {
  std::error_code ec;
  // When the check itself fails, `ec` is set and open is tried anyway, so an unreachable path does
  // not pass for an empty store.
  if (!std::filesystem::exists(file, ec) && !ec) return nullptr;
  return IntStore::open(file);
}

int fail(std::ostream& err, const std::string& message) {
  err << "forgefire store: " << message << "\n";
  return 1;
}

}  // namespace

std::optional<int32_t> parse_int32(std::string_view text) {
  // from_chars accepts a minus sign but no plus, so one plus is dropped: "+7" gives 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 2147483648 sets `ec`, while "12x" stops early with `end` at the x.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::pair<std::string, int32_t> parse_key_value(std::string_view text) {
  // The first '=' splits, so "a=b=1" fails on the value "b=1".
  size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0)
    throw std::invalid_argument("\"" + std::string(text) + "\" is not KEY=VALUE");
  auto value = parse_int32(text.substr(eq + 1));
  if (!value)
    throw std::invalid_argument("the value in \"" + std::string(text) + "\" is not a 32-bit integer (" + kRange + ")");
  return {std::string(text.substr(0, eq)), *value};
}

int store_get(const std::filesystem::path& file, std::string_view key, std::ostream& out, std::ostream& err) {
  try {
    auto store = open_existing(file);
    std::optional<int32_t> value = store ? store->find(key) : std::nullopt;
    if (!value)
      return fail(err, "\"" + std::string(key) + "\" is not stored in " + file.string() +
                           (store ? "" : " (there is no store file yet)"));
    out << *value << "\n";
    return 0;
  } catch (const StoreError& e) {
    return fail(err, e.what());
  }
}

int store_set(const std::filesystem::path& file, std::string_view key, std::string_view value_text,
              std::ostream&, std::ostream& err) {
  // Key and value are checked before the store is opened, so bad input leaves the file alone.
  if (key.empty()) return fail(err, "the key must not be empty");
  auto value = parse_int32(value_text);
  if (!value) return fail(err, "\"" + std::string(value_text) + "\" is not a 32-bit integer (" + kRange + ")");
  try {
    IntStore::open(file)->write(key, *value);
    return 0;
  } catch (const StoreError& e) {
    return fail(err, e.what());
  }
}

int store_list(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  try {
    auto store = open_existing(file);
    // No file lists as nothing and succeeds, whereas store_get reports it as a failure.
    if (!store) return 0;
    for (const auto& [key, value] : store->list()) out << key << "=" << value << "\n";
    return 0;
  } catch (const StoreError& e) {
    return fail(err, e.what());
  }
}

}  // namespace ff::app
