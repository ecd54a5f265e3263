#include "util/Json.h"

// Reader, FastWriter and StyledWriter are deprecated in jsoncpp but fix the
// exact text of host requests and of the settings file.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#elif defined(_MSC_VER)
#pragma warning(disable : 4996)
#endif

#include <memory>

namespace parlix {

// The reader throws instead of failing for some input (nesting deeper than
// its stack limit, for one); such text is just as unusable as any other that
// is not JSON, and may come from the network or a damaged file.
bool ParseJson(const std::string& text, Json::Value& value) {
  try {
    Json::Reader reader;
    return reader.parse(text, value, true);
  } catch (...) {
    value = Json::Value();
    return false;
  }
}

bool ParseJsonRejectingDuplicates(const std::string& text, Json::Value& value,
                                  std::string& errors) {
  try {
    Json::CharReaderBuilder builder;
    builder["rejectDupKeys"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  } catch (...) {
    value = Json::Value();
    errors = "the JSON text cannot be read";
    return false;
  }
}

std::string WriteCompactJson(const Json::Value& value) {
  Json::FastWriter writer;
  std::string text = writer.write(value);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string WriteStyledJson(const Json::Value& value) {
  Json::StyledWriter writer;
  return writer.write(value);
}

bool IsObjectOrNull(const Json::Value& value) { return value.isNull() || value.isObject(); }

bool IsArrayOrNull(const Json::Value& value) { return value.isNull() || value.isArray(); }

}  // namespace parlix
