// The simulated softphone's answers to host methods (docs/host-protocol.md
// has a table per method). Every function here runs with the simulator's
// mutex held and calls nothing outside the simulator.
#include "HostSim.h"
#include "SimJson.h"

#include <cctype>
#include <cstdlib>

namespace hostsim {

namespace {

constexpr char kNotAnObject[] = "parameters are not a JSON object";
constexpr char kBadUid[] = "uid is not an unsigned number";
constexpr char kNoEstablishedCall[] = "no established call";
constexpr char kEstablished[] = "ESTABLISHED";

ScriptedReply Success(const Json::Value& reply) { return ScriptedReply{kHostOk, WriteJson(reply)}; }

// Pairs the code with an {"error": ...} body. Replies built with std::nullopt instead carry a code
// and no text at all.
ScriptedReply Failure(int32_t code, const std::string& error) {
  return ScriptedReply{code, ErrorReply(error)};
}

// The body is the text {}, not a missing one.
ScriptedReply EmptySuccess() { return Success(Json::Value(Json::objectValue)); }

std::string NoCall(uint32_t uid) { return "no call " + std::to_string(uid); }

Json::Value AudioState(uint32_t uid, int32_t audioErrorCount) {
  Json::Value reply(Json::objectValue);
  reply["uid"] = uid;
  reply["audioErrorCount"] = audioErrorCount;
  return reply;
}

// A file name the softphone opens inside its profile directory: no
// directories, no drive, no way out of the directory.
bool IsBareFileName(const std::string& name) {
  // The colon rules out drives such as "C:a.wav". Two dots in a row are refused anywhere, so
  // "a..b.wav" fails as well as "..".
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
         name.find("..") == std::string::npos;
}

// Reads "return GetButtonHandle(N)" as Lua would accept it (blanks between
// the tokens, an optional ';' at the end); false for any other script.
class ScriptReader {
 public:
  explicit ScriptReader(const std::string& text) : text_(text) {}
  bool ReadButtonScript(int& number) {
    SkipBlanks();
    // At least one blank must follow "return", which is why the result of SkipBlanks counts here
    // and is ignored elsewhere: "returnGetButtonHandle(1)" is refused.
    if (!Take("return") || !SkipBlanks() || !Take("GetButtonHandle")) return false;
    SkipBlanks();
    if (!Take("(")) return false;
    SkipBlanks();
    if (!ReadInteger(number)) return false;
    SkipBlanks();
    if (!Take(")")) return false;
    SkipBlanks();
    // The result is ignored because the semicolon is optional.
    Take(";");
    SkipBlanks();
    // Anything left over, such as a second statement, makes the whole script unsupported.
    return position_ == text_.size();
  }

 private:
  // Tells whether it moved, so a caller can insist on a blank.
  bool SkipBlanks() {
    const size_t start = position_;
    while (position_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[position_]))) {
      ++position_;
    }
    return position_ > start;
  }
  bool Take(const char* token) {
    const std::string expected = token;
    // position_ never passes the end of the text, so compare does not throw; at the end it just
    // finds no match.
    if (text_.compare(position_, expected.size(), expected) != 0) return false;
    position_ += expected.size();
    return true;
  }
  bool ReadInteger(int& number) {
    const size_t start = position_;
    if (position_ < text_.size() && text_[position_] == '-') ++position_;
    const size_t digits = position_;
    while (position_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[position_]))) {
      ++position_;
    }
    // A lone "-" has no digits and fails. With at most nine digits the largest value is 999999999,
    // which fits an int, so atoi cannot overflow.
    if (position_ == digits || position_ - digits > 9) return false;
    number = std::atoi(text_.substr(start, position_ - start).c_str());
    return true;
  }

  // Held by reference: the script text must outlive the reader.
  const std::string& text_;
  size_t position_ = 0;
};

std::wstring JoinProfilePath(std::wstring directory, const std::string& name) {
  // Trailing separators go first so that exactly one joins the parts: "C:\p\\" and "a.wav" give
  // "C:\p\a.wav".
  while (!directory.empty() && (directory.back() == L'\\' || directory.back() == L'/')) {
    directory.pop_back();
  }
  return directory + L"\\" + ToWide(name);
}

}  // namespace

