// A host that sends one plug-in object whatever it could: commands from the whole table with
// meaningful and arbitrary arguments, frames, pointer input, viewport changes, property
// notices, dialog answers, files to load and pick rays. The choices come from the fuzzer's
// bytes or from a seeded generator. After every step it checks what must hold of the
// molecule whatever was sent. Shared by the command fuzz target and the stress test.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "edit/DeletionPermissions.h"
#include "engine/Engine.h"
#include "model/AtomNode.h"
#include "model/Elements.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/RingRole.h"
#include "model/TreeWalk.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/CloudMeshes.h"
#include "render/SceneResources.h"
#include "vireo/Vireo.h"

namespace commandscript {

// Where every decision comes from.
class Choices {
public:
    // A source of decisions supplies raw bytes through byte() and tells through exhausted()
    // whether the script should go on; every helper below is built on byte() alone. A script is
    // therefore a pure function of the byte stream, and changing how many bytes a helper takes
    // shifts every later decision for the same input.
    virtual ~Choices() = default;
    virtual std::uint8_t byte() = 0;
    // No more input: the script ends before its next step.
    virtual bool exhausted() const = 0;

    // 0..n-1 (0 when n is 0 or 1).
    std::uint32_t below(std::uint32_t n) {
        // With a single possible answer no byte is taken, so a choice from an empty or one-element
        // range does not shift the decisions that follow.
        if (n <= 1) return 0;
        // One byte is enough up to 256 values. The remainder favours small results where n does
        // not divide 256: for n = 240 the bytes 240..255 wrap onto 0..15, which come up twice as
        // often as the rest.
        if (n <= 256) return byte() % n;
        std::uint32_t value = 0;
        // Larger ranges cost four bytes, the first one highest. The bytes 0, 0, 1, 44 make 300,
        // which for n = 257 gives 43.
        for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
        return value % n;
    }
    // Both ends are included, so range(-60, 60) has 121 outcomes and byte 130 gives 130 % 121 - 60
    // = -51. The caller must pass high no smaller than low, and a span that fits an int.
    int range(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))); }
    // A zero byte answers true. Once a fuzzer's input has run out in the middle of a step, each
    // remaining oneIn takes the rare branch, so no loop may rely on oneIn turning false to end.
    bool oneIn(std::uint32_t n) { return below(n) == 0; }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        // The result refers into the caller's table, so the tables are static or outlive the use.
        // An entry that is repeated in a table is picked proportionally more often.
        return items[below(N)];
    }
    // Takes four bytes whatever their values and covers the whole 32-bit range; four bytes of 0xFF
    // give -1.
    std::int32_t anyInt() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
        return static_cast<std::int32_t>(value);
    }
    // The four bytes become the float's bit pattern, not its value, so NaN, infinities and
    // denormals all turn up. The copy through memcpy reinterprets the bits without breaking the
    // aliasing rules.
    float anyFloat() {
        const std::uint32_t bits = static_cast<std::uint32_t>(anyInt());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

// The fuzzer's input, read from the front; zeros once it has run out.
class ByteChoices final : public Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The position stops at size_, so reading past the end is allowed and can be repeated. A step
    // that began with input left is completed on zeros, and run() stops before the next one.
    std::uint8_t byte() override { return at_ < size_ ? data_[at_++] : 0; }
    bool exhausted() const override { return at_ >= size_; }

private:
    // Points into the caller's buffer without copying it; the buffer must stay alive for as long
    // as choices are drawn.
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// splitmix64: the same script for the same seed on every machine.
class SeededChoices final : public Choices {
public:
    explicit SeededChoices(std::uint64_t seed) : state_(seed) {}
    std::uint8_t byte() override {
        // One generated 64-bit word serves eight calls, lowest byte first: the word
        // 0x0102030405060708 gives 0x08, then 0x07. The state advances once per word, not once per
        // byte.
        if (left_ == 0) {
            std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            bits_ = z ^ (z >> 31);
            left_ = 8;
        }
        --left_;
        const auto value = static_cast<std::uint8_t>(bits_);
        bits_ >>= 8;
        return value;
    }
    // A seeded script has no natural end, so the step count and the work limit in run() are what
    // stop it.
    bool exhausted() const override { return false; }

private:
    std::uint64_t state_;
    std::uint64_t bits_ = 0;
    int left_ = 0;
};

// What the runs reached, so a test can tell that the script gets into the plug-in at all.
struct Reach {
    // These values only grow: check() raises them after a step whose molecule held together, and
    // run() does not clear them, so they sum up all runs made with one script object.
    int largestMolecule = 0;
    int mostSelected = 0;
    bool ring = false;
    bool clouds = false;
    bool linkSelected = false;
};

// The recording device, also holding the plug-in to what a driver needs: every index of an
// indexed draw names one of the vertices handed over with it.
class CheckingDevice final : public vireo::RecordingDevice {
public:
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override {
        // Only 16-bit indices are examined, and only until the first bad one is found, so the
        // report names the draw that went wrong first rather than a later consequence.
        if (indices != nullptr && indexFormat == D3DFMT_INDEX16 && problem.empty()) {
            const auto* index = static_cast<const WORD*>(indices);
            const std::uint64_t count = indexCount(type, primitiveCount);
            for (std::uint64_t i = 0; i < count; ++i) {
                // The upper bound is formed in 64 bits, because minIndex + vertexCount could wrap
                // in 32 and let a bad index pass. With minIndex 10 and four vertices, indices 10
                // to 13 are valid and the message gives the range as 10..14, its end excluded.
                if (index[i] < minIndex || std::uint64_t{index[i]} >= std::uint64_t{minIndex} + vertexCount) {
                    problem = "an indexed draw names vertex " + std::to_string(index[i]) + " of " +
                              std::to_string(minIndex) + ".." + std::to_string(std::uint64_t{minIndex} + vertexCount);
                    break;
                }
            }
        }
        // The draw is recorded even when an index was bad; the failure is reported later, when
        // check() reads the problem text.
        return RecordingDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                                       indexFormat, vertices, stride);
    }
    // Stays set until the next session makes a new device. Clearing the recorded calls after a
    // frame does not touch it, so a fault found while drawing is still there when the step is
    // checked.
    std::string problem;

private:
    // How many indices a draw reads. Lists use a fixed number for each primitive, while strips and
    // fans share vertices: three triangles take 9 indices as a list but 5 as a strip. No
    // primitives means no indices, without the extra one or two, and an unlisted type gives 0, so
    // nothing is read for it.
    static std::uint64_t indexCount(D3DPRIMITIVETYPE type, UINT primitives) {
        switch (type) {
            case D3DPT_POINTLIST: return primitives;
            case D3DPT_LINELIST: return 2ull * primitives;
            case D3DPT_LINESTRIP: return primitives ? primitives + 1ull : 0;
            case D3DPT_TRIANGLELIST: return 3ull * primitives;
            case D3DPT_TRIANGLESTRIP:
            case D3DPT_TRIANGLEFAN: return primitives ? primitives + 2ull : 0;
            default: return 0;
        }
    }
};

// Settings that hold for the life of a script object. The trace file is borrowed: the script
// writes to it and flushes it but does not close it.
struct Options {
    std::string cloudsFolder;     // the shipped cloud meshes, ending in a slash
    std::FILE* trace = nullptr;   // every step as a line before it runs
};

// The form of text a command expects. argument() turns each kind into a mostly meaningful string
// with some malformed ones mixed in, so a new kind needs a case there as well as entries in the
// table.
enum class Arg {
    None, Any, Point, AddPair, LinkPair, Rotation, Flag, Index, Element, Resource, Xml, Smiles,
    OptionalIndex, Switch, Order, Indices, Unit, ChargeStyle, Bit,
};

// One row of the command table. The weight is a share of the total of all weights, not a
// percentage, so raising one row makes every other command rarer.
struct CommandWord {
    const char16_t* name;
    Arg arg;
    int weight;  // additions come often, so molecules grow
};

