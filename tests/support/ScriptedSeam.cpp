/*
 * Each request is first logged, then answered from the front of its own queue, and the
 * continuation runs before the method returns. When a queue is empty, the answer is a dismissed
 * menu, a cancel, or no path or text. An unscripted text edit stays pending until endTextEdit.
 */
#include "support/ScriptedSeam.h"

#include "platform/vstgui/COptionMenu.h"

#include <algorithm>

namespace kit {

void ScriptedSeam::popupMenu(CFrame*, COptionMenu& menu, const CRect&, MenuDone done) {
    log.push_back({"menu", {}, {}});
    std::vector<long> path;
    if (!menuAnswers.empty()) {
        path = std::move(menuAnswers.front());
        menuAnswers.pop_front();
    }
    COptionMenu* holder = &menu;
    // Every index but the last must open a submenu. For {2, 0}, entry 2's submenu becomes the
    // holder and done gets (that submenu, 0); a missing entry or submenu nulls the holder.
    for (std::size_t i = 0; i < path.size() && holder; ++i) {
        CMenuItem* item = holder->getEntry(path[i]);
        if (!item) {
            holder = nullptr;
        } else if (i + 1 < path.size()) {
            holder = item->getSubmenu();
        }
    }
    // An empty path (dismissMenu, or nothing queued) and a broken path both report (null, -1).
    if (path.empty() || !holder) {
        done(nullptr, -1);
    } else {
        done(holder, path.back());
    }
}

void ScriptedSeam::beginTextEdit(CFrame*, CTextEdit& edit, const CRect&, TextDone done) {
    log.push_back({"text", {}, {}});
    // done is never called here, so isEditingText stays true until endTextEdit removes this edit.
    if (textAnswers.empty()) {
        pendingEdits.push_back(&edit);
        return;
    }
    const std::string text = std::move(textAnswers.front());
    textAnswers.pop_front();
    done(text);
}

void ScriptedSeam::endTextEdit(CTextEdit& edit) {
    std::erase(pendingEdits, &edit);
}

void ScriptedSeam::showMessage(CFrame*, DialogIcon, const std::string& title, const std::string& message) {
    log.push_back({"message", title, message});
}

void ScriptedSeam::askOkCancel(CFrame*, DialogIcon, const std::string& title, const std::string& message,
                               const std::string&, const std::string&, ChoiceDone done) {
    log.push_back({"okcancel", title, message});
    // Unscripted, the dialog answers as cancel.
    bool ok = false;
    if (!okAnswers.empty()) {
        ok = okAnswers.front();
        okAnswers.pop_front();
    }
    done(ok);
}

void ScriptedSeam::chooseFileToOpen(CFrame*, const FileRequest& request, PathDone done) {
    log.push_back({"open", request.title, request.initialPath});
    done(nextFile());
}

void ScriptedSeam::chooseFileToSave(CFrame*, const FileRequest& request, PathDone done) {
    log.push_back({"save", request.title, request.initialPath});
    done(nextFile());
}

// Open and save share this one queue, so answers go out in request order whichever kind asks.
std::optional<std::string> ScriptedSeam::nextFile() {
    if (fileAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    return answer;
}

void ScriptedSeam::promptText(CFrame*, const TextPrompt& prompt, PromptDone done) {
    log.push_back({"prompt", prompt.title, prompt.message});
    std::optional<std::string> answer;
    if (!promptAnswers.empty()) {
        answer = std::move(promptAnswers.front());
        promptAnswers.pop_front();
    }
    done(std::move(answer));
}

} // namespace kit
