// File dialogs asked with the process lock let go: a host whose dialog needs frames drawn
// (on its draw thread) would otherwise stall or deadlock on the lock the command holds.
#pragma once
#include <string>

class PluginObject;

// Lets the command's hold on the lock go, asks, and takes it again. True when a path was
// chosen and the object and the scene the command started on are both still there; a
// command must not touch either when it gives false. A command entered with the lock held
// more than once (from inside a frame or an event) asks with the lock held, as before.
bool askUnlocked(PluginObject& plugin, bool (*ask)(std::string& path), std::string& path);