// The whole command table in dispatch order.
inline constexpr CommandWord kCommands[] = {
    {u"st_down", Arg::Point, 2},      {u"st_moved", Arg::Point, 2},       {u"rotate", Arg::Rotation, 3},
    {u"checkzeroatoms", Arg::None, 1}, {u"atoms_deleting", Arg::Flag, 1},  {u"links_deleting", Arg::Flag, 1},
    {u"gettreedata", Arg::Any, 1},    {u"settreedata", Arg::Any, 1},      {u"st_up", Arg::None, 2},
    {u"wireframe", Arg::None, 2},     {u"ballandstics", Arg::None, 4},    {u"fullmodel", Arg::None, 2},
    {u"showclouds", Arg::None, 1},    {u"showcloudsne", Arg::None, 1},    {u"hideclouds", Arg::None, 1},
    {u"selectedatom", Arg::Element, 6}, {u"getatomkoords", Arg::Index, 2}, {u"addatom", Arg::AddPair, 30},
    {u"deleteatom", Arg::Index, 4},   {u"changelink", Arg::LinkPair, 8},  {u"deselect", Arg::None, 2},
    {u"deselectall", Arg::None, 2},   {u"hittest", Arg::None, 1},         {u"uselect", Arg::Element, 4},
    {u"freeze", Arg::None, 1},        {u"unfreeze", Arg::None, 2},        {u"rtnmode", Arg::None, 2},
    {u"optimize", Arg::None, 2},      {u"trnmode", Arg::None, 2},         {u"bondrtn", Arg::None, 3},
    {u"sclmode", Arg::None, 2},       {u"drawnames", Arg::None, 2},       {u"drawcharges", Arg::None, 2},
    {u"drawlength", Arg::None, 2},    {u"notdrawnames", Arg::None, 1},    {u"notdrawcharges", Arg::None, 1},
    {u"notdrawlength", Arg::None, 1}, {u"addatomsmode", Arg::None, 3},    {u"selatomsmode", Arg::None, 6},
    {u"delatomsmode", Arg::None, 2},  {u"setsinglelink", Arg::None, 2},   {u"setdoublelink", Arg::None, 3},
    {u"setnolink", Arg::None, 2},     {u"settroublink", Arg::None, 3},    {u"setminuscharge", Arg::None, 2},
    {u"setpluscharge", Arg::None, 2}, {u"setnocharge", Arg::None, 2},     {u"fit", Arg::None, 2},
    {u"fitnow", Arg::None, 2},        {u"needfilename", Arg::Any, 1},     {u"savevrml", Arg::Any, 1},
    {u"saveimage", Arg::Any, 1},      {u"savelib", Arg::None, 3},         {u"loadxml", Arg::Resource, 3},
    {u"setxml", Arg::Xml, 5},         {u"crossclouds", Arg::None, 1},     {u"nocrossclouds", Arg::None, 1},
    {u"loadlib", Arg::None, 3},       {u"savemol", Arg::None, 2},         {u"showeffects", Arg::None, 2},
    {u"cycle3", Arg::None, 2},        {u"cycle4", Arg::None, 2},          {u"cycle5", Arg::None, 2},
    {u"cycle6", Arg::None, 2},        {u"nocycle", Arg::None, 1},         {u"setsmiles", Arg::Smiles, 2},
    {u"loadmol", Arg::None, 1},
    {u"undo", Arg::None, 4},          {u"redo", Arg::None, 2},          {u"gethistory", Arg::None, 1},
    {u"addhydrogens", Arg::OptionalIndex, 3}, {u"removehydrogens", Arg::OptionalIndex, 2},
    {u"autohydrogens", Arg::Switch, 2}, {u"newlinkorder", Arg::Order, 2},   {u"measure", Arg::Indices, 2},
    {u"getsmiles", Arg::None, 1},     {u"autofit", Arg::Switch, 1},       {u"lengthunit", Arg::Unit, 1},
    {u"getcharges", Arg::None, 1},    {u"chargelabels", Arg::ChargeStyle, 1},
    {u"dragdraft", Arg::Bit, 2},      {u"relieve", Arg::None, 1},         {u"linkrings", Arg::Bit, 1},
};

// Each byte becomes one 16-bit unit, with no UTF-8 decoding; the texts generated here are ASCII,
// for which the two are the same.
inline std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Printable ASCII as it is, the rest as \uXXXX; long texts are cut for the log.
inline std::string shown(const std::u16string& text) {
    std::string out;
    const std::size_t limit = 160;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const char16_t c = text[i];
        // The backslash is escaped too, so that an escape in the log cannot be mistaken for the
        // same characters sent literally.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // An escape is six characters and the terminator makes seven, so eight bytes hold it.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    if (text.size() > limit) out += "...(" + std::to_string(text.size()) + " characters)";
    return out;
}

// Runs sessions against the process-wide engine. Each run resets the engine, creates one plug-in
// object, sends it random steps and inspects its node tree directly after each of them. Since the
// engine and the deletion permissions are shared by the whole process, two scripts must not run at
// the same time.
class CommandScript {
public:
    explicit CommandScript(Options options) : options_(std::move(options)) {
        // Made first, so that it outlives a script kept in a static.
        vireo::Engine::instance();
        // Lower case throughout: "loadxml" hands the plug-in its argument lowered, and a
        // path a dialog answered must still name the same file then.
        static int made = 0;
        // The error_code overloads keep a file system failure from throwing. Failing to find a
        // temporary folder falls back to /tmp, as does a folder whose path has capitals.
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        std::string text = base.string();
        if (error || std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) base = "/tmp";
        // The process id separates parallel test processes and the counter separates scripts
        // within one process, so no two of them share and empty the same folder.
        folder_ = base / ("orvex-script-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(folder_, error);
    }
    // The plug-in object goes first, then the engine is reset while the device it was given still
    // exists: members such as checking_ are destroyed only after this body has finished. The
    // folder is removed last, when nothing is left to use it.
    ~CommandScript() {
        endSession();
        vireo::Engine::instance().reset();
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    CommandScript(const CommandScript&) = delete;
    CommandScript& operator=(const CommandScript&) = delete;

    // Up to maxSteps steps (fewer when the choices run out) on a fresh engine and plug-in
    // object. Empty when everything held; otherwise what broke, followed by the steps of the
    // session that led there.
    std::string run(Choices& choices, int maxSteps) {
        log_.clear();
        // Cleared before the session starts, because creating the object already charges the cost
        // of a properties notice: a run begins with 800 of its 4000 used.
        work_ = 0;
        startSession(choices);
        // The freshly made object must hold up before any step is sent, so a fault in its
        // construction is not blamed on the first step.
        std::string problem = check();
        // The limits are tested between steps, so the last step may overshoot the work limit.
        for (int i = 0; problem.empty() && i < maxSteps && !choices.exhausted() && work_ < WorkLimit; ++i) {
            // Counted before the step, as the cost estimate and the later check of event indices
            // both need the size the molecule had then.
            const int before = nodeCount();
            // An edit re-lays and optimises the whole tree, which grows with the square.
            work_ += 1 + before + before * before / 64;
            step(choices);
            problem = check();
            // Events are judged only once the tree is known to be sound, because the judgement
            // counts the nodes again.
            if (problem.empty()) problem = checkEvents(before);
        }
        // The object is destroyed on success and failure alike, so the next run starts from
        // nothing. The log is a member of the script and survives for the report.
        endSession();
        if (problem.empty()) return problem;
        std::string report = problem + "\nsteps:\n";
        for (const std::string& line : log_) report += "  " + line + "\n";
        return report;
    }

    // Steps and frames cost more the bigger the molecule: a script ends once they have used
    // this much, so that a run stays short however big the molecule grows.
    static constexpr long WorkLimit = 4000;
    // Charged for every properties notice. Together with the one at creation, four further notices
    // reach the limit of 4000 and end the script.
    static constexpr long NoticeWork = 800;

    const std::filesystem::path& folder() const { return folder_; }
    const Reach& reach() const { return reach_; }

private:
    static vireo::Engine& engine() { return vireo::Engine::instance(); }

    // ---------------------------------------------------------------- session
    void startSession(Choices& c) {
        // The previous session's device is still owned by checking_ here and is replaced only
        // further down, so the engine is not left with a pointer to a freed device while it
        // resets.
        engine().reset();
        // Resource names in commands such as "loadxml" are looked up under this folder, which is
        // why the generated files and the names in resourceName() meet. The folder is emptied
        // next, so files of an earlier run cannot change what this one loads.
        engine().resources().setRoot(folder_);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, error))
            std::filesystem::remove_all(entry.path(), error);
        // Process-wide: a previous run must not decide this one.
        atomDeletingAllowed = true;
        linkDeletingAllowed = true;
        // One byte decides the whole setup: bit 0 chooses the device and bits 1 to 4 the clouds
        // folder. The value 3 gives the recording device and the shipped meshes, 0 gives the null
        // device and a folder that does not exist, and from 4 upwards most values leave the
        // property unset.
        const std::uint8_t setup = c.byte();
        // A fresh one per session, as the engine's own devices are after a reset.
        checking_ = std::make_unique<CheckingDevice>();
        if (setup & 1) {
            // Set before the object is made: its scene keeps the device it was made with.
            engine().setDevice(checking_.get());
            // The same device without ownership. It is null when the engine draws to its null
            // device, and that is how the drawing steps know there are no recorded calls to clear.
            recording_ = checking_.get();
            note("# recording device");
        } else {
            recording_ = nullptr;
            note("# null device");
        }
        // Loading the shipped meshes takes longer than most whole scripts: now and then.
        switch ((setup >> 1) & 15) {
            // Only the property is stored here. The plug-in is told of it by the notice at the end
            // of create(), so this has to come before the object is made.
            case 0: setClouds(u"/no/such/folder/"); break;
            case 1: setClouds(widen(options_.cloudsFolder)); break;
            default: break;
        }
        create(c.byte());
    }

