#pragma once

// Registers the shell's scenes and segues (login, home page, settings, message centre, learning field) in the
// storyboard registry "Main" and makes the login screen its initial scene.
void registerShellScenes();

// Before the application object exists: what the shell's web pages need of the browser (the "url:" address of
// the contact page reaches the page's hook instead of the desktop's launcher).
void prepareShellBeforeApplication();