// Picks the handler by the exact, case-sensitive method name. A name without a handler gets
// kHostUnknownMethod and no text.
ScriptedReply HostSimulator::DefaultReply(const std::string& method, const char* paramsJson) {
  if (method == "GetAppInfo") return ReplyGetAppInfo();
  if (method == "GetCalls") return ReplyGetCalls();
  if (method == "GetCallAudioState") return ReplyGetCallAudioState(paramsJson);
  if (method == "PlayAudioFile") return ReplyPlayAudioFile(paramsJson);
  if (method == "SetAudioInput") return ReplySetAudioInput(paramsJson);
  if (method == "Sidetone") return ReplySidetone(paramsJson);
  if (method == "RunScript") return ReplyRunScript(paramsJson);
  return ScriptedReply{kHostUnknownMethod, std::nullopt};
}

ScriptedReply HostSimulator::ReplyGetAppInfo() const {
  Json::Value reply(Json::objectValue);
  // An empty directory leaves the member out instead of sending an empty string.
  if (!profileDirectory_.empty()) reply["profileDir"] = ToUtf8(profileDirectory_);
  return Success(reply);
}

ScriptedReply HostSimulator::ReplyGetCalls() const {
  // Created as an array so that no live calls give "calls": [] and not null.
  Json::Value list(Json::arrayValue);
  for (const SimulatedCall& call : calls_.LiveCalls()) {
    Json::Value item(Json::objectValue);
    item["uid"] = call.uid;
    item["stateName"] = call.stateName;
    list.append(item);
  }
  Json::Value reply(Json::objectValue);
  reply["calls"] = list;
  return Success(reply);
}

// Without a uid the current call is meant, and having none is an error with a text. A uid that is
// given but unknown yields kHostNotAvailable without a text.
ScriptedReply HostSimulator::ReplyGetCallAudioState(const char* paramsJson) {
  AdvanceLocked();
  Json::Value params;
  if (!ParseParams(paramsJson, params)) return Failure(kHostInvalidArgument, kNotAnObject);
  uint32_t uid = 0;
  const Member given = ReadUid(params, uid);
  if (given == Member::kWrongType) return Failure(kHostInvalidArgument, kBadUid);
  if (given == Member::kAbsent) {
    uid = calls_.CurrentCall();
    if (uid == 0) return Failure(kHostGenericError, kNoEstablishedCall);
  }
  const CallRecord* call = calls_.Find(uid);
  if (call == nullptr) return ScriptedReply{kHostNotAvailable, std::nullopt};
  return Success(AudioState(uid, call->audioErrorCount));
}

// The checks run from the request to the file to the call, and the first failure decides the
// reply. A bad file is therefore reported even when there is no call to play into. Nothing is
// played until every check has passed.
ScriptedReply HostSimulator::ReplyPlayAudioFile(const char* paramsJson) {
  if (!playbackAvailable_) return ScriptedReply{kHostNotAvailable, std::nullopt};
  AdvanceLocked();
  Json::Value params;
  if (!ParseParams(paramsJson, params)) return Failure(kHostInvalidArgument, kNotAnObject);
  std::string name;
  // A missing name and one of the wrong type get the same answer.
  if (ReadString(params, "file", name) != Member::kValid) {
    return Failure(kHostInvalidArgument, "file is not a text");
  }
  uint32_t uid = 0;
  if (ReadUid(params, uid) == Member::kWrongType) return Failure(kHostInvalidArgument, kBadUid);
  // Must come before the name is joined to the profile directory, since it is what keeps the path
  // inside that directory.
  if (!IsBareFileName(name)) return Failure(kHostInvalidArgument, "not a bare file name: " + name);
  if (profileDirectory_.empty()) return Failure(kHostGenericError, "no profile directory");
  PcmSound sound;
  std::string error;
  if (!ReadPcmWav(JoinProfilePath(profileDirectory_, name), sound, error)) {
    return Failure(kHostGenericError, name + ": " + error);
  }
  // Here 0 stands for both a missing uid and an explicit 0; either selects the current call.
  if (uid == 0) {
    uid = calls_.CurrentCall();
    if (uid == 0) return Failure(kHostGenericError, kNoEstablishedCall);
  }
  const CallRecord* call = calls_.Find(uid);
  if (call == nullptr) return Failure(kHostGenericError, NoCall(uid));
  if (call->stateName != kEstablished) {
    return Failure(kHostGenericError, "call " + std::to_string(uid) + " is not established");
  }
  // Copied before Play works on calls_, where the record was found, so the reply gives the count
  // from before this playback.
  const int32_t audioErrorCount = call->audioErrorCount;
  // The samples are moved out; sound must not be used after this.
  calls_.Play(uid, name, std::move(sound), NowLocked());
  return Success(AudioState(uid, audioErrorCount));
}

