// The common file dialogs, answered from a queue the host fills (orvex-run: "dialog" lines).
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ResourceLibrary.h"
#include "engine/VireoApi.h"
#include "win32/FileDialog.h"

namespace vireo {

// What the plug-in asked for in its last dialog.
struct VIREO_API DialogRequest {
    enum class Kind { Save, Open };
    Kind kind = Kind::Save;
    DWORD structSize = 0;
    std::vector<std::string> filter;  // description, pattern, description, pattern, ...
    std::string title;
    std::string defaultExtension;
    std::string initialDir;
    DWORD flags = 0;
    DWORD maxFile = 0;
    DWORD maxFileTitle = 0;
    bool confirmed = false;
};

class VIREO_API FileDialogs {
public:
    explicit FileDialogs(ResourceLibrary& resources);
    ~FileDialogs();

    void queueAnswer(const std::string& path) { answers_.emplace_back(path); }
    void queueCancel() { answers_.emplace_back(std::nullopt); }
    std::size_t pending() const { return answers_.size(); }
    // Drops the queued answers (a host's answer to a dialog that never came).
    void clearAnswers() { answers_.clear(); }
    // Asked (with the request) when no answer is queued: a window's own file dialog.
    // Unset, or answering nothing, cancels.
    using Asker = std::function<std::optional<std::string>(const DialogRequest&)>;
    void setAsker(Asker asker) { asker_ = std::move(asker); }

    // Takes the next answer (none queued: the asker's, else cancel). A chosen path goes into lpstrFile, its
    // file name into lpstrFileTitle when given; a path that does not fit cancels. A confirmed
    // path becomes one the resource library serves.
    BOOL answer(OPENFILENAMEA* dialog, DialogRequest::Kind kind);

    const std::optional<DialogRequest>& last() const { return last_; }
    int asked() const { return asked_; }
    void reset();

private:
    ResourceLibrary& resources_;
    std::deque<std::optional<std::string>> answers_;
    std::optional<DialogRequest> last_;
    int asked_ = 0;
    Asker asker_;
};

}  // namespace vireo
