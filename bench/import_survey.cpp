// Every SMILES of a file through "setsmiles" and the molfile export, in one plug-in object:
// for each input one line "INDEX<TAB>BUILT<TAB>MS<TAB>WORDS" (BUILT 1 or 0, MS the import's
// wall time in milliseconds, WORDS the refusal's "onImportError" text or what the import
// reported beside a built molecule), and the built molecule's export as OUT/INDEX.mol.
// bench/import_survey.py reads both and checks the exports with RDKit.
// Usage: import_survey SMILES_FILE OUT_FOLDER
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "PluginFixture.h"
#include "io/MolfileExport.h"
#include "model/MoleculeScene.h"

namespace {

std::string importWords(const std::vector<std::string>& events, std::size_t from) {
    std::string words;
    for (std::size_t k = from; k < events.size(); ++k) {
        for (const char* name : {"onImportError ", "onImportPartial "}) {
            const std::string prefix = name;
            if (events[k].compare(0, prefix.size(), prefix) == 0) {
                if (!words.empty()) words += "; ";
                words += events[k];
            }
        }
    }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: import_survey SMILES_FILE OUT_FOLDER\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    const std::string out = argv[2];
    PluginFixture plugin;
    std::string line;
    for (int index = 0; std::getline(in, line); ++index) {
        std::istringstream fields(line);
        std::string smiles;
        fields >> smiles;
        std::u16string argument(smiles.begin(), smiles.end());
        plugin.sink.events.clear();
        const auto begin = std::chrono::steady_clock::now();
        plugin.command(u"setsmiles", argument);
        const auto end = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(end - begin).count();
        bool built = true;
        for (const std::string& event : plugin.sink.events)
            if (event.compare(0, 14, "onImportError ") == 0) built = false;
        std::string text;
        if (built && molfileText(plugin.object->scene, "survey", text)) {
            std::ofstream mol(out + "/" + std::to_string(index) + ".mol");
            mol << text;
        } else {
            built = false;
        }
        std::printf("%d\t%d\t%.3f\t%s\n", index, built ? 1 : 0, ms, importWords(plugin.sink.events, 0).c_str());
    }
    return 0;
}
