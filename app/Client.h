// The player program: folders, scene description, frame loop and signals.
#pragma once

#include "app/ClientArgs.h"

namespace kiv::app {

// Registers every type that declares itself (engine, client, the sample's own), so that scene
// descriptions, prefabs and scripts can name any of them.
void RegisterClientTypes();

// One whole run of the client: sets the application folders, builds the package's first scene,
// runs frames until quit (SIGINT and SIGTERM quit normally) and shuts down. Returns the exit code:
// the quit's code, or 2 when the package cannot be used. Errors go to the engine log.
int RunClient(const ClientOptions& options);

}  // namespace kiv::app
