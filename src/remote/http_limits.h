#pragma once

#include <QtGlobal>
#include <cstddef>

// What one client may cost the server. libmicrohttpd enforces all but the body and the event
// stream's backlog itself.
struct HttpLimits
{
    qint64 maxBodyBytes = 16 * 1024;
    // All that one connection may hold: its request's head, the headers parsed from it and the
    // answer on its way out. A head that grows past what is left is refused with 431 at once.
    std::size_t connectionMemoryBytes = 9 * 1024;
    // A connection on which no byte moved either way for this long is closed: a request that
    // stalls half-sent, and an idle kept-alive one.
    unsigned connectionTimeoutSeconds = 10;
    unsigned maxConnections = 32;
    // So that one address can never take every connection.
    unsigned maxConnectionsPerAddress = 8;
    // An event stream whose client reads less than this behind is dropped.
    qint64 maxStreamBacklogBytes = 256 * 1024;
};
