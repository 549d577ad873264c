#include "io/MoleculeXml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "geometry/Optimizer.h"
#include "io/MoleculeLimits.h"
#include "geometry/RingBuilder.h"
#include "io/XmlReader.h"
#include "model/AddAtom.h"
#include "model/AtomNode.h"
#include "model/Deletion.h"
#include "model/ElementChange.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/Highlights.h"
#include "model/LinkOrder.h"
#include "model/MoleculeScene.h"
#include "model/SceneGraphics.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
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

IDirect3DDevice8* hostDevice() {
    irenderer* renderer = get_irenderer();
    return renderer ? renderer->get_device() : nullptr;
}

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
            ++atomElements_;
            atom(reader);
        }
    }

    // A text beyond the loaders' bounds ends like a reader error: what was built stays.
    bool full() const {
        return atomElements_ >= MaxLoadedAtoms || stack_.size() >= static_cast<std::size_t>(MaxLoadedDepth);
    }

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
        if (mark != std::string::npos)
            return buildRing(scene_, top(), std::atoi(value.c_str() + mark + 1), hostDevice());

        int code = elementCodeForName(value);
        if (code < 0) code = ElementCode::Hydrogen;
        AtomNode* parent = top();
        if (parent && parent->record.ringSize != 0 && parent->state.ringRole == RingRole::Start &&
            index != IndexNotGiven) {
            AtomNode* ringAtom = ringNodeAt(parent, index);
            if (ringAtom && code != ElementCode::Carbon) changeElement(scene_, code, hostDevice(), ringAtom);
            return ringAtom;
        }
        return addAtom(scene_, parent, code, hostDevice(), false);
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
                if (current) setLinkOrder(scene_, current, linkOrderNamed(value), hostDevice());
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
};

}  // namespace

bool readMoleculeXml(MoleculeScene* scene, const char* text) {
    if (!scene) return true;
    XmlReader reader(text ? text : "", ReaderWindow);

    scene->loading = 1;
    if (scene->root) deleteAtom(scene, scene->root, hostDevice());

    XmlBuild build(scene);
    reader.skipProlog();
    while (!build.full() && reader.next()) build.node(reader);

    clearHighlights(scene);
    scene->loading = 0;
    optimizeStructure(scene, false);
    if (scene->graphics) scene->graphics->setViewStyle(scene, scene->viewStyle);
    return true;
}

bool loadMoleculeXml(MoleculeScene* scene, const char* resourceName) {
    ireslibrary* library = get_ireslib();
    if (!scene || !library || !resourceName) return false;
    istream_res* stream = library->open_resource(resourceName);
    if (!stream) return false;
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
    if (text.empty()) return false;
    return readMoleculeXml(scene, text.c_str());
}
