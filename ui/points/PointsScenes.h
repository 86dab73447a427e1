#pragma once

// Registers the scanning and points scenes and their segues in the storyboard registry "Main".
void registerPointsScenes();
