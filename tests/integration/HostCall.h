// Calls a host method of the simulator through its host table exactly as the
// plug-in does, and keeps what came back (the reply is freed through the
// table, as the plug-in must).
#pragma once

#include "HostSim.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

struct Answer {
  int32_t code = 0;
  std::optional<std::string> reply;
};

inline bool operator==(const Answer& a, const Answer& b) {
  return a.code == b.code && a.reply == b.reply;
}

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << answer.code << " " << (answer.reply ? *answer.reply : "(no reply)");
}

inline Answer CallMethod(hostsim::HostSimulator& host, const char* method, const char* params) {
  HostApi& api = host.hostApi();
  char* reply = nullptr;
  Answer answer;
  answer.code = api.callMethod(api.context, method, params, &reply);
  if (reply != nullptr) {
    answer.reply = reply;
    api.freeResult(api.context, reply);
  }
  return answer;
}
