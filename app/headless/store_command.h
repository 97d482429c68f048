// `forgefire store`: read and edit a save store from the command line, for bug reports and for
// setting up a situation by hand (`forgefire store set CurrentLevel 7`).
//
// Each function prints results on `out` and problems on `err` as sentences naming the file, and
// returns the process exit status: 0 done, 1 failed (missing key, bad value, unusable store).
// Pitfall: get and list never create a store: a path with no file reads as an empty store, so
// a typo in --path cannot leave a stray database behind. set creates the file (and its folder).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ff::app {

// A whole decimal number that fits a signed 32-bit integer ("-12", "+7"); nullopt otherwise.
std::optional<int32_t> parse_int32(std::string_view text);

// "KEY=VALUE" into its parts (the value as parse_int32). Throws std::invalid_argument with a
// message quoting the text.
std::pair<std::string, int32_t> parse_key_value(std::string_view text);

// Prints the value stored under `key`; a key never written is an error (exit 1).
int store_get(const std::filesystem::path& file, std::string_view key, std::ostream& out, std::ostream& err);
// Writes `value_text` (a 32-bit integer) under `key`, durably.
int store_set(const std::filesystem::path& file, std::string_view key, std::string_view value_text,
              std::ostream& out, std::ostream& err);
// Prints every KEY=VALUE line, sorted by key.
int store_list(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

}  // namespace ff::app
