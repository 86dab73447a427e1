#pragma once

// Registers the registration and profile scenes and their segues in the storyboard registry "Main".
void registerAccountScenes();
