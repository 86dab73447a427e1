#pragma once

#include <QString>

class SceneRenderer;

// Fills the logged-in demo account's message store with the demo push messages (one of them starred, so the
// favourites show too) and hands the message list and page scenes a category and a page to show.
class DemoMessageStore {
public:
    static void fill(const QString &phone, const QString &backendHost);
    static void prepareScenes(SceneRenderer &renderer, const QString &backendHost);
};
