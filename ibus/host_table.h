// The IBus engine as the front end's host. The shared request and session
// code hands committed text and start-up failures to a service table; this
// one commits to the IBus engine that has the focus and logs failures
// through GLib. Everything runs on the engine program's main loop thread.
#pragma once

#include <ibus.h>

#include "host_services.h"

namespace ferrolune::ibus {

// The service table with commit_string and report filled in; every other
// member is null, which the front end's code treats as absent.
frontend::HostServices engine_host();

// The engine that receives commits; null drops them. The caller keeps the
// engine alive while it is set.
void set_commit_target(IBusEngine* engine);

}  // namespace ferrolune::ibus
