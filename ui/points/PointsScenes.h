#pragma once

// Registers the scanning and points scenes and their segues in the storyboard registry "Main".
void registerPointsScenes();

// Before the application object exists: what the points screens' web pages need of the browser.
void preparePointsBeforeApplication();
