#include "io/MoleculeXml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "edit/AddAtom.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "edit/ScratchScene.h"
#include "geometry/Optimizer.h"
#include "io/FileError.h"
#include "io/MoleculeFile.h"
#include "io/XmlReader.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/SceneGraphics.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "model/WarningCodes.h"
#include "vireo/Vireo.h"

namespace {

constexpr std::size_t ReaderWindow = 4096;
// Label choices while an element is read.
constexpr int ChoiceFalse = 0;
constexpr int ChoiceTrue = 1;
constexpr int ChoiceNotGiven = 2;
constexpr int IndexNotGiven = -1;

struct ViewName {
    const char* name;
    int style;
};

constexpr ViewName ViewNames[] = {
    {"wireframe", ViewStyle::WireFrame}, {"ballsandsticks", ViewStyle::BallsAndSticks},
    {"fullmodel", ViewStyle::FullModel},  {"effects", ViewStyle::Effects},
    {"clouds", ViewStyle::Clouds},        {"cloudsne", ViewStyle::CloudsNoSideLobes},
};

// ASCII only, whatever the process locale: the vocabulary is ASCII.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Half the double quotes before the tag's first ">". Each attribute is found by scanning
// the tag from its start, so only the first MaxAttributes are read: the vocabulary has
// six, and a tag of a hundred thousand would take minutes.
int attributeCount(const std::string& nodeText) {
    constexpr std::ptrdiff_t MaxAttributes = 64;
    const auto end = nodeText.begin() + static_cast<std::ptrdiff_t>(std::min(nodeText.find('>'), nodeText.size()));
    return static_cast<int>(std::min(std::count(nodeText.begin(), end, '"') / 2, MaxAttributes));
}

int labelChoice(const std::string& value, int choice) {
    if (value == "true") return ChoiceTrue;
    if (value == "false") return ChoiceFalse;
    return choice;
}

int linkOrderNamed(const std::string& value) {
    if (value == "double") return 2;
    if (value == "troub") return 3;
    return 1;
}

// The ring node at that position from the ring's Start (0 is the Start, the ring size its
// Closure). Positions outside the chain name no atom.
AtomNode* ringNodeAt(AtomNode* start, int position) {
    if (position < 0) return nullptr;
    AtomNode* node = start;
    for (int k = 0; k < position && node; ++k)
        node = node->state.ringRole == RingRole::Closure ? nullptr : firstChild(node);
    return node;
}

// A name inside the resource folder: relative and never climbing out. The host also
// serves paths its file dialogs approved, but those belong to the dialogs' own commands.
bool inResourceFolder(const char* name) {
    if (!name || !*name) return false;
    const std::filesystem::path path(name);
    if (path.has_root_name() || path.has_root_directory()) return false;
    for (const auto& part : path)
        if (part == "..") return false;
    return true;
}

class XmlBuild {
public:
    explicit XmlBuild(MoleculeScene* scene) : scene_(scene) {}

    void node(const XmlReader& reader) {
        const std::string name = lowered(reader.elementName());
        if (reader.flags() & XmlReader::EndTag) {
            if (name == "atom") pop();
        } else if (name == "molecule") {
            molecule(reader);
        } else if (name == "atom") {
            // A molecule within the bound needs at most one element per node and one per
            // ring atom it names by index; more elements than that only cost time.
            if (++atomElements_ > 2 * static_cast<std::size_t>(MaxMoleculeNodes)) {
                overflow_ = true;
                return;
            }
            atom(reader);
        }
    }

    // The text describes more than the molecule may hold.
    bool overflow() const { return overflow_; }

private:
    AtomNode* top() const { return stack_.empty() ? nullptr : stack_.back(); }

    void pop() {
        if (!stack_.empty()) stack_.pop_back();
    }

    void molecule(const XmlReader& reader) {
        const int count = attributeCount(reader.nodeText());
        for (int i = 0; i < count; ++i) {
            if (reader.attributeName(i) != "view") continue;
            const std::string value = lowered(reader.attributeValue(i));
            for (const ViewName& view : ViewNames)
                if (value == view.name) scene_->viewStyle = view.style;
        }
    }

    AtomNode* typed(const std::string& value, int index) {
        std::size_t mark = value.find(':');
        if (mark == std::string::npos) mark = value.find('_');
        if (mark != std::string::npos) {
            const int n = std::atoi(value.c_str() + mark + 1);
            if (!roomFor(n <= 0 ? 1 : n + 1)) return nullptr;
            return buildRing(scene_, top(), n);
        }

        int code = elementCodeForName(value);
        if (code < 0) code = ElementCode::Hydrogen;
        AtomNode* parent = top();
        if (parent && parent->record.ringSize != 0 && parent->state.ringRole == RingRole::Start &&
            index != IndexNotGiven) {
            AtomNode* ringAtom = ringNodeAt(parent, index);
            if (ringAtom && code != ElementCode::Carbon) changeElement(scene_, code, ringAtom);
            return ringAtom;
        }
        if (!roomFor(1)) return nullptr;
        return addAtom(scene_, parent, code, false);
    }

