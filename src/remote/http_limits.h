#pragma once

#include <QtGlobal>

// What one client may cost the server. Qt HTTP Server 6.4 sets none of these itself: it
// buffers a body of any size, waits for the rest of a request forever and keeps an idle
// connection open for as long as the client likes.
struct HttpLimits
{
    qint64 maxBodyBytes = 16 * 1024;
    qint64 maxHeadBytes = 8 * 1024;
    int requestTimeoutMs = 10'000; // from a connection's first byte to its request's last
    int idleTimeoutMs = 30'000;    // a kept-alive connection between requests
    int maxConnections = 32;
    // An event stream whose client reads less than this behind is dropped.
    qint64 maxStreamBacklogBytes = 256 * 1024;
};