    void create(std::uint8_t setup) {
        // Every object gets an id not used before in this script, so destroying by id cannot hit
        // an earlier object.
        id_ = nextId_++;
        // Cleared first so that a creation which writes nothing is seen as a failure. All the
        // interface pointers are then left null, and the steps test for that before they call.
        instance_ = nullptr;
        CreateInstance("zarvoOrvexPlugin", id_, &instance_);
        // The concrete class is needed for its scene, which the checks and the choice of indices
        // read directly.
        object_ = static_cast<PluginObject*>(instance_);
        drawable_ = nullptr;
        properties_ = nullptr;
        rayTest_ = nullptr;
        tornDown_ = false;
        if (instance_ == nullptr) return;
        // Mostly as orvex-run sets it up; now and then a host that leaves a step out.
        const bool link = (setup & 7) != 0;
        const bool owner = (setup & 0x18) != 0x18;
        if (link) instance_->link_host(&engine().linkHost());
        if (owner) instance_->set_owner(&engine().owner());
        note(std::string("# new plug-in object") + (link ? "" : ", not linked") + (owner ? "" : ", no owner"));
        // Set to null before each query, so an answer from the previous interface cannot be taken
        // for this one.
        void* out = nullptr;
        if (instance_->query_interface(IID_ibaseplugin, &out) && out) {
            auto* base = static_cast<ibaseplugin*>(out);
            ihostobject* object = &engine().hostObject();
            if (base->accepts_object(object)) base->attach_object(object);
        }
        out = nullptr;
        if (instance_->query_interface(IID_idrawable, &out)) drawable_ = static_cast<idrawable*>(out);
        out = nullptr;
        if (instance_->query_interface(IID_iproperties, &out)) properties_ = static_cast<iproperties*>(out);
        PluginInfo info{};
        // The structure carries its own size, which must be set before it is handed over to be
        // filled.
        info.size = sizeof info;
        instance_->fill_info(&info);
        rayTest_ = info.rayTest;
        notice();
    }

    void endSession() {
        // Makes a second call harmless: run() ends its session, and the destructor ends it again.
        if (instance_ == nullptr) return;
        // An object torn down by destroy(0) has left the registry: only release frees it.
        if (tornDown_) {
            instance_->release();
        } else {
            DestroyInstance(id_);
        }
        // All of these point into the one object just freed, so they are cleared together; one
        // left behind would be used by the next step that tests only its own pointer.
        instance_ = nullptr;
        object_ = nullptr;
        drawable_ = nullptr;
        properties_ = nullptr;
        rayTest_ = nullptr;
    }

    // ---------------------------------------------------------------- steps
    void step(Choices& c) {
        // The bounds are cumulative, so the width of a band is its weight: half of 240 goes to
        // well-formed table commands, 14 to table commands with arbitrary text, 30 to frames and
        // 22 to clicks. Adding a kind means moving the bounds after it, which also changes what
        // existing fuzzer inputs do.
        const std::uint32_t kind = c.below(240);
        if (kind < 120) return tableCommand(c, false);
        if (kind < 134) return tableCommand(c, true);
        if (kind < 138) return rawName(c);
        if (kind < 168) return frame();
        if (kind < 190) return click(c);
        if (kind < 198) return drag(c);
        if (kind < 208) return pointerStep(c);
        if (kind < 211) return viewport(c);
        if (kind < 214) return property(c);
        if (kind < 224) return dialog(c);
        if (kind < 230) return writeFile(c);
        if (kind < 236) return ray(c);
        if (kind < 237) return camera();
        if (kind < 238) return idle();
        if (kind < 239) return hostCalls(c);
        // Both end what was built: rare, so that the object mostly outlives the script.
        const std::uint32_t end = c.below(32);
        // This is reached only for kind 239, which a single byte value gives, and then for one
        // value in 32: about once in 8192 steps the scene is dropped, and seven times as often the
        // object is replaced.
        if (end == 0) return tearDown();
        if (end < 8) return recreate(c);
        return hostCalls(c);
    }

    // The step is noted before it is sent and even when there is no object, so a crash inside the
    // plug-in leaves the command that caused it as the last traced line.
    void command(const std::u16string& name, const std::u16string& argument) {
        note("cmd " + shown(name) + (argument.empty() ? "" : " " + shown(argument)));
        if (instance_ == nullptr) return;
        // The record holds bare pointers into the two strings, which must live until the call
        // returns. No length goes with them, so a zero unit inside an arbitrary text ends it for a
        // reader that stops at the terminator.
        const CommandRecord record{name.c_str(), argument.c_str()};
        instance_->command(0, &record);
    }

    void tableCommand(Choices& c, bool raw) {
        int total = 0;
        for (const CommandWord& word : kCommands) total += word.weight;
        // A weighted choice: the number is walked down the table, each row taking away its weight
        // until the rest falls inside a row. The weights add up to 200, so one byte decides. The
        // rows before "addatom" weigh 33, so the numbers 33 to 62 choose it; 40 arrives there as
        // 7, which is below its 30.
        int at = static_cast<int>(c.below(static_cast<std::uint32_t>(total)));
        const CommandWord* chosen = &kCommands[0];
        for (const CommandWord& word : kCommands) {
            if (at < word.weight) {
                chosen = &word;
                break;
            }
            at -= word.weight;
        }
        command(chosen->name, raw ? rawText(c) : argument(c, chosen->arg));
    }

    // Spoils the command name rather than the argument: letters put in capitals, a character
    // appended, the end cut off, or a wholly arbitrary name. The cut leaves a proper prefix,
    // possibly an empty one.
    void rawName(Choices& c) {
        std::u16string name = c.pick(kCommands).name;
        switch (c.below(4)) {
            case 0:  // as a host in capitals would send it
                for (char16_t& ch : name)
                    if (ch >= 'a' && ch <= 'z' && c.oneIn(2)) ch = static_cast<char16_t>(ch - 'a' + 'A');
                break;
            case 1: name += c.oneIn(2) ? u" " : u"x"; break;
            case 2: name = name.substr(0, c.below(static_cast<std::uint32_t>(name.size()))); break;
            default: name = c.oneIn(2) ? rawText(c) : literalText(c); break;
        }
        command(name, c.oneIn(2) ? argument(c, Arg::Any) : rawText(c));
    }

    void frame() {
        note("frame");
        drawQuietly();
    }
    // A frame that is part of a logged step.
    void drawQuietly() {
        // Without a drawable there is no frame to pay for, so the work is counted only after this
        // test.
        if (drawable_ == nullptr) return;
        work_ += nodeCount() + 1;
        bool drawn = false;
        drawable_->draw(0, &drawn);
        // The recorded calls are dropped after each frame, since they would otherwise pile up over
        // the whole script. What the device found wrong is kept apart from them and stays.
        if (recording_) recording_->clearCalls();
    }

