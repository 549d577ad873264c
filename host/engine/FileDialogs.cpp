/*
 * Answers the Win32 open and save dialogs from the host instead of showing a window. Both exported
 * functions reach the engine's FileDialogs, whose answer records the request, takes a path from
 * the queue or else the asker, and writes it into the caller's structure. The path is approved
 * with the resource library only after it has been handed over.
 */
#include "engine/FileDialogs.h"

#include <cstring>

#include "engine/Engine.h"

namespace vireo {

namespace {

// A filter is pairs of texts ended by an empty one; the cap guards against a missing end.
std::vector<std::string> readFilter(const char* filter) {
    constexpr int kMaxTexts = 64;
    std::vector<std::string> texts;
    if (filter == nullptr) return texts;
    for (int i = 0; i < kMaxTexts && *filter != '\0'; ++i) {
        texts.emplace_back(filter);
        // Steps over the text and its ending zero, so "Mesh", "*.x" and an empty text give two
        // entries.
        filter += texts.back().size() + 1;
    }
    return texts;
}

std::string text(const char* s) { return s != nullptr ? s : ""; }

}  // namespace

FileDialogs::FileDialogs(ResourceLibrary& resources) : resources_(resources) {}
FileDialogs::~FileDialogs() = default;

BOOL FileDialogs::answer(OPENFILENAMEA* dialog, DialogRequest::Kind kind) {
    if (dialog == nullptr) return FALSE;
    ++asked_;
    DialogRequest request;
    request.kind = kind;
    request.structSize = dialog->lStructSize;
    request.filter = readFilter(dialog->lpstrFilter);
    request.title = text(dialog->lpstrTitle);
    request.defaultExtension = text(dialog->lpstrDefExt);
    request.initialDir = text(dialog->lpstrInitialDir);
    request.flags = dialog->Flags;
    request.maxFile = dialog->nMaxFile;
    request.maxFileTitle = dialog->nMaxFileTitle;
    // Stored before an answer is sought, so last() also shows a cancelled request, with confirmed
    // still false.
    last_ = request;

    std::optional<std::string> chosen;
    // A queued cancel is an entry too: it is used up here and the asker is not called.
    if (!answers_.empty()) {
        chosen = answers_.front();
        answers_.pop_front();
    } else if (asker_) {
        chosen = asker_(request);
    }
    // The extra one is the ending zero: a path of 259 characters needs nMaxFile of at least 260.
    if (!chosen || dialog->lpstrFile == nullptr || chosen->size() + 1 > dialog->nMaxFile) return FALSE;

    std::memcpy(dialog->lpstrFile, chosen->c_str(), chosen->size() + 1);
    if (dialog->lpstrFileTitle != nullptr && dialog->nMaxFileTitle > 0) {
        const std::size_t slash = chosen->rfind('/');
        const std::string name = slash == std::string::npos ? *chosen : chosen->substr(slash + 1);
        // A name that does not fit leaves lpstrFileTitle untouched, and the dialog still succeeds.
        if (name.size() + 1 <= dialog->nMaxFileTitle) std::memcpy(dialog->lpstrFileTitle, name.c_str(), name.size() + 1);
    }
    resources_.approve(*chosen);
    last_->confirmed = true;
    return TRUE;
}

void FileDialogs::reset() {
    answers_.clear();
    asker_ = nullptr;
    last_.reset();
    asked_ = 0;
}

}  // namespace vireo

extern "C" {

VIREO_API BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) {
    return vireo::Engine::instance().dialogs().answer(dialog, vireo::DialogRequest::Kind::Save);
}

VIREO_API BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) {
    return vireo::Engine::instance().dialogs().answer(dialog, vireo::DialogRequest::Kind::Open);
}

}  // extern "C"
