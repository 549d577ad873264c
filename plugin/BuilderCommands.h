// The builder's aids beyond the editing commands: hydrogens, the order of new links,
// measurements, SMILES and charges out, the camera's refit, the length unit and the charge
// labels. Bad arguments and impossible requests send "onRefused COMMAND REASON" and change
// nothing.
#pragma once
#include <cstdint>
#include <string>

#include "plugin/HistoryCommands.h"
#include "plugin/HydrogenFill.h"

class PluginObject;

// Each takes the command's argument as the host sent it, lowered.
void addHydrogensCommand(PluginObject& plugin, const std::string& argument);
void removeHydrogensCommand(PluginObject& plugin, const std::string& argument);
void autoHydrogensCommand(PluginObject& plugin, const std::string& argument);
void newLinkOrderCommand(PluginObject& plugin, const std::string& argument);
void measureCommand(PluginObject& plugin, const std::string& argument);
void smilesCommand(PluginObject& plugin, const std::string& argument);
void chargesCommand(PluginObject& plugin, const std::string& argument);
void autoFitCommand(PluginObject& plugin, const std::string& argument);
void lengthUnitCommand(PluginObject& plugin, const std::string& argument);
void chargeLabelsCommand(PluginObject& plugin, const std::string& argument);

// Around a command: with automatic hydrogens on and a structure edit (the command table
// says which), the atoms whose links the edit changed get exactly the hydrogens their valence wants, in the same step.
class AutoHydrogenScope {
public:
    AutoHydrogenScope(PluginObject& plugin, HistoryRole role);
    ~AutoHydrogenScope();
    AutoHydrogenScope(const AutoHydrogenScope&) = delete;
    AutoHydrogenScope& operator=(const AutoHydrogenScope&) = delete;

private:
    PluginObject& plugin_;
    bool active_ = false;
    std::uint8_t wasLoading_ = 0;
    LinkSignature before_;
};