    // A press reaches the plug-in by two routes, the host object's pointer state and a command
    // with the position as "x:y". The host's state is set first, so it is already current when the
    // command is handled; move() and up() keep the same order.
    void down(int x, int y) {
        note("down " + std::to_string(x) + " " + std::to_string(y));
        engine().hostObject().pointerDown(x, y);
        quiet(u"st_down", widen(std::to_string(x) + ":" + std::to_string(y)));
    }
    void move(int x, int y) {
        note("move " + std::to_string(x) + " " + std::to_string(y));
        engine().hostObject().pointerMove(x, y);
        quiet(u"st_moved", widen(std::to_string(x) + ":" + std::to_string(y)));
    }
    void up() {
        note("up");
        engine().hostObject().pointerUp();
        quiet(u"st_up", u"");
    }
    // A command that is part of a logged pointer step.
    void quiet(const std::u16string& name, const std::u16string& argument) {
        if (instance_ == nullptr) return;
        const CommandRecord record{name.c_str(), argument.c_str()};
        instance_->command(0, &record);
    }

    // As the desktop window makes a click: move, frame, press, the element, release.
    void click(Choices& c) {
        // The screen squares the point is taken from are those of the last frame.
        frame();
        const auto [x, y] = point(c);
        const int element = elementCode(c);
        note("click " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(element));
        engine().hostObject().pointerMove(x, y);
        quiet(u"st_moved", widen(std::to_string(x) + ":" + std::to_string(y)));
        drawQuietly();
        engine().hostObject().pointerDown(x, y);
        quiet(u"st_down", widen(std::to_string(x) + ":" + std::to_string(y)));
        quiet(u"selectedatom", widen(std::to_string(element)));
        engine().hostObject().pointerUp();
        quiet(u"st_up", u"");
    }

