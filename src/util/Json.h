// The few ways the plug-in reads and writes JSON, in one place so that the
// deprecated-but-specified jsoncpp classes are used consistently.
// Any thread; no state.
#pragma once

#include <json/json.h>

#include <string>

namespace parlix {

// Json::Reader with comments collected. False when the text is not JSON,
// also when the reader throws (never passes an exception on).
bool ParseJson(const std::string& text, Json::Value& value);
// Strict reading of a file's JSON: also false when an object names a key
// twice (which the lenient reader merges silently); `errors` then says
// where, in jsoncpp's words.
bool ParseJsonRejectingDuplicates(const std::string& text, Json::Value& value,
                                  std::string& errors);
// Json::FastWriter output without its trailing line feed.
std::string WriteCompactJson(const Json::Value& value);
// Json::StyledWriter output (three-space indent, line feed at the end).
std::string WriteStyledJson(const Json::Value& value);

// True for an object or for null (which counts as an empty object or array).
bool IsObjectOrNull(const Json::Value& value);
bool IsArrayOrNull(const Json::Value& value);

}  // namespace parlix
