// Events to the host through the sink it handed over with link_host.
#pragma once

class EventLog;
class MoleculeScene;

// Process-wide; off only while a host-driven edit runs, so the host is not told what it
// asked for itself.
extern bool eventGate;

// Format letters: "i" int32, "f" double, "s" narrow text; null or empty: no arguments.
void notifyHost(MoleculeScene* scene, const char* name, const char* format, ...);

// Sends every event the log kept through notifyHost on that scene, in order, and empties it.
void sendKeptEvents(MoleculeScene* scene, EventLog& log);

class EventGateOff {
public:
    EventGateOff() { eventGate = false; }
    ~EventGateOff() { eventGate = true; }
    EventGateOff(const EventGateOff&) = delete;
    EventGateOff& operator=(const EventGateOff&) = delete;
};
