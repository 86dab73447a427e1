#pragma once

// Registers the shell's scenes and segues (login, home page, settings, message centre, learning field) in the
// storyboard registry "Main" and makes the login screen its initial scene.
void registerShellScenes();
