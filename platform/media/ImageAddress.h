#pragma once

#include <QString>
#include <QUrl>

// Where an image path from the back end is fetched: the image base URL joined with the path. Only a local
// absolute path ("/upload/5.png") is joined; anything that could lead to another host ("//host/x.png",
// "@host:port/x.png", a full URL, backslashes) gives an invalid address, so a reply cannot make the client
// fetch from elsewhere.
class ImageAddress {
public:
    static QUrl onImageHost(const QString &path);
};
