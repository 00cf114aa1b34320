#pragma once
#include <string>
#include <vector>

namespace tsr {

struct Settings {
  std::string dataDir;
  std::string uiDir;
  std::string releasesDir;    // empty: no release feed
  std::string recordingsDir;  // call recordings made at build time (<build>/share/recordings)
  bool demo = false;
  bool dev = false;
  int appPort = 4000;
  int apiPort = 4100;
  std::vector<std::string> allowedOrigins;
  std::string pusherKey = "Qh7TzRw2LpXe9KdVn4BcUy6GaJm3SfNo";
  // Secrets: read from the data folder, generated there on first start.
  std::string pusherSecret;
  std::string cookieSecret;
  int codeSendLimit = 0;     // sign-in codes per address per minute; 0 picks the default
  bool logRequests = false;  // one line per API request on standard output (method, path, query, status)
  // Open connections of both ports together; the descriptor limit may lower it.
  int maxConnections = 1024;
  // Open connections from one peer address, so that one client cannot take every
  // connection; never more than maxConnections.
  int maxConnectionsPerAddress = 256;
  // How long a real-time subscriber may take to accept the next frame before it
  // counts as stalled: its backlog is dropped and it is asked to reconnect.
  int realtimeStallMs = 10000;
};

// Parses the command line; on a usage error throws std::invalid_argument with the message.
Settings parseCommandLine(int argc, char** argv);
std::string usage();
// Files in the data folder hold codes, sessions and secrets: only the service's
// user may read them. Sets the process's file mode mask and tightens files that
// an older version left readable.
void protectDataFolder(const std::string& dataDir);
// Reads DIR/secrets.json or creates it (mode 0600) with fresh values.
void loadOrCreateSecrets(Settings& s);

}  // namespace tsr