ScriptedReply HostSimulator::ReplySetAudioInput(const char* paramsJson) {
  AdvanceLocked();
  Json::Value params;
  if (!ParseParams(paramsJson, params)) return Failure(kHostInvalidArgument, kNotAnObject);
  uint32_t uid = 0;
  // Unlike the audio state and playback requests, this one has no fallback to the current call: a
  // missing uid is an error.
  if (ReadUid(params, uid) != Member::kValid) return Failure(kHostInvalidArgument, kBadUid);
  bool configured = false;
  // configured must be present and true; false is refused like a missing member.
  if (ReadBool(params, "configured", configured) != Member::kValid || !configured) {
    return Failure(kHostInvalidArgument, "only \"configured\": true is supported");
  }
  if (!calls_.RestoreInput(uid, NowLocked())) return Failure(kHostGenericError, NoCall(uid));
  return EmptySuccess();
}

ScriptedReply HostSimulator::ReplySidetone(const char* paramsJson) {
  AdvanceLocked();
  Json::Value params;
  if (!ParseParams(paramsJson, params)) return Failure(kHostInvalidArgument, kNotAnObject);
  uint32_t uid = 0;
  bool state = false;
  int32_t level = 0;
  // The uid is judged first, so a request with several bad members reports the uid.
  if (ReadUid(params, uid) != Member::kValid) return Failure(kHostInvalidArgument, kBadUid);
  if (ReadBool(params, "state", state) != Member::kValid ||
      ReadInt(params, "level", level) != Member::kValid) {
    return Failure(kHostInvalidArgument, "state and level are needed");
  }
  if (!calls_.SetSidetone(uid, state, level)) return Failure(kHostGenericError, NoCall(uid));
  return EmptySuccess();
}

// Understands one script form, the one ScriptReader accepts, and answers it from buttons_. The
// handle travels as decimal text, so 0x50A2 becomes {"return":"20642"}.
ScriptedReply HostSimulator::ReplyRunScript(const char* paramsJson) const {
  Json::Value params;
  if (!ParseParams(paramsJson, params)) return Failure(kHostInvalidArgument, kNotAnObject);
  std::string script;
  bool async = false;
  if (ReadString(params, "script", script) != Member::kValid) {
    return Failure(kHostInvalidArgument, "script is not a text");
  }
  if (ReadBool(params, "async", async) == Member::kWrongType) {
    return Failure(kHostInvalidArgument, "async is not a boolean");
  }
  // An async request succeeds without its script being read, so even an unsupported one gets {}.
  // The script must still be a string, as checked above.
  if (async) return EmptySuccess();
  int number = 0;
  if (!ScriptReader(script).ReadButtonScript(number)) {
    return Failure(kHostGenericError, "unsupported script: " + script);
  }
  auto found = buttons_.find(number);
  // An unknown button, or one whose window has since been destroyed, is reported as handle 0 with
  // a success code.
  const HWND button =
      found != buttons_.end() && IsWindow(found->second) ? found->second : nullptr;
  Json::Value reply(Json::objectValue);
  reply["return"] = std::to_string(reinterpret_cast<uintptr_t>(button));
  return Success(reply);
}

}  // namespace hostsim
