#pragma once

#include "store/OfMessage.h"

#include <QString>

// A pushed message on its way into the file, with what tells a second delivery of it from a new message: the
// same push delivered again has the same identity, another push a different one.
struct PushedMessage {
    OfMessage message;
    QString identity;
};
