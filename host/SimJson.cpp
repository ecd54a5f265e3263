/*
 * Turns request parameters into a JSON object, hands out its members one at a time with a verdict
 * on each, and writes values back as text. ParseParams comes first, because the readers look
 * members up by key and so need the object it leaves. A reader writes its output argument only for
 * kValid, so a caller's default survives a missing or mistyped member.
 */
#include "SimJson.h"

#include <memory>

namespace hostsim {

bool ParseParams(const char* text, Json::Value& params) {
  // Set before parsing, so a refused text still leaves an empty object.
  params = Json::Value(Json::objectValue);
  if (text == nullptr || *text == '\0') return true;
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const std::string source = text;
  Json::Value parsed;
  std::string errors;
  if (!reader->parse(source.data(), source.data() + source.size(), &parsed, &errors)) {
    return false;
  }
  // The text null keeps the empty object, while 5 or [] is refused.
  if (parsed.isNull()) return true;
  if (!parsed.isObject()) return false;
  params = parsed;
  return true;
}

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

Member ReadUid(const Json::Value& params, uint32_t& uid) {
  // A const lookup gives null for a missing key without adding it, so an explicit null counts as
  // absent too.
  const Json::Value& member = params["uid"];
  if (member.isNull()) return Member::kAbsent;
  // Whole numbers from 0 to 4294967295 pass; -1 and 2.5 do not.
  if (!member.isUInt()) return Member::kWrongType;
  uid = member.asUInt();
  return Member::kValid;
}

Member ReadBool(const Json::Value& params, const char* key, bool& value) {
  const Json::Value& member = params[key];
  if (member.isNull()) return Member::kAbsent;
  if (!member.isBool()) return Member::kWrongType;
  value = member.asBool();
  return Member::kValid;
}

Member ReadInt(const Json::Value& params, const char* key, int32_t& value) {
  const Json::Value& member = params[key];
  if (member.isNull()) return Member::kAbsent;
  if (!member.isInt()) return Member::kWrongType;
  value = member.asInt();
  return Member::kValid;
}

Member ReadString(const Json::Value& params, const char* key, std::string& value) {
  const Json::Value& member = params[key];
  if (member.isNull()) return Member::kAbsent;
  if (!member.isString()) return Member::kWrongType;
  value = member.asString();
  return Member::kValid;
}

std::string ErrorReply(const std::string& text) {
  Json::Value reply(Json::objectValue);
  reply["error"] = text;
  return WriteJson(reply);
}

}  // namespace hostsim
