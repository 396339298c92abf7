#pragma once

struct CliOptions;

// calvento-cli serve: opens the port, polls the heater and serves it over HTTP and, when asked,
// MQTT until SIGINT, SIGTERM or SIGHUP; returns the exit status.
int runServe(const CliOptions &options);
