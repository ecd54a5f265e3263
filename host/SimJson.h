// JSON as the simulated softphone reads requests and writes replies (jsoncpp,
// not the plug-in's code). Any thread; no state.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

namespace hostsim {

// Parses request parameters: true for a JSON object, or for null / no text,
// which count as an empty object.
bool ParseParams(const char* text, Json::Value& params);
// Compact one-line JSON without a trailing line feed.
std::string WriteJson(const Json::Value& value);

// How an optional member of a request was given.
enum class Member { kAbsent, kValid, kWrongType };

// "uid" as an unsigned 32-bit number.
Member ReadUid(const Json::Value& params, uint32_t& uid);
Member ReadBool(const Json::Value& params, const char* key, bool& value);
Member ReadInt(const Json::Value& params, const char* key, int32_t& value);
Member ReadString(const Json::Value& params, const char* key, std::string& value);

// {"error": text}
std::string ErrorReply(const std::string& text);

}  // namespace hostsim