    bool roomFor(int nodes) {
        if (!moleculeHasRoom(scene_, nodes)) overflow_ = true;
        return !overflow_;
    }

    void atom(const XmlReader& reader) {
        AtomNode* current = nullptr;
        int nameChoice = ChoiceNotGiven;
        int lengthChoice = ChoiceNotGiven;
        int index = IndexNotGiven;
        std::uint8_t flipped = 0;

        const int count = attributeCount(reader.nodeText());
        for (int i = 0; i < count; ++i) {
            const std::string name = reader.attributeName(i);
            const std::string value = lowered(reader.attributeValue(i));
            if (name == "type") {
                current = typed(value, index);
                if (current) {
                    current->flipped = flipped;
                    stack_.push_back(current);
                }
            } else if (name == "link") {
                if (current) setLinkOrder(scene_, current, linkOrderNamed(value));
            } else if (name == "drawname") {
                nameChoice = labelChoice(value, nameChoice);
            } else if (name == "drawlength") {
                lengthChoice = labelChoice(value, lengthChoice);
            } else if (name == "index") {
                index = std::atoi(value.c_str());
            } else if (name == "flipped") {
                if (value == "true") flipped = 1;
                if (current) current->flipped = flipped;
            }
        }
        if (current) {
            if (nameChoice != ChoiceNotGiven) current->nameLabel = nameChoice == ChoiceTrue ? 1 : 2;
            if (lengthChoice != ChoiceNotGiven) current->lengthLabel = lengthChoice == ChoiceTrue ? 1 : 2;
        }
        // Without child elements no end tag will come to pop it.
        if (!(reader.flags() & XmlReader::HasContent)) pop();
    }

    MoleculeScene* scene_;
    std::deque<AtomNode*> stack_;
    std::size_t atomElements_ = 0;
    bool overflow_ = false;
};


// Empty when the molecule was replaced; otherwise why not, after "onWarning" 6.
std::string replaceFromXml(MoleculeScene* scene, const char* text) {
    XmlReader reader(text ? text : "", ReaderWindow);

    // Built aside: a text the reader cannot read to its end, or one that describes more
    // than the molecule may hold, leaves the user's molecule as it was.
    ScratchScene scratch(scene);
    MoleculeScene* built = scratch.scene();
    built->loading = 1;
    XmlBuild build(built);
    reader.skipProlog();
    while (!build.overflow() && reader.next()) build.node(reader);
    if (build.overflow() || reader.errorCode() != 0) {
        notifyHost(scene, "onWarning", "i", Warning::MoleculeFile);
        const std::string elements = "nodes or " + std::to_string(2 * MaxMoleculeNodes) + " atom elements";
        return build.overflow() ? tooLargeWords(MaxMoleculeNodes, elements.c_str())
                                : "malformed: the XML text cannot be read to its end";
    }
    scene->viewStyle = built->viewStyle;

    scene->loading = 1;
    scratch.commit();
    clearHighlights(scene);
    scene->loading = 0;
    optimizeStructure(scene, false);
    if (scene->graphics) scene->graphics->setViewStyle(scene, scene->viewStyle);
    return "";
}

}  // namespace

bool readMoleculeXml(MoleculeScene* scene, const char* text) {
    if (scene) replaceFromXml(scene, text);
    return true;
}

bool loadMoleculeXml(MoleculeScene* scene, const char* resourceName) {
    if (!scene) return false;
    ireslibrary* library = get_ireslib();
    const std::string name = resourceName ? resourceName : "";
    if (!inResourceFolder(resourceName)) {
        reportFileError(scene, name, FileProblem::NotInResourceFolder);
        return false;
    }
    istream_res* stream = library ? library->open_resource(resourceName) : nullptr;
    if (!stream) {
        // Only the host knows the folder: the plug-in cannot tell a missing name from one
        // that is no regular file.
        reportFileError(scene, name, "not found in the resource folder, or not a regular file");
        return false;
    }
    const int size = stream->size();
    std::string text;
    if (size > 0) {
        text.assign(static_cast<std::size_t>(size), '\0');
        int got = 0;
        stream->read_counted(text.data(), size, &got);
        text.resize(static_cast<std::size_t>(std::clamp(got, 0, size)));
    }
    stream->end_read();
    library->close_resource(stream);
    // A resource that gave nothing leaves the molecule as it is.
    if (text.empty()) {
        reportFileError(scene, name, FileProblem::EmptyFile);
        return false;
    }
    const std::string problem = replaceFromXml(scene, text.c_str());
    if (!problem.empty()) sendFileError(scene, name, problem);
    return true;
}
