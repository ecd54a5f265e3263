// The plug-in side of the host interface: the attached HostApi, the generic
// host method call and result code texts. Attaching routes the log (util/Log.h)
// to the host. CallHost: UI thread only.
#pragma once

#include "hostapi/HostApi.h"

#include <json/value.h>

#include <cstdint>

namespace parlix {

// Remembers the host table and routes log lines to the host.
void AttachHost(HostApi* hostApi);
// Forgets the host table; log lines go to the debugger output again. Returns
// once no thread is inside the host's log function any more, so none calls it
// after this returns.
void DetachHost();

// Calls a host method by name with a JSON object; reply becomes the host's
// reply object (or an empty object). Returns the host's code, -5 when the
// host cannot be called.
int32_t CallHost(const char* method, const Json::Value& params, Json::Value& reply);

// Static text for a host result code.
const char* HostErrorText(int32_t code);

}  // namespace parlix
