// FerroluneEngine: the IBus engine class. IBus makes one instance per
// input context; all instances of a program share one engine session,
// because only the focused context composes and one session keeps the
// user database consistent (a reset marker deletes it once, for everyone).
// The session starts at the first focus, enable or key, and restarts like
// the tovu module's when the settings file or the keyboard file changed or
// a reset marker appeared while nothing is composed.
//
// Keys are translated as the module translates them; the preedit, the
// lookup table and the commits follow every answer. Focus out and disable
// commit the composition like the module's flush: the preedit is shown in
// IBus's commit mode, so IBus inserts the shown text into the context that
// loses the focus (the engine is often detached from it by then), and the
// engine finishes its composition without committing it a second time.
// Reset drops the engine's composition (the module's reset); IBus, in
// commit mode, inserts the shown text itself. Caps Lock commits it
// through the engine and passes the key on. The property menu has one
// item that opens the settings dialog in a separate process.
#pragma once

#include <string>

#include <ibus.h>

namespace ferrolune::ibus {

// Called once, before the factory makes the first engine: the model file
// and the command line of the settings dialog.
void configure_engines(std::string model_path, std::string setup_command);

GType engine_type();

}  // namespace ferrolune::ibus
