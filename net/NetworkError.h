#pragma once

#include <QString>

// What the error callback of a request receives. For a reply with a status outside 200-299 the code is
// the HTTP status; otherwise it is the QNetworkReply::NetworkError of the transport failure.
struct NetworkError {
    enum class Kind {
        HttpStatus,    // the server answered with a status outside 200-299
        Transport,     // no reply: connection refused, host not found, connection lost, ...
        TimedOut,      // no complete reply within the time-out
        ReplyTooLarge, // the body passed BaseEngine::maxReplyBytes() and was abandoned
        Local,         // the request could not be formed (missing file, envelope not built)
    };

    Kind kind = Kind::Transport;
    int code = 0;
    QString message; // never holds the request body or headers

    bool isHttpStatus() const { return kind == Kind::HttpStatus; }
};