    void drag(Choices& c) {
        frame();
        // The position is drawn after the frame, because aiming at an atom uses the screen squares
        // that frame has just set. The second frame lets the hover from the move be drawn before
        // the button goes down.
        auto [x, y] = point(c);
        move(x, y);
        frame();
        down(x, y);
        const int moves = c.range(1, 4);
        for (int i = 0; i < moves; ++i) {
            // One move in eight jumps to a fresh point, which may be far off the screen. The
            // others go at most 60 pixels each way, so the drag stays near what it grabbed.
            if (c.oneIn(8)) {
                const auto far = point(c);
                x = far.first;
                y = far.second;
            } else {
                // The sum is taken in 64 bits and clamped, because a far point may already sit at
                // the limit: 2147483647 + 60 would overflow an int and here stays 2147483647.
                x = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{x} + c.range(-60, 60), INT32_MIN, INT32_MAX));
                y = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{y} + c.range(-60, 60), INT32_MIN, INT32_MAX));
            }
            move(x, y);
            if (c.oneIn(2)) frame();
        }
        // One drag in eight ends without a release, so the following steps meet an object that
        // still believes the button is down.
        if (!c.oneIn(8)) up();
    }

    void pointerStep(Choices& c) {
        switch (c.below(3)) {
            case 0: {
                const auto [x, y] = point(c);
                down(x, y);
                break;
            }
            case 1: {
                const auto [x, y] = point(c);
                move(x, y);
                break;
            }
            default: up(); break;
        }
    }

    void viewport(Choices& c) {
        // The usual window next to degenerate ones: single pixels, extreme proportions, zero,
        // negative and the largest int. No frame is drawn here, so until one is, the screen
        // squares still belong to the old size.
        static constexpr int kSizes[][2] = {{574, 423}, {1, 1}, {2, 3000}, {3000, 2}, {100, 100}, {0, 50},
                                            {-5, 10},   {65535, 65535}, {INT32_MAX, INT32_MAX}, {640, 480}};
        const auto& size = c.pick(kSizes);
        note("size " + std::to_string(size[0]) + " " + std::to_string(size[1]));
        engine().setViewportSize(size[0], size[1]);
    }

    // Stores the value without telling the plug-in; it takes effect through a notice() sent
    // afterwards.
    void setClouds(const std::u16string& value) {
        note("property clouds " + shown(value));
        engine().owner().setProperty("clouds", value);
    }

    void property(Choices& c) {
        switch (c.below(6)) {
            case 0:
            case 1: setClouds(widen(options_.cloudsFolder)); break;
            case 2: setClouds(widen((folder_ / "nothing/").string())); break;
            case 3: setClouds(rawText(c)); break;
            // The same folder without its final slash. If no folder was given, the length minus
            // one wraps to a huge count and substr still returns an empty text.
            case 4: setClouds(widen(options_.cloudsFolder.substr(0, options_.cloudsFolder.size() - 1))); break;
            default:
                note("# clouds property removed");
                engine().owner().removeProperty("clouds");
                break;
        }
        note("# properties notice");
        notice();
    }

    // The notice may load the cloud meshes, which costs as much as a long script.
    void notice() {
        // Charged whether or not the object has a properties interface, so the length of a script
        // does not depend on that.
        work_ += NoticeWork;
        if (properties_) properties_->properties_changed(0);
    }

    std::string file(const char* name) const { return (folder_ / name).string(); }

    void dialog(Choices& c) {
        // Answers are queued, not used at once: a later command that opens a dialog takes them, so
        // several may be waiting. "a.ovx" comes up twice as often as the others, which makes a
        // save and a later load likely to meet in the same file.
        std::string path;
        switch (c.below(10)) {
            case 0: note("dialog cancel"); engine().dialogs().queueCancel(); return;
            case 1:
            case 2: path = file("a.ovx"); break;
            case 3: path = file("b.ovx"); break;
            case 4: path = file("raw.ovx"); break;
            case 5: path = file("m.mol"); break;
            // Nothing in the script makes the folder "missing", so writing to this path has to
            // fail; the next case answers with a folder where a file is expected.
            case 6: path = file("missing/x.ovx"); break;
            case 7: path = folder_.string(); break;
            case 8: path = file("m.xml"); break;
            // A name of 240 characters still fits the usual limit of 255 for a file name, and one
            // of 300 does not.
            default: path = file(std::string(c.oneIn(2) ? 240 : 300, 'n').c_str()); break;
        }
        note("dialog " + path);
        engine().dialogs().queueAnswer(path);
    }

    // Files a later "loadlib" or "loadxml" reads: a saved molecule with bytes changed, cut
    // or doubled, or a generated XML description.
    void writeFile(Choices& c) {
        const int kind = static_cast<int>(c.below(4));
        if (kind == 0) {
            const std::string text = xmlText(c);
            note("# m.xml: " + shown(widen(text)));
            std::ofstream(file("m.xml"), std::ios::binary) << text;
            return;
        }
        std::vector<char> bytes;
        {
            // If nothing has been saved under that name yet, the stream fails to open and the
            // bytes stay empty. The change and cut branches need at least one byte, so an empty
            // source falls through to the last branch and writes an empty file.
            std::ifstream in(file(c.oneIn(3) ? "b.ovx" : "a.ovx"), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::string what;
        if (kind == 1 && !bytes.empty()) {
            const int flips = c.range(1, 4);
            for (int i = 0; i < flips; ++i) {
                const std::size_t at = c.below(static_cast<std::uint32_t>(bytes.size()));
                // Either a whole new byte or one flipped bit, which stays close to the original:
                // 0x41 with bit 1 flipped becomes 0x43. The new byte may equal the old one, so a
                // change is not certain.
                const char value = static_cast<char>(c.oneIn(2) ? c.byte() : bytes[at] ^ (1 << c.below(8)));
                bytes[at] = value;
                what += " " + std::to_string(at) + "=" + std::to_string(static_cast<unsigned char>(value));
            }
        } else if (kind == 2 && !bytes.empty()) {
            // The new length lies between 0 and one less than the old, so at least one byte is
            // lost.
            bytes.resize(c.below(static_cast<std::uint32_t>(bytes.size())));
            what = " cut to " + std::to_string(bytes.size());
        } else {
            // Appending from a copy is necessary, because growing the vector would invalidate
            // iterators into itself.
            const std::vector<char> copy = bytes;
            bytes.insert(bytes.end(), copy.begin(), copy.end());
            what = " doubled";
        }
        note("# raw.ovx from a saved file:" + what);
        std::ofstream(file("raw.ovx"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void ray(Choices& c) {
        // The default ray starts at a fixed point and runs along y. It is used as it stands when
        // the molecule is empty and an atom was to be aimed at.
        D3DVECTOR origin{0.0f, -100.0f, 0.0f};
        D3DVECTOR direction{0.0f, 1.0f, 0.0f};
        const std::vector<AtomNode*> nodes = allNodes();
        switch (c.below(4)) {
            case 0:
            case 1:
                if (!nodes.empty()) {
                    const CalVector& at = nodes[c.below(static_cast<std::uint32_t>(nodes.size()))]->state.worldPosition;
                    // The difference of the two points, not brought to unit length, so the ray
                    // passes exactly through the atom's centre at parameter 1.
                    direction = {at.x - origin.x, at.y - origin.y, at.z - origin.z};
                }
                break;
            case 2:
                origin = {static_cast<float>(c.range(-50, 50)), static_cast<float>(c.range(-200, 50)),
                          static_cast<float>(c.range(-50, 50))};
                // Small whole numbers make axis-parallel directions common and let the zero vector
                // through as well.
                direction = {static_cast<float>(c.range(-2, 2)), static_cast<float>(c.range(-2, 2)),
                             static_cast<float>(c.range(-2, 2))};
                break;
            default:
                origin = {c.anyFloat(), c.anyFloat(), c.anyFloat()};
                direction = {c.anyFloat(), c.anyFloat(), c.anyFloat()};
                break;
        }
        char line[200];
        std::snprintf(line, sizeof line, "# ray (%g %g %g) towards (%g %g %g)", origin.x, origin.y, origin.z, direction.x,
                      direction.y, direction.z);
        note(line);
        // Tested only after the ray has been chosen and noted, so the same number of bytes is used
        // up whether or not the object offers a ray test.
        if (rayTest_ == nullptr) return;
        D3DVECTOR hit{};
        bool handled = false;
        rayTest_->test_ray(&origin, &direction, &hit, 0, 0, &handled);
    }

    void camera() {
        const bool on = !engine().cameraEnabled();
        note(on ? "# camera on" : "# camera off");
        engine().setCameraEnabled(on);
    }

    void idle() {
        note("# idle");
        if (drawable_) drawable_->idle(0);
        if (properties_) properties_->idle(0);
    }

    // The object's other entries, with the null pointers a careless host passes.
    void hostCalls(Choices& c) {
        if (instance_ == nullptr) return;
        switch (c.below(6)) {
            case 0:
                note("# link_host(null), then the engine's link again");
                instance_->link_host(nullptr);
                // One time in four the object stays unlinked, and later steps then run against it
                // in that state until this case comes up again or the object is replaced.
                if (!c.oneIn(4)) instance_->link_host(&engine().linkHost());
                break;
            case 1:
                note("# set_owner(null), then the engine's owner again");
                instance_->set_owner(nullptr);
                // The notice arrives while there is no owner to ask for properties. It goes
                // straight to the interface rather than through notice(), so it is not charged as
                // a load of the meshes.
                if (properties_) properties_->properties_changed(0);
                if (!c.oneIn(4)) instance_->set_owner(&engine().owner());
                break;
            case 2: {
                note("# attach_object(null), accepts_object(null), fill_info(null), get_interface_ids(null)");
                void* out = nullptr;
                if (instance_->query_interface(IID_ibaseplugin, &out) && out) {
                    auto* base = static_cast<ibaseplugin*>(out);
                    base->attach_object(nullptr);
                    base->accepts_object(nullptr);
                    base->get_interface_ids(nullptr, 4);
                    InterfaceId ids[2];
                    // A buffer with room for nothing: the zero count must keep the call from
                    // writing, just as the null buffer with a count of 4 must before it.
                    base->get_interface_ids(ids, 0);
                }
                instance_->fill_info(nullptr);
                break;
            }
            case 3: {
                note("# command records with null texts");
                instance_->command(0, nullptr);
                // Each record has one half missing, so that the name and the argument are tried as
                // null separately, after the case with no record at all.
                const CommandRecord noName{nullptr, u"0:5"};
                instance_->command(0, &noName);
                const CommandRecord noArgument{c.pick(kCommands).name, nullptr};
                instance_->command(0, &noArgument);
                break;
            }
            case 4: {
                note("# draw and ray test with null outputs");
                if (drawable_) drawable_->draw(0, nullptr);
                // This draw bypasses drawQuietly(), so the recorded calls have to be cleared here
                // too.
                if (recording_) recording_->clearCalls();
                const D3DVECTOR origin{0.0f, -100.0f, 0.0f};
                const D3DVECTOR direction{0.0f, 1.0f, 0.0f};
                if (rayTest_) {
                    rayTest_->test_ray(&origin, &direction, nullptr, 0, 0, nullptr);
                    rayTest_->test_ray(nullptr, &direction, nullptr, 0, 0, nullptr);
                    rayTest_->test_second(0, 0, 0, 0, 0, nullptr);
                    rayTest_->test_third(0, 0, 0, nullptr);
                }
                break;
            }
            default: {
                note("# query_interface for every id, with a null out");
                for (const InterfaceId& id : {IID_ibaseplugin, IID_idrawable, IID_iplugininstance, IID_iproperties,
                                              IID_ieventsink, IID_iobject3d})
                    instance_->query_interface(id, nullptr);
                break;
            }
        }
    }

    void recreate(Choices& c) {
        note("# plug-in object destroyed");
        // Only the plug-in object is replaced. The engine, its device, the clouds property and the
        // files stay, so the new object starts among what the old one left behind.
        endSession();
        create(c.byte());
    }

    // destroy(0) keeps the object but drops its scene: whatever comes next must do nothing.
    void tearDown() {
        note("# destroy(0)");
        if (instance_ == nullptr || tornDown_) return;
        instance_->destroy(0);
        // From here on allNodes() gives an empty list and check() no longer looks into the scene,
        // while instance_ stays set so that commands still reach the object. It also makes
        // endSession() choose release over destruction by id.
        tornDown_ = true;
    }

    // ---------------------------------------------------------------- arguments
    std::vector<AtomNode*> allNodes() const {
        // The nodes come in pre-order, a parent before its children, so a position in the list is
        // the index a renumbered molecule gives that node. The pointers are good only until the
        // next command, which may delete nodes.
        std::vector<AtomNode*> nodes;
        if (object_ && !tornDown_ && object_->scene) collect(object_->scene->root, nodes);
        return nodes;
    }
    static void collect(AtomNode* node, std::vector<AtomNode*>& nodes) {
        // This walk also runs during steps, before check() has had a chance to report a broken
        // tree. The limit makes a tree that loops back on itself end the recursion.
        if (node == nullptr || nodes.size() > 100000) return;
        nodes.push_back(node);
        for (AtomNode* child : node->children) collect(child, nodes);
    }
    // Walks the whole tree on each call, so a loop over the nodes should keep the result rather
    // than ask again.
    int nodeCount() const { return static_cast<int>(allNodes().size()); }

    static std::pair<int, int> centre(const AtomNode* node) {
        const RECT& r = node->state.screenRect;
        // The sums are taken in 64 bits: edges at 2000000000 and 2100000000 add up to more than an
        // int holds, while their middle, 2050000000, fits again.
        return {static_cast<int>((std::int64_t{r.left} + r.right) / 2), static_cast<int>((std::int64_t{r.top} + r.bottom) / 2)};
    }

    // Mostly where the atoms and links are on the screen, so that clicks and drags find them.
    std::pair<int, int> point(Choices& c) {
        const std::vector<AtomNode*> nodes = allNodes();
        // Five kinds in ten aim at an atom with up to two pixels of error, two at the middle of a
        // link, two anywhere on or just around the screen, and one at extreme coordinates. An
        // empty molecule turns the first seven into screen points.
        const std::uint32_t kind = c.below(10);
        if (!nodes.empty() && kind < 5) {
            const auto [x, y] = centre(nodes[c.below(static_cast<std::uint32_t>(nodes.size()))]);
            return {x + c.range(-2, 2), y + c.range(-2, 2)};
        }
        if (!nodes.empty() && kind < 7) {
            const AtomNode* node = nodes[c.below(static_cast<std::uint32_t>(nodes.size()))];
            // The root has no link to a parent. When it is drawn, control falls through to the
            // screen points below, since the kind is under 9.
            if (node->parent) {
                const auto a = centre(node);
                const auto b = centre(node->parent);
                return {static_cast<int>((std::int64_t{a.first} + b.first) / 2),
                        static_cast<int>((std::int64_t{a.second} + b.second) / 2)};
            }
        }
        if (kind < 9) return {c.range(-20, 600), c.range(-20, 440)};
        static constexpr int kFar[] = {INT32_MIN, -1000000, -1, 0, 1000000, INT32_MAX};
        return {c.pick(kFar), c.pick(kFar)};
    }

    // Reaches one below the valid indices and two above them: with three nodes it gives -1 to 4,
    // of which 0 to 2 exist. An empty molecule gives -1 to 1.
    int indexNumber(Choices& c) { return c.range(-1, nodeCount() + 1); }

    int elementCode(Choices& c) {
        static constexpr int kCommon[] = {0, 0, 5, 5, 5, 6, 7, 1, 9, 16, 41, 42, 43, 21, 27, 8, 36};
        // One time in four any code of a wider range, otherwise one from the list, where repeated
        // entries are the more likely ones: 5 stands there three times in seventeen.
        if (c.oneIn(4)) return c.range(-2, 46);
        return c.pick(kCommon);
    }

    std::string numberText(Choices& c) {
        static constexpr const char* kOdd[] = {"",     " ",    "x",           "+3",          " 7",    "0x10", "1e3",
                                               "-0",   "--1",  "3.9",         "-1.5",        "nan",   "inf",  "-inf",
                                               "1e300", "-1e300", "2147483647", "-2147483648", "4294967296",
                                               "99999999999", "0x7fffffff", " 12abc", "1e-300", "0x1p31"};
        // One fifth arbitrary 32-bit integers, one fifth texts that number parsers treat
        // differently (signs, blanks, hexadecimal, exponents, overflow), and the rest small plain
        // numbers.
        switch (c.below(5)) {
            case 0: return std::to_string(c.anyInt());
            case 1: return c.pick(kOdd);
            default: return std::to_string(c.range(-3, 50));
        }
    }

    std::string pairText(Choices& c, int a, int b) {
        // Each half is replaced by an odd number text one time in eight, independently of the
        // other and of the form chosen below. For 2 and 5 the forms are "5", "2:5:7" with a random
        // last digit, " 2 : 5", and in 13 cases of 16 the proper "2:5".
        std::string left = c.oneIn(8) ? numberText(c) : std::to_string(a);
        std::string right = c.oneIn(8) ? numberText(c) : std::to_string(b);
        switch (c.below(16)) {
            case 0: return right;  // no colon
            case 1: return left + ":" + right + ":" + std::to_string(c.range(0, 9));
            case 2: return " " + left + " : " + right;
            default: return left + ":" + right;
        }
    }

    std::string rotationText(Choices& c) {
        static constexpr const char* kTexts[] = {"y:90", "x 0.5", "z:1.5708", "q:1",     "z",      "",
                                                 "y:nan", "y:inf", "x:1e30",  "y:-3.14", "x:1e-30", "yy",
                                                 "z:-1e38", "x:0x1p127", "y:0",  "Y:45"};
        if (c.oneIn(2)) return c.pick(kTexts);
        static constexpr char kAxes[] = {'x', 'y', 'z', 'q'};
        static constexpr char kMarks[] = {':', ' ', '_'};
        // The integer is scaled to -1 up to just under 1 and then stretched: 1073741824 becomes
        // 0.5 and so 3.5, or 500000 one time in four. Division in double keeps every bit of the
        // integer.
        const double angle = (static_cast<double>(c.anyInt()) / 2147483648.0) * (c.oneIn(4) ? 1e6 : 7.0);
        return std::string(1, c.pick(kAxes)) + c.pick(kMarks) + std::to_string(angle);
    }

    std::string resourceName(Choices& c) {
        static constexpr const char* kNames[] = {"m.xml", "M.XML",  "missing.xml", "",        "../m.xml",
                                                 "/etc/passwd", "raw.ovx", ".",   "..",      "nothing/",
                                                 "m.xml/", "a.ovx"};
        // The first twelve outcomes are the table's entries and the last two are full paths, so a
        // new name needs both 14 and 12 raised with it.
        const std::uint32_t kind = c.below(14);
        if (kind < 12) return kNames[kind];
        // Paths a dialog answered: the resource library serves them as answered.
        return file(c.oneIn(2) ? "a.ovx" : "m.xml");
    }

    std::string xmlAtom(Choices& c, int depth, int& budget) {
        static constexpr const char* kTypes[] = {"c",   "c",   "c",   "h",   "h",   "h+",  "o",   "o-",  "n",   "n4",
                                                 "o3",  "f",   "cl",  "s",   "p",   "v",   "cu",  "fe",  "zz",  "",
                                                 "C",   "c:3", "c:4", "c:5", "c:6", "c:6", "c:7", "c:2", "c:0", "c:-1",
                                                 "x_5", "c:99999", "c_6", "n:5"};
        static constexpr const char* kLinks[] = {"single", "double", "troub", "other", "DOUBLE"};
        static constexpr const char* kChoices[] = {"true", "false", "maybe", "TRUE"};
        // The budget is shared by the whole tree through the reference, so it limits the total of
        // atoms and not those of one branch. It is taken before anything else: with a budget of 2
        // the root leaves 1, its first child leaves 0, and no second child is written.
        --budget;
        std::vector<std::string> attributes;
        attributes.push_back("type=\"" + std::string(c.pick(kTypes)) + "\"");
        if (c.oneIn(3)) attributes.push_back("link=\"" + std::string(c.pick(kLinks)) + "\"");
        if (c.oneIn(3)) attributes.push_back("index=\"" + std::to_string(c.range(-1, 9)) + "\"");
        if (c.oneIn(5)) attributes.push_back("drawname=\"" + std::string(c.pick(kChoices)) + "\"");
        if (c.oneIn(5)) attributes.push_back("drawlength=\"" + std::string(c.pick(kChoices)) + "\"");
        if (c.oneIn(6)) attributes.push_back(std::string("flipped=\"") + (c.oneIn(2) ? "true" : "no") + "\"");
        // The reader takes attributes in their order: "index" before "type" picks a ring atom.
        for (std::size_t i = attributes.size(); i > 1; --i) std::swap(attributes[i - 1], attributes[c.below(static_cast<std::uint32_t>(i))]);
        std::string text = "<atom";
        for (const std::string& attribute : attributes) text += " " + attribute;
        // Two bounds end the recursion: no atom at depth 6 has children, and none are begun once
        // the budget is spent.
        const int children = depth < 6 && budget > 0 ? static_cast<int>(c.below(4)) : 0;
        // An atom without children mostly closes itself, but one in six goes on to the open form,
        // so the reader also meets an element with nothing between its tags.
        if (children == 0 && !c.oneIn(6)) return text + "/>";
        text += ">";
        for (int i = 0; i < children && budget > 0; ++i) text += xmlAtom(c, depth + 1, budget);
        if (c.oneIn(12)) return text;  // the end tag never comes
        return text + "</atom>";
    }

    // Pieces of SMILES joined at random: whole molecules, rings that may stay open,
    // branches that may not close, charges, aromatic atoms.
    std::string smilesText(Choices& c) {
        static constexpr const char* kPieces[] = {
            "C", "c1ccccc1", "C1CC1", "(", ")", "1", "%10", "=", "#", "[NH4+]", "[O-]", "n", "[nH]", "O",
            "Cl", "[Fe]", "C1CCCCCC1", ".", "[13C@@H]", "/", "c1ccc2ccccc2c1", "C(=O)O", "[C+6]", "*", " ",
        };
        std::string text;
        // With no pieces the text is empty, which is sent like any other.
        const int pieces = c.range(0, 8);
        for (int i = 0; i < pieces; ++i) text += c.pick(kPieces);
        return text;
    }

    std::string xmlText(Choices& c) {
        static constexpr const char* kSnippets[] = {
            "", "<", "<atom", "<atom type=", "<atom type=\"c\"", "</atom>", "<<<>>>", "<atom type='c'/>",
            "<atom type=\"c\" type=\"n\"/>", "&amp;<atom/>", "<atom type=\"c\"><atom type=\"o\"/></b><atom type=\"n\"/>",
            "<?xml version=\"1.0\"?><!DOCTYPE molecule><molecule view=\"clouds\"><atom type=\"c\"/></molecule>",
            "<molecule view=\"fullmodel\"/>", "<!-- <atom type=\"c\"/> -->", "<atom type=\"c\"><![CDATA[<atom/>]]></atom>",
            "<atom type=\"c\"\"\"\"/>", "<atom =\"c\"/>", "<atom type=\"c:6\"><atom index=\"6\" type=\"n\"/></atom>",
            "<atom type=\"c:6\"><atom index=\"2\" type=\"c:6\"/></atom>",
            "<atom type=\"o-\"><atom type=\"h+\"/><atom type=\"h+\"/></atom>",
        };
        static constexpr const char* kViews[] = {"wireframe", "ballsandsticks", "fullmodel", "effects", "clouds", "cloudsne", "x"};
        // Two cases in ten are fixed texts, mostly malformed or unusual, one is deep nesting and
        // seven are generated trees.
        const std::uint32_t kind = c.below(10);
        if (kind < 2) return c.pick(kSnippets);
        if (kind == 2) {
            // Deep nesting, longer than the reader's window.
            const int depth = c.range(10, 60);
            std::string text;
            for (int i = 0; i < depth; ++i) text += c.oneIn(4) ? "<atom type=\"c:6\">" : "<atom type=\"c\">";
            return text;
        }
        std::string text;
        if (c.oneIn(3)) text += "<?xml version=\"1.0\"?>\n";
        const bool molecule = !c.oneIn(3);
        if (molecule) text += "<molecule view=\"" + std::string(c.pick(kViews)) + "\">";
        // Both roots draw on the same budget. A root is written even if the first one used it all
        // up, since xmlAtom() tests the budget only for children.
        int budget = c.range(1, 24);
        const int roots = c.oneIn(5) ? 2 : 1;
        for (int i = 0; i < roots; ++i) text += xmlAtom(c, 0, budget);
        if (molecule && !c.oneIn(6)) text += "</molecule>";
        return text;
    }

    std::u16string argument(Choices& c, Arg arg) {
        switch (arg) {
            // A command that takes no argument still gets one now and then, which it has to
            // ignore.
            case Arg::None: return c.oneIn(8) ? widen(numberText(c)) : u"";
            case Arg::Any: return widen(numberText(c));
            case Arg::Point: {
                const auto [x, y] = point(c);
                return widen(pairText(c, x, y));
            }
            case Arg::AddPair: {
                // An empty molecule grows only from -1.
                const int count = nodeCount();
                // For a molecule that has atoms, one target in ten comes from the wider range of
                // three beyond either end, and the others from indexNumber(). An empty one gets -1
                // three times in four and otherwise goes through the same two choices with a count
                // of 0.
                const int target = count == 0 && !c.oneIn(4) ? -1 : c.oneIn(10) ? c.range(-3, count + 3) : indexNumber(c);
                return widen(pairText(c, target, elementCode(c)));
            }
            // Mostly orders 0 to 4, the range checkNode() accepts on a link; the wider choice
            // tries values that must not get into a record.
            case Arg::LinkPair: return widen(pairText(c, indexNumber(c), c.oneIn(8) ? c.range(-2, 7) : c.range(0, 4)));
            case Arg::Rotation: return widen(rotationText(c));
            case Arg::Flag: {
                static constexpr const char* kFlags[] = {"true", "false", "TRUE", "False", "yes", "", " true"};
                return widen(c.pick(kFlags));
            }
            case Arg::Index: return widen(c.oneIn(6) ? numberText(c) : std::to_string(indexNumber(c)));
            case Arg::Element: return widen(c.oneIn(6) ? numberText(c) : std::to_string(elementCode(c)));
            case Arg::Resource: return widen(resourceName(c));
            case Arg::Xml: return widen(xmlText(c));
            case Arg::Smiles: return widen(smilesText(c));
            case Arg::OptionalIndex:
                return c.oneIn(2) ? u"" : widen(c.oneIn(6) ? numberText(c) : std::to_string(indexNumber(c)));
            case Arg::Switch: {
                static constexpr const char* kSwitches[] = {"0", "1", "1", "0 ", "2", "", "-1", "true"};
                return widen(c.pick(kSwitches));
            }
            case Arg::Order: return widen(c.oneIn(6) ? numberText(c) : std::to_string(c.range(0, 4)));
            case Arg::Indices: {
                std::string text;
                // Two to four indices as a rule, and one time in eight any count from none to six.
                // The same index may occur more than once.
                const int count = c.oneIn(8) ? c.range(0, 6) : c.range(2, 4);
                for (int i = 0; i < count; ++i) {
                    if (i > 0) text += c.oneIn(8) ? "  " : " ";
                    text += c.oneIn(8) ? numberText(c) : std::to_string(indexNumber(c));
                }
                return widen(text);
            }
            case Arg::Unit: {
                static constexpr const char* kUnits[] = {"default", "nm", "pm", "a", "angstrom", "A", "km", "", "nm pm"};
                return c.oneIn(8) ? rawText(c) : widen(c.pick(kUnits));
            }
            case Arg::ChargeStyle: {
                static constexpr const char* kStyles[] = {"formal", "delta", "FORMAL", "", "both"};
                return widen(c.pick(kStyles));
            }
            case Arg::Bit: return widen(c.oneIn(4) ? numberText(c) : std::to_string(c.range(0, 1)));
        }
        // Every kind returns from its case; this line gives an enumerator without one an empty
        // argument.
        return u"";
    }

    // Arbitrary 16-bit text: lone surrogates, code page text, very long texts.
    // The input's own bytes up to a zero byte: where the fuzzer's dictionary of command
    // names lands as it stands.
    std::u16string literalText(Choices& c) {
        std::u16string text;
        // At most 48 bytes, each taken as one unit. The closing zero byte is consumed, so the next
        // decision starts behind it.
        for (int i = 0; i < 48 && !c.exhausted(); ++i) {
            const std::uint8_t byte = c.byte();
            if (byte == 0) break;
            text += static_cast<char16_t>(byte);
        }
        return text;
    }

    // Builds a chunk of up to twelve units and may then repeat it to a great length, so that long
    // texts cost few input bytes. Surrogates are drawn singly and mostly stay unpaired, and the
    // full 16-bit range can also give a zero unit.
    std::u16string rawText(Choices& c) {
        std::u16string chunk;
        const int chunkSize = c.range(0, 12);
        for (int i = 0; i < chunkSize; ++i) {
            switch (c.below(6)) {
                case 0: chunk += static_cast<char16_t>(0xD800 + c.below(0x800)); break;  // surrogates
                case 1: chunk += static_cast<char16_t>(c.below(0x10000)); break;
                case 2: chunk += static_cast<char16_t>(0x80 + c.below(0x480)); break;   // Latin, Greek, Cyrillic
                // The literal has 17 characters, which the bound must match. They are those number
                // and pair texts are made of, so some arbitrary texts come close to valid
                // arguments.
                case 3: chunk += static_cast<char16_t>(u"0123456789:-+. ex"[c.below(17)]); break;
                default: chunk += static_cast<char16_t>(0x20 + c.below(0x5F)); break;
            }
        }
        // Six entries in ten leave the chunk as it is.
        static constexpr std::size_t kLong[] = {0, 0, 0, 0, 0, 0, 300, 4097, 20000, 70000};
        const std::size_t length = c.pick(kLong);
        // An empty chunk must return here: appending it would not lengthen the text, and the loop
        // below would not end.
        if (length == 0 || chunk.empty()) return chunk;
        std::u16string text;
        // Whole chunks are appended, so the result may run past the length by less than one chunk:
        // a chunk of 7 for a length of 300 ends at 301.
        text.reserve(length);
        while (text.size() < length) text += chunk;
        return text;
    }

    // ---------------------------------------------------------------- invariants
    void note(const std::string& line) {
        log_.push_back(line);
        if (options_.trace) {
            std::fprintf(options_.trace, "%s\n", line.c_str());
            // Flushed after every line, so that the last step is already in the file if the
            // plug-in crashes during it.
            std::fflush(options_.trace);
        }
    }

    static bool finite(const CalVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    static bool finite(const CalQuaternion& q) {
        return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
    }

    // Walks the tree in pre-order and returns the first broken rule, or an empty text. Nodes are
    // named by their place in this walk, not by the index they store, which may be out of date.
    // Both order and seen are filled for the whole tree, and check() relies on that afterwards.
    std::string checkNode(const MoleculeScene& scene, AtomNode* node, std::vector<AtomNode*>& order,
                          std::set<const AtomNode*>& seen) const {
        const std::string at = "node " + std::to_string(order.size());
        // Entered before the children are visited, so a loop or a shared child stops the walk at
        // the second visit instead of recursing for ever.
        if (!seen.insert(node).second) return at + " is reached twice";
        order.push_back(node);
        if (order.size() > 100000) return "the tree does not end";
        if (node->scene != &scene) return at + " belongs to another scene";
        const AtomRecord& r = node->record;
        if (!isElementCode(r.element)) return at + " has element " + std::to_string(r.element);
        // The link order describes the link to the parent, so the root's value is not looked at.
        if (node->parent && (r.linkOrder < 0 || r.linkOrder > 4)) return at + " has link order " + std::to_string(r.linkOrder);
        if (r.charge < -5 || r.charge > 5) return at + " has charge " + std::to_string(r.charge);
        if (r.lonePairs < r.minLonePairs || r.lonePairs > r.maxLonePairs)
            return at + " keeps " + std::to_string(r.lonePairs) + " lone pairs outside " + std::to_string(r.minLonePairs) +
                   ".." + std::to_string(r.maxLonePairs);
        if (!finite(node->state.worldPosition) || !finite(node->state.worldRotation) || !finite(node->state.localOffset))
            return at + " has a position or rotation that is not finite";
        if (node->state.ringRole == RingRole::Closure && (node->state.atomFlags & NodeFlag::Selected))
            return at + " is a ring's closing node and selected";
        // Empty child slots are allowed. The child's parent and depth are compared before going
        // down, so a wrong link is reported at the node that holds it.
        for (AtomNode* child : node->children) {
            if (child == nullptr) continue;
            if (child->parent != node) return "a child of " + at + " names another parent";
            if (child->depth != node->depth + 1) return "a child of " + at + " has depth " + std::to_string(child->depth);
            std::string problem = checkNode(scene, child, order, seen);
            if (!problem.empty()) return problem;
        }
        return {};
    }

    std::string check() {
        // The gate is a global that an operation may close while it works; left shut, it would
        // affect every later step, so it is tested even when there is no scene.
        if (!eventGate) return "the event gate stayed closed after a step";
        if (checking_ && !checking_->problem.empty()) return checking_->problem;
        // Without a scene there is nothing more to test, as for an object that could not be made
        // or was torn down.
        if (object_ == nullptr || tornDown_ || object_->scene == nullptr) return {};
        MoleculeScene& scene = *object_->scene;
        std::vector<AtomNode*> order;
        std::set<const AtomNode*> seen;
        if (scene.root) {
            if (scene.root->parent != nullptr) return "the root has a parent";
            // Depth counts from 1, and checkNode() adds one for each level below.
            if (scene.root->depth != 1) return "the root has depth " + std::to_string(scene.root->depth);
            std::string problem = checkNode(scene, scene.root, order, seen);
            if (!problem.empty()) return problem;
        }
        int selected = 0;
        int selectedLinks = 0;
        for (const AtomNode* node : order) {
            if (node->state.atomFlags & NodeFlag::Selected) ++selected;
            if (node->state.linkFlags & NodeFlag::Selected) ++selectedLinks;
            // Only now does seen hold the whole tree. During the walk a partner further along
            // would have looked like a foreign node.
            if (node->fusedPartner && !seen.count(node->fusedPartner)) return "a fused partner is no node of the tree";
        }
        // The scene keeps its own running count of selected atoms; recounting the flags finds any
        // edit that changed one without the other.
        if (selected != scene.selectedCount)
            return "selected count " + std::to_string(scene.selectedCount) + " but " + std::to_string(selected) +
                   " selected atoms";
        if (selectedLinks > 1) return std::to_string(selectedLinks) + " links selected at once";
        reach_.largestMolecule = std::max(reach_.largestMolecule, static_cast<int>(order.size()));
        reach_.mostSelected = std::max(reach_.mostSelected, selected);
        reach_.linkSelected = reach_.linkSelected || selectedLinks > 0;
        reach_.clouds = reach_.clouds || CloudEntry(&scene, 0) != nullptr;
        for (const AtomNode* node : order) reach_.ring = reach_.ring || node->state.ringRole == RingRole::Start;
        // Only the address is looked up and nothing is read through it, so a pointer to a node
        // that an edit has deleted is reported rather than followed. The pivot is tested the same
        // way.
        if (scene.hovered && !seen.count(scene.hovered)) return "the hovered node is no node of the tree";
        if (scene.pivot && !seen.count(scene.pivot)) return "the pivot is no node of the tree";
        // Renumbering must give every node its pre-order place; the indices the plug-in had
        // are put back, so that a lookup it forgot to renumber for stays as it was.
        std::vector<std::int32_t> indices;
        for (const AtomNode* node : order) indices.push_back(node->state.index);
        renumber(&scene);
        std::string problem;
        for (std::size_t i = 0; i < order.size() && problem.empty(); ++i)
            if (order[i]->state.index != static_cast<std::int32_t>(i)) problem = "renumbering gave node " + std::to_string(i) + " index " + std::to_string(order[i]->state.index);
        // Runs over all nodes even after a mismatch was found, since the plug-in's own indices
        // have to come back in either case.
        for (std::size_t i = 0; i < order.size(); ++i) order[i]->state.index = indices[i];
        return problem;
    }

    // Indices the events name must be indices the molecule had during the step.
    std::string checkEvents(int before) {
        const std::vector<std::string>& lines = engine().events().lines();
        // An addition makes the later count the larger and a deletion the earlier one. Deleting
        // node 4 of five leaves four nodes, yet the event naming 4 is right because the bound is
        // still 5; adding a sixth node allows index 5.
        const int bound = std::max(before, nodeCount());
        std::string problem;
        for (const std::string& line : lines) {
            int a = 0, b = 0;
            // The result is the number of values read, so a line matches only if its name and both
            // numbers are there. Lines of other forms pass all the tests and are ignored.
            if (std::sscanf(line.c_str(), "onAtomAdded %d %d", &a, &b) == 2) {
                if (a < 0 || a >= bound || !isElementCode(b)) problem = "event \"" + line + "\" names no atom or element";
            } else if (std::sscanf(line.c_str(), "onAtomDeleted %d", &a) == 1) {
                if (a < 0 || a >= bound) problem = "event \"" + line + "\" names no atom";
            } else if (int atoms = 0; std::sscanf(line.c_str(), "onHistory %d %d %d", &a, &b, &atoms) == 3) {
                // Every step is counted; both ways together never hold more than the depth.
                if (a < 0 || b < 0 || a + b > 200 || atoms < 0 || atoms > bound)
                    problem = "event \"" + line + "\" gives impossible counts";
            }
            if (!problem.empty()) break;
        }
        // Cleared after every step that was checked, so old events are not measured against a
        // molecule of another size.
        engine().events().clearLines();
        return problem;
    }

    Options options_;
    std::filesystem::path folder_;
    // Holds one run at a time; run() clears it at the start and turns it into the report if
    // something broke.
    std::vector<std::string> log_;
    std::uint32_t id_ = 0;
    std::uint32_t nextId_ = 1;
    // This pointer and the next four all lead to the one current object. Only this one ends its
    // life, through endSession().
    iplugininstance* instance_ = nullptr;
    PluginObject* object_ = nullptr;
    idrawable* drawable_ = nullptr;
    iproperties* properties_ = nullptr;
    iraytest* rayTest_ = nullptr;
    // Owns the device the engine and the scene may be drawing to, so it must outlast the plug-in
    // object. It exists in sessions with the null device too, where it is handed no draws.
    std::unique_ptr<CheckingDevice> checking_;
    vireo::RecordingDevice* recording_ = nullptr;
    bool tornDown_ = false;
    long work_ = 0;
    Reach reach_;
};

}  // namespace commandscript
